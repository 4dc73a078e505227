// The system calls on files, behind one seam so tests can inject interruptions, short
// transfers and failures into any of them; the one loop that retries a call interrupted by a
// signal, the loops that move a whole run of bytes, and a descriptor that closes itself.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <utility>

namespace tf {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  // From the file position: for a pipe or a terminal, which has no offsets.
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
  // At the file position: for a pipe or a device, which has no offsets.
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  int (*fsync)(int fd);
  // Writes every file of the file system that holds `fd` to disk, as syncfs(2) does.
  int (*syncfs)(int fd);
  int (*fdatasync)(int fd);
  int (*fstat)(int fd, struct stat* status);
  // Follows a symbolic link, as opening the name does.
  int (*stat)(const char* path, struct stat* status);
  int (*lstat)(const char* path, struct stat* status);
  int (*flock)(int fd, int operation);
  int (*rename)(const char* from, const char* to);
  // renameat2(2) on two names (each relative to the working directory): with RENAME_EXCHANGE the
  // two entries trade places, with RENAME_NOREPLACE an existing `to` is an error (EEXIST). File
  // systems without them answer EINVAL.
  int (*renameat2)(const char* from, const char* to, unsigned flags);
  // A second name for the file (a hard link); never replaces `to`.
  int (*link)(const char* from, const char* to);
  // Gives the open file `fd`, made without a name (O_TMPFILE), the name `to`; never replaces `to`.
  int (*linkOpen)(int fd, const char* to);
  int (*unlink)(const char* path);
  int (*mkdir)(const char* path, mode_t mode);
  int (*rmdir)(const char* path);
  // A folder's entries, one at a time: readdir gives null at the end with errno untouched, and
  // null with errno set when the reading fails.
  DIR* (*opendir)(const char* path);
  struct dirent* (*readdir)(DIR* folder);
  int (*closedir)(DIR* folder);
  int (*ftruncate)(int fd, off_t length);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  // The link's target as stored, not terminated; the length, or -1.
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  // Returns the error number itself, 0 on success, as posix_fadvise does.
  int (*fadvise)(int fd, off_t offset, off_t length, int advice);
  // Whether every page of the stretch is in the page cache already (mincore over a mapping of
  // it): 1 when it is, 0 when not, -1 when that cannot be told. `fd` must be open for writing:
  // for others the kernel says every page is there.
  int (*resident)(int fd, off_t offset, off_t length);
  // Bytes from the kernel's random source, as getrandom(2) gives them.
  ssize_t (*getrandom)(void* buffer, size_t count, unsigned flags);
};
const SystemCalls& realSystemCalls();

// Calls `call` again for as long as it fails with EINTR; gives its last result.
template <typename Call>
auto retryInterrupted(Call call) {
  while (true) {
    auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

// What a whole transfer moved, and the error number that ended it early (0 when none).
struct Transfer {
  std::size_t bytes = 0;
  int error = 0;
};

// Reads `count` bytes from `offset` through interruptions and short reads; fewer, with no error,
// only when the file ends first.
Transfer readAt(const SystemCalls& calls, int fd, void* buffer, std::size_t count, off_t offset);
// The same from the file position, for files that may have no offsets.
Transfer readOn(const SystemCalls& calls, int fd, void* buffer, std::size_t count);
// Writes all `count` bytes at `offset` through interruptions and short writes. A write that moves
// nothing is a full disk (ENOSPC), so that it cannot loop for ever.
Transfer writeAt(const SystemCalls& calls, int fd, const void* buffer, std::size_t count, off_t offset);

// Fills `count` bytes from the kernel's random source through interruptions and short reads.
Transfer readRandom(const SystemCalls& calls, void* buffer, std::size_t count);

// An open descriptor, closed through its seam when it goes; move-only.
class Descriptor {
 public:
  Descriptor() = default;
  Descriptor(int fd, const SystemCalls& calls) : fd_(fd), calls_(&calls) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)), calls_(other.calls_) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
      calls_ = other.calls_;
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(); }

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  // Gives up the descriptor without closing it.
  int release() noexcept { return std::exchange(fd_, -1); }
  const SystemCalls& calls() const { return *calls_; }
  // Closes without reporting: Linux frees the descriptor even when close fails.
  void close() noexcept {
    if (fd_ >= 0) calls_->close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  const SystemCalls* calls_ = &realSystemCalls();
};

// The same at the file position, for files that may have no offsets (a FIFO, a device).
Transfer writeOn(const SystemCalls& calls, int fd, const void* buffer, std::size_t count);

// Opens the named file through the seam, again for as long as a signal interrupts the open; a
// descriptor that is not open (errno set) when the open fails.
Descriptor openRetrying(const SystemCalls& calls, const std::filesystem::path& path, int flags,
                        mode_t mode = 0666);

}  // namespace tf
