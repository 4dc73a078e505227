/*
 * Asks the kernel about a file, by descriptor or by name, and turns the answers into a status, a
 * refusal or a yes or no.
 */
#include "os/file_status.h"

#include <cerrno>

#include "os/file_error.h"

namespace tf {

struct stat statusOf(const Descriptor& fd, const std::filesystem::path& path, const std::string& doing) {
  struct stat status {};
  if (retryInterrupted([&] { return fd.calls().fstat(fd.get(), &status); }) < 0)
    throwFileError(errno, path, doing);
  return status;
}

void checkPlainFile(const struct stat& status, const std::filesystem::path& path) {
  // EISDIR is picked for its message, whatever the kind of file: a pipe gets it too.
  if (!S_ISREG(status.st_mode)) throwFileError(EISDIR, path, "opening: not a plain file");
}

bool stillNamed(const SystemCalls& calls, const struct stat& opened, const std::filesystem::path& path,
                const std::string& doing) {
  struct stat named {};
  if (retryInterrupted([&] { return calls.stat(path.c_str(), &named); }) < 0) {
    if (errno == ENOENT) return false;
    throwFileError(errno, path, doing);
  }
  // Inode numbers are unique only within one file system, so the device must match as well.
  return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

}  // namespace tf
