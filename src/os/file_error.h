// A failing file operation as the user is told of it: one exception type, and the words for each
// operating-system error number. Every layer reports its file failures through these.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tf {

// A failing file operation. what() is the message the user sees ("Disk full", "Permission
// denied", ...); detail() says which file and what was being done, for the line after it.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& message, std::string detail = {})
      : std::runtime_error(message), detail_(std::move(detail)) {}
  const std::string& detail() const { return detail_; }

 private:
  std::string detail_;
};

// The user-facing message for an operating-system error number.
std::string fileErrorMessage(int errorNumber);

// Throws the FileError for an operating-system error number met while `doing` something to the
// named file.
[[noreturn]] void throwFileError(int errorNumber, const std::filesystem::path& path,
                                 const std::string& doing);

}  // namespace tf
