// The key codes that pollKey reports: one character for an ordinary key, character 0 and the PC
// scan code for an extended key.
#pragma once

#include <string>

namespace tf::keys {

inline const std::string kEnter = "\r";
inline const std::string kBackspace = "\b";
inline const std::string kEsc = "\x1b";
inline const std::string kTab = "\t";

// Character 0 followed by a scan code.
inline std::string extended(unsigned char scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

inline const std::string kUp = extended(72);
inline const std::string kDown = extended(80);
inline const std::string kLeft = extended(75);
inline const std::string kRight = extended(77);
inline const std::string kHome = extended(71);
inline const std::string kEnd = extended(79);
inline const std::string kPageUp = extended(73);
inline const std::string kPageDown = extended(81);
inline const std::string kIns = extended(82);
inline const std::string kDel = extended(83);
// F1 to F10 are scan codes 59 to 68; F11 and F12 are 133 and 134.
inline std::string function(int n) {
  return extended(static_cast<unsigned char>(n <= 10 ? 58 + n : 122 + n));
}

}  // namespace tf::keys
