// The system calls of the card store, behind one seam so tests can inject interruptions, short
// transfers and failures into any of them; and the one loop that retries a call interrupted by a
// signal.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

namespace tf {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
  int (*fstat)(int fd, struct stat* status);
  // Follows a symbolic link, as opening the name does.
  int (*stat)(const char* path, struct stat* status);
  int (*lstat)(const char* path, struct stat* status);
  int (*flock)(int fd, int operation);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*ftruncate)(int fd, off_t length);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  // The link's target as stored, not terminated; the length, or -1.
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  // Returns the error number itself, 0 on success, as posix_fadvise does.
  int (*fadvise)(int fd, off_t offset, off_t length, int advice);
};
const SystemCalls& realSystemCalls();

// Calls `call` again for as long as it fails with EINTR; gives its last result.
template <typename Call>
auto RetryInterrupted(Call call) {
  while (true) {
    auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

}  // namespace tf
