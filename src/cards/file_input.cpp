/*
 * Reads a file through one open descriptor, piece by piece or to its end into a string, throwing
 * on failure.
 */
#include "cards/file_input.h"

#include <fcntl.h>

#include <cerrno>

#include "cards/file_error.h"

namespace tf {

namespace {

constexpr std::size_t kReadPiece = 1 << 16;

}  // namespace

FileInput FileInput::open(const std::filesystem::path& path, const SystemCalls& calls) {
  Descriptor fd = openRetrying(calls, path, O_RDONLY | O_CLOEXEC, 0);
  if (!fd.isOpen()) throwFileError(errno, path, "opening");
  return FileInput(std::move(fd), path);
}

std::size_t FileInput::read(char* buffer, std::size_t count) {
  const Transfer got = readOn(fd_.calls(), fd_.get(), buffer, count);
  if (got.error != 0) throwFileError(got.error, path_, "reading");
  return got.bytes;
}

std::string FileInput::readRest() {
  std::string content;
  std::size_t got = 0;
  do {
    const std::size_t had = content.size();
    content.resize(had + kReadPiece);
    got = read(content.data() + had, kReadPiece);
    // Drops the unfilled end of the piece, so the string holds only bytes read.
    content.resize(had + got);
  } while (got == kReadPiece);
  return content;
}

std::string readWholeFile(const std::filesystem::path& path, const SystemCalls& calls) {
  return FileInput::open(path, calls).readRest();
}

}  // namespace tf
