// A file read from its start to its end through the system-call seam, a piece at a time or whole:
// a plain file, a pipe or a terminal alike, since it reads from the file position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "os/system_calls.h"

namespace tf {

class FileInput {
 public:
  // Whether the name may lead through a symbolic link.
  enum class Links { follow, refuse };

  // Opens the named file for reading; a failure is the FileError of opening it.
  static FileInput open(const std::filesystem::path& path, const SystemCalls& calls = realSystemCalls());
  // The same, but nothing when there is no file of the name; a symbolic link, when refused, is
  // the FileError of opening it.
  static std::optional<FileInput> openIfPresent(const std::filesystem::path& path, Links links,
                                                const SystemCalls& calls = realSystemCalls());
  // Reads a file already open, from its file position; `path` names it in errors.
  static FileInput adopt(Descriptor fd, std::filesystem::path path) {
    return FileInput(std::move(fd), std::move(path));
  }

  // Reads the next piece into `buffer`: `count` bytes, fewer only at the end of the file, none
  // after it. A failure is the FileError of reading.
  std::size_t read(char* buffer, std::size_t count);
  // Reads `count` bytes from `offset`, leaving the file position; fewer only at the end of the
  // file. A failure is the FileError of reading.
  std::size_t readAt(char* buffer, std::size_t count, std::uint64_t offset);
  // Reads what is left of the file, whole.
  std::string readRest();
  // The same when it is `most` bytes or fewer; nothing when it is longer, of which at most a
  // piece more than `most` is read.
  std::optional<std::string> readRest(std::size_t most);

 private:
  FileInput(Descriptor fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}

  Descriptor fd_;
  std::filesystem::path path_;
};

// The whole of the named file.
std::string readWholeFile(const std::filesystem::path& path, const SystemCalls& calls = realSystemCalls());

}  // namespace tf
