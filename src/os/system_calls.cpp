/*
 * Fills the seam with the real Linux calls and builds the whole-run transfers on it. Each transfer
 * hands `whole` a step that moves what it can from the progress so far; the loop retries, adds up
 * and decides what a step that moves nothing means. Failures come back as errno or inside the
 * Transfer, and the caller puts them into words.
 */
#include "os/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tf {

namespace {

// Maps the stretch without reading it and asks the kernel which of its pages are cached.
int pagesResident(int fd, off_t offset, off_t length) {
  static const off_t page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
  const off_t start = offset - offset % page;
  // mmap takes only offsets that are multiples of the page size, so the span grows by what the
  // start was moved back: with 4096-byte pages, offset 5000 and length 100 give start 4096 and
  // span 1004.
  const auto span = static_cast<std::size_t>(length + (offset - start));
  // mmap refuses a zero length, and an empty stretch has no page that could be missing.
  if (span == 0) return 1;
  void* mapped = ::mmap(nullptr, span, PROT_READ, MAP_SHARED, fd, start);
  if (mapped == MAP_FAILED) return -1;
  // One byte for each page, rounded up: a span of 1004 needs 1, a span of 4097 needs 2.
  std::vector<unsigned char> pages((span + static_cast<std::size_t>(page) - 1) /
                                   static_cast<std::size_t>(page));
  const int asked = ::mincore(mapped, span, pages.data());
  ::munmap(mapped, span);
  if (asked < 0) return -1;
  // mincore defines only the lowest bit of each byte; the others must be ignored.
  for (const unsigned char cached : pages)
    if ((cached & 1) == 0) return 0;
  return 1;
}

// linkat(2) of the open file: by the descriptor itself where that is allowed (it takes a
// capability), else through its /proc name.
int linkOpenFile(int fd, const char* to) {
  if (::linkat(fd, "", AT_FDCWD, to, AT_EMPTY_PATH) == 0) return 0;
  // ENOENT is how the kernel answers a caller without the capability. Another error, such as
  // EEXIST for a taken name, is final.
  if (errno != ENOENT) return -1;
  const std::string byName = "/proc/self/fd/" + std::to_string(fd);
  // Without AT_SYMLINK_FOLLOW the new name would be for the /proc link itself, not for the open
  // file it leads to.
  return ::linkat(AT_FDCWD, byName.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

}  // namespace

const SystemCalls& realSystemCalls() {
  // Descriptors keep a pointer to this table, so it has to outlive them; hence static.
  static const SystemCalls calls{
      .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
      .close = ::close,
      .read = ::read,
      .pread = ::pread,
      .pwrite = ::pwrite,
      .write = ::write,
      .fsync = ::fsync,
      .syncfs = ::syncfs,
      .fdatasync = ::fdatasync,
      .fstat = [](int fd, struct stat* status) { return ::fstat(fd, status); },
      .stat = [](const char* path, struct stat* status) { return ::stat(path, status); },
      .lstat = [](const char* path, struct stat* status) { return ::lstat(path, status); },
      .flock = ::flock,
      .rename = ::rename,
      .renameat2 =
          [](const char* from, const char* to, unsigned flags) {
            return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags));
          },
      .link = ::link,
      .linkOpen = linkOpenFile,
      .unlink = ::unlink,
      .mkdir = [](const char* path, mode_t mode) { return ::mkdir(path, mode); },
      .rmdir = ::rmdir,
      .opendir = ::opendir,
      .readdir = ::readdir,
      .closedir = ::closedir,
      .ftruncate = ::ftruncate,
      .fchmod = ::fchmod,
      .fchown = ::fchown,
      .readlink = ::readlink,
      .fadvise = ::posix_fadvise,
      .resident = pagesResident,
      .getrandom = ::getrandom,
  };
  return calls;
}

namespace {

// Calls `step` with the bytes moved so far until all `count` have moved, it fails, or (a read at
// the end of the file) it moves nothing; interruptions are tried again.
template <typename Step>
Transfer whole(std::size_t count, int nothingMoved, Step step) {
  Transfer done;
  while (done.bytes < count) {
    const ssize_t moved = retryInterrupted([&] { return step(done.bytes); });
    // The bytes moved before the failure stay counted, so a caller can see both how far it got and
    // why it stopped.
    if (moved < 0) done.error = errno;
    // Reads pass 0 here, so the end of the file is a short count without an error; the others pass
    // an error number, so that a short count is never taken for success.
    if (moved == 0) done.error = nothingMoved;
    if (moved <= 0) break;
    // For a count of 10 where the first step moves 4, the next is called with 4 and asks for the
    // remaining 6, at the buffer and any offset moved on by 4.
    done.bytes += static_cast<std::size_t>(moved);
  }
  return done;
}

}  // namespace

Transfer readAt(const SystemCalls& calls, int fd, void* buffer, std::size_t count, off_t offset) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  return whole(count, 0, [&](std::size_t done) {
    return calls.pread(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
  });
}

Transfer readOn(const SystemCalls& calls, int fd, void* buffer, std::size_t count) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  return whole(count, 0, [&](std::size_t done) { return calls.read(fd, bytes + done, count - done); });
}

Transfer writeAt(const SystemCalls& calls, int fd, const void* buffer, std::size_t count, off_t offset) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  return whole(count, ENOSPC, [&](std::size_t done) {
    return calls.pwrite(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
  });
}

Transfer writeOn(const SystemCalls& calls, int fd, const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  // No offset is added: write itself advances the file position past what it moved.
  return whole(count, ENOSPC, [&](std::size_t done) { return calls.write(fd, bytes + done, count - done); });
}

Transfer readRandom(const SystemCalls& calls, void* buffer, std::size_t count) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  return whole(count, EIO, [&](std::size_t done) { return calls.getrandom(bytes + done, count - done, 0); });
}

Descriptor openRetrying(const SystemCalls& calls, const std::filesystem::path& path, int flags, mode_t mode) {
  // A failed open gives a descriptor holding -1, for which no close is called, so errno still
  // tells the caller why.
  return Descriptor(retryInterrupted([&] { return calls.open(path.c_str(), flags, mode); }), calls);
}

}  // namespace tf
