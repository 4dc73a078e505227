// Turns the bytes a terminal sends into the key codes that pollKey reports: one character for an
// ordinary key, character 0 and the PC scan code for an extended key.
//
// The decoder is a pure step function: it is fed one byte at a time and never reads a clock. A lone
// Esc cannot be told from the start of a sequence until the terminal has been quiet for a moment, so
// the device calls timeout() when no byte has come for a few tens of milliseconds.
//
// Understood: xterm CSI and SS3 keys with their modifiers (ESC [ 1 ; 5 A), VT220 "~" keys, rxvt
// (ESC [ 7 ~, ESC O a, ESC [ a, the "$", "^" and "@" suffixes), the Linux console (ESC [ [ A for
// F1), tmux and screen (ESC [ 1 ~ for Home), the keypad's application forms, and UTF-8.
//
// Choices where the terminal says more than a PC keyboard can:
// - Shift with a cursor key gives the plain key; Ctrl and Alt give the PC's Ctrl and Alt codes
//   (Ctrl-Left 115, Alt-Up 152, ...); function keys with Shift, Ctrl or Alt give the PC's codes for
//   them (Shift-F1 84, Ctrl-F1 94, Alt-F1 104, ...).
// - Alt with a character arrives as ESC and the character. It is reported as the PC reports Alt
//   with that key: character 0 and the scan code of the key on a US keyboard (Alt-A is 0, 30;
//   Alt-1 is 0, 120). Alt with a key that has no such code gives character 0, 0. No editor acts
//   on any of these, so a stray Alt never types anything.
// - A character outside ASCII is one key: its code page 437 byte (128 to 255) when it has one,
//   else the byte 255. Neither is a character the editors take.
// - Esc followed at once by another Esc is an Esc key, and the second Esc begins anew: a key typed
//   ahead after Esc is never swallowed.
// - Unknown or malformed sequences are consumed whole, up to their final byte, and dropped; so are
//   the focus reports.
// - Text between the bracketed paste markers (ESC [ 200 ~ and ESC [ 201 ~) is a paste: its keys are
//   marked as pasted. A paste is text: its characters, Enter, Backspace and Tab are keys, while an
//   Esc or an escape sequence inside it is dropped, so a paste can never press Esc, Up or Del.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tf {

class KeyDecoder {
 public:
  enum class Outcome {
    key,       // a key is complete; pending() tells whether the same byte began a new sequence
    needMore,  // the byte is part of a sequence that is not yet decided
    notKey,    // the byte ended or broke a sequence that is no key; it is dropped
  };
  struct Step {
    Outcome outcome = Outcome::needMore;
    std::string key;      // the key's code when outcome is key
    bool pasted = false;  // the key came inside a bracketed paste
    bool operator==(const Step&) const = default;
  };

  // Takes the next byte from the terminal.
  Step feed(std::uint8_t byte);
  // Called when no byte came within the Esc delay: a lone Esc becomes the Esc key, Alt with "[" or
  // "O" its Alt code, and any unfinished sequence is dropped.
  std::optional<std::string> timeout();
  // True while a sequence has begun and waits for more bytes or for the timeout.
  bool pending() const { return state_ != State::ground; }
  // Forgets any unfinished sequence; a paste under way goes on.
  void reset();
  // True between the start and the end marker of a bracketed paste.
  bool inPaste() const { return inPaste_; }
  // Ends a paste whose end marker never came (the device calls it after a quiet spell).
  void endPaste() { inPaste_ = false; }

 private:
  enum class State { ground, escape, csi, linuxFunction, ss3, utf8 };

  Step dispatch(std::uint8_t byte);
  Step fromPaste(Step step) const;
  bool endsPasteMarker(std::uint8_t byte);
  Step fromGround(std::uint8_t byte);
  Step afterEscape(std::uint8_t byte);
  Step inCsi(std::uint8_t byte);
  Step inLinuxFunction(std::uint8_t byte);
  Step inSs3(std::uint8_t byte);
  Step inUtf8(std::uint8_t byte);
  Step startUtf8(std::uint8_t byte, bool altPrefix);
  Step abandonAndRetry(std::uint8_t byte);
  Step finishSequence(std::optional<std::string> key);
  void collect(std::uint8_t byte);

  State state_ = State::ground;
  // The parameter and intermediate bytes of the CSI or SS3 sequence being read; a sequence longer
  // than any key is still consumed to its end, but only its start is kept.
  std::string parameters_;
  bool overlong_ = false;
  // The UTF-8 character being read: its code point so far, the continuation bytes still to come,
  // the range the next one must lie in (which shuts out overlong forms and surrogates), and
  // whether Esc came before it (Alt with a character).
  char32_t codePoint_ = 0;
  int continuations_ = 0;
  std::uint8_t lowest_ = 0x80;
  std::uint8_t highest_ = 0xBF;
  bool altPrefix_ = false;
  bool inPaste_ = false;
};

}  // namespace tf
