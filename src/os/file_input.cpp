/*
 * Opens files and reads them, turning each failed system call into a FileError that carries the
 * path. Both ways of opening by name meet in openIfPresent, and the reads go through the seam the
 * descriptor keeps from its opening. read and readRest advance the file position, so they continue
 * from one another; readAt leaves it alone.
 */
#include "os/file_input.h"

#include <fcntl.h>

#include <cerrno>
#include <limits>

#include "os/file_error.h"

namespace tf {

namespace {

constexpr std::size_t kReadPiece = 1 << 16;

}  // namespace

FileInput FileInput::open(const std::filesystem::path& path, const SystemCalls& calls) {
  std::optional<FileInput> input = openIfPresent(path, Links::follow, calls);
  if (!input) throwFileError(ENOENT, path, "opening");
  return std::move(*input);
}

std::optional<FileInput> FileInput::openIfPresent(const std::filesystem::path& path, Links links,
                                                  const SystemCalls& calls) {
  // O_NOFOLLOW refuses a link only as the last part of the path; links among its folders are still
  // followed.
  const int flags = O_RDONLY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
  Descriptor fd = openRetrying(calls, path, flags, 0);
  if (!fd.isOpen() && errno == ENOENT) return std::nullopt;
  if (!fd.isOpen()) throwFileError(errno, path, "opening");
  return FileInput(std::move(fd), path);
}

std::size_t FileInput::read(char* buffer, std::size_t count) {
  const Transfer got = readOn(fd_.calls(), fd_.get(), buffer, count);
  if (got.error != 0) throwFileError(got.error, path_, "reading");
  return got.bytes;
}

std::size_t FileInput::readAt(char* buffer, std::size_t count, std::uint64_t offset) {
  const Transfer got = tf::readAt(fd_.calls(), fd_.get(), buffer, count, static_cast<off_t>(offset));
  if (got.error != 0) throwFileError(got.error, path_, "reading");
  return got.bytes;
}

// No string is longer than this limit, so the result is never empty and may be dereferenced.
std::string FileInput::readRest() { return *readRest(std::numeric_limits<std::size_t>::max()); }

std::optional<std::string> FileInput::readRest(std::size_t most) {
  std::string content;
  std::size_t got = 0;
  do {
    const std::size_t had = content.size();
    content.resize(had + kReadPiece);
    // A short piece means the end, so a file of exactly 65536 bytes takes a second read, which
    // gets 0.
    got = read(content.data() + had, kReadPiece);
    content.resize(had + got);
  } while (got == kReadPiece && content.size() <= most);
  if (content.size() > most) return std::nullopt;
  return content;
}

std::string readWholeFile(const std::filesystem::path& path, const SystemCalls& calls) {
  return FileInput::open(path, calls).readRest();
}

}  // namespace tf
