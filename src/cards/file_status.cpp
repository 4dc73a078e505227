/*
 * Answers questions about an open file from its stat data and turns failures into FileError. A
 * status from statusOf supplies the mode, the device and inode, or the length, which is rounded to
 * a record count before its range is checked.
 */
#include "cards/file_status.h"

#include <cerrno>
#include <climits>

#include "cards/card_record.h"
#include "cards/file_error.h"

namespace tf {

struct stat statusOf(const Descriptor& fd, const std::filesystem::path& path, const std::string& doing) {
  struct stat status {};
  if (retryInterrupted([&] { return fd.calls().fstat(fd.get(), &status); }) < 0)
    throwFileError(errno, path, doing);
  return status;
}

void checkPlainFile(const struct stat& status, const std::filesystem::path& path) {
  if (!S_ISREG(status.st_mode)) throwFileError(EISDIR, path, "opening: not a plain file");
}

bool stillNamed(const SystemCalls& calls, const struct stat& opened, const std::filesystem::path& path,
                const std::string& doing) {
  struct stat named {};
  if (retryInterrupted([&] { return calls.stat(path.c_str(), &named); }) < 0) {
    if (errno == ENOENT) return false;
    throwFileError(errno, path, doing);
  }
  // An inode number is unique only within one device, so both must match.
  return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

std::uint64_t recordCountOfLength(std::uint64_t length) {
  std::uint64_t count = length / kRecordSize;
  const std::uint64_t tail = length % kRecordSize;
  // With 294-byte records a tail of 147 is exactly half: 441 bytes (count 1, odd) give 2, while
  // 735 bytes (count 2, even) stay 2.
  if (tail > kRecordSize / 2 || (tail == kRecordSize / 2 && count % 2 == 1)) ++count;
  return count;
}

std::int32_t checkedCardCount(std::uint64_t count, const std::filesystem::path& path) {
  if (count > static_cast<std::uint64_t>(INT32_MAX))
    throw FileError("Bad record number", path.filename().string() + ": more cards than can be numbered");
  return static_cast<std::int32_t>(count);
}

}  // namespace tf
