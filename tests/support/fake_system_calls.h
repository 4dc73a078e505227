// A programmable stand-in for the system calls of the card store: interruptions, short transfers
// and failures on every descriptor but one, a failure of any one call by its name, and of the Nth
// call made, or of every call from the Nth on.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "os/system_calls.h"

namespace tf::testing::fake {

// Each call fails once with EINTR before it is let through (close excepted: Linux frees the
// descriptor of an interrupted close, so it is never called again).
inline bool interrupt = false;
// When above 0, a transfer moves at most this many bytes per call.
inline std::size_t chunk = 0;
// Calls on this descriptor never fail (the card file, when the temporary file is the one to fail).
inline int spared = -1;
// When not 0, every pwrite (or fsync) on a descriptor other than `spared` fails with this number.
inline int pwriteError = 0;
inline int fsyncError = 0;
// This many pwrite calls on other descriptors succeed before pwriteError strikes.
inline int pwritesBeforeError = 0;
// pwrite reports 0 bytes written, as no real file would.
inline bool pwriteWritesNothing = false;
// The call of this name ("rename", "fchown", ...) fails once with failingError, after
// callsBeforeFailing calls of it have gone through.
inline std::string failing;
inline int failingError = 0;
inline int callsBeforeFailing = 0;
// Every call counted from 1 in the order made, whatever its name: when failAtCall is above 0, the
// call of that number fails with failAtCallError, and with failFromThere every call after it too.
inline int callsMade = 0;
inline int failAtCall = 0;
inline bool failFromThere = false;
inline int failAtCallError = EIO;
// What happened: "pwrite <fd>", "fsync <fd>", "fdatasync <fd>", and the EINTRs given.
inline std::vector<std::string> log;
inline int interruptions = 0;
// The name of every call made, and the lock over it and the log (a file may be closed by
// another thread).
inline std::set<std::string> seen;
// Each path opened, in order.
inline std::vector<std::string> opened;
// How many preads were made, each one made ("<fd> <offset> <count>"), and each read-ahead asked
// for: "<offset> <length> <advice>".
inline int preads = 0;
inline std::vector<std::string> reads;
inline std::vector<std::string> advice;
inline std::mutex lock;
// Every call of a name here fails with its number, as on a file system that lacks it
// ({"renameat2", EINVAL}, {"link", EPERM}).
inline std::map<std::string, int> unsupported;
// Run before each rename, renameat2 and link, with its two names: another program's change at
// the last moment before the move.
inline std::function<void(const char* from, const char* to)> beforeMove;
// What `resident` answers: by default no stretch is cached, so that every read-ahead shows.
inline int residentAnswer = 0;

inline void reset() {
  std::lock_guard guard(lock);
  interrupt = false;
  chunk = 0;
  spared = -1;
  pwriteError = 0;
  fsyncError = 0;
  pwritesBeforeError = 0;
  residentAnswer = 0;
  pwriteWritesNothing = false;
  failing.clear();
  failingError = 0;
  callsBeforeFailing = 0;
  callsMade = 0;
  failAtCall = 0;
  failFromThere = false;
  failAtCallError = EIO;
  log.clear();
  interruptions = 0;
  seen.clear();
  opened.clear();
  preads = 0;
  reads.clear();
  advice.clear();
  unsupported.clear();
  beforeMove = nullptr;
}

// Makes the call of this name fail once with `errorNumber`, after `callsBefore` calls of it.
inline void failOnce(const std::string& name, int errorNumber, int callsBefore = 0) {
  std::lock_guard guard(lock);
  failing = name;
  failingError = errorNumber;
  callsBeforeFailing = callsBefore;
}

// True (with errno set) when this call is to be interrupted: every other call while `interrupt`.
inline bool interrupted() {
  static bool letThrough = false;
  if (!interrupt) return false;
  letThrough = !letThrough;
  if (!letThrough) return false;
  ++interruptions;
  errno = EINTR;
  return true;
}

// Makes the call of this number fail, and with `fromThere` every call after it.
inline void failCall(int number, bool fromThere, int errorNumber = EIO) {
  std::lock_guard guard(lock);
  callsMade = 0;
  failAtCall = number;
  failFromThere = fromThere;
  failAtCallError = errorNumber;
}

// Whether the call just counted is one that failCall chose.
inline bool chosenByNumber() {
  ++callsMade;
  return failAtCall > 0 && (callsMade == failAtCall || (failFromThere && callsMade > failAtCall));
}

// Notes the call and tells whether it is to fail (errno set): interrupted, chosen by its number,
// or the one named.
inline bool fails(const char* name, bool mayBeInterrupted = true) {
  std::lock_guard guard(lock);
  seen.insert(name);
  if (const auto lacking = unsupported.find(name); lacking != unsupported.end()) {
    errno = lacking->second;
    return true;
  }
  if (mayBeInterrupted && interrupted()) return true;
  if (chosenByNumber()) {
    errno = failAtCallError;
    return true;
  }
  if (failing != name || callsBeforeFailing-- > 0) return false;
  failing.clear();
  errno = failingError;
  return true;
}

inline void note(const std::string& line) {
  std::lock_guard guard(lock);
  log.push_back(line);
}

inline std::size_t limited(std::size_t count) { return chunk > 0 ? std::min(count, chunk) : count; }

inline ssize_t read(int fd, void* buffer, size_t count) {
  return fails("read") ? -1 : ::read(fd, buffer, limited(count));
}

inline ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (fails("pread")) return -1;
  {
    std::lock_guard guard(lock);
    ++preads;
    reads.push_back(std::to_string(fd) + " " + std::to_string(offset) + " " + std::to_string(count));
  }
  return ::pread(fd, buffer, limited(count), offset);
}

inline ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (fails("pwrite")) return -1;
  note("pwrite " + std::to_string(fd));
  if (fd != spared && pwriteWritesNothing) return 0;
  if (fd != spared && pwriteError != 0 && pwritesBeforeError-- <= 0) {
    errno = pwriteError;
    return -1;
  }
  return ::pwrite(fd, buffer, limited(count), offset);
}

inline ssize_t write(int fd, const void* buffer, size_t count) {
  if (fails("write")) return -1;
  note("write " + std::to_string(fd));
  return ::write(fd, buffer, limited(count));
}

inline int fsync(int fd) {
  if (fails("fsync")) return -1;
  note("fsync " + std::to_string(fd));
  if (fd != spared && fsyncError != 0) {
    errno = fsyncError;
    return -1;
  }
  return ::fsync(fd);
}

inline int syncfs(int fd) {
  if (fails("syncfs")) return -1;
  note("syncfs " + std::to_string(fd));
  return ::syncfs(fd);
}

inline int fdatasync(int fd) {
  if (fails("fdatasync")) return -1;
  note("fdatasync " + std::to_string(fd));
  if (fd != spared && fsyncError != 0) {
    errno = fsyncError;
    return -1;
  }
  return ::fdatasync(fd);
}

inline int open(const char* path, int flags, mode_t mode) {
  {
    std::lock_guard guard(lock);
    opened.emplace_back(path);
  }
  // A file system that makes no file without a name: "O_TMPFILE" among the unsupported.
  if (const auto lacking = unsupported.find("O_TMPFILE");
      (flags & O_TMPFILE) == O_TMPFILE && lacking != unsupported.end()) {
    errno = lacking->second;
    return -1;
  }
  return fails("open") ? -1 : ::open(path, flags, mode);
}
inline int close(int fd) { return fails("close", false) ? (::close(fd), -1) : ::close(fd); }
inline int fstat(int fd, struct stat* status) { return fails("fstat") ? -1 : ::fstat(fd, status); }
inline int stat(const char* path, struct stat* status) { return fails("stat") ? -1 : ::stat(path, status); }
inline int lstat(const char* path, struct stat* status) {
  return fails("lstat") ? -1 : ::lstat(path, status);
}
inline int flock(int fd, int operation) { return fails("flock") ? -1 : ::flock(fd, operation); }
// Runs the hook of the last moment, which may not call the seam itself.
inline void aboutToMove(const char* from, const char* to) {
  if (beforeMove) beforeMove(from, to);
}
inline int rename(const char* from, const char* to) {
  if (fails("rename")) return -1;
  aboutToMove(from, to);
  return ::rename(from, to);
}
inline int renameat2(const char* from, const char* to, unsigned flags) {
  if (fails("renameat2")) return -1;
  aboutToMove(from, to);
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags));
}
inline int link(const char* from, const char* to) {
  if (fails("link")) return -1;
  aboutToMove(from, to);
  return ::link(from, to);
}
inline int linkOpen(int fd, const char* to) {
  if (fails("linkOpen")) return -1;
  aboutToMove(("/proc/self/fd/" + std::to_string(fd)).c_str(), to);
  return realSystemCalls().linkOpen(fd, to);
}
inline int unlink(const char* path) { return fails("unlink") ? -1 : ::unlink(path); }
inline int mkdir(const char* path, mode_t mode) { return fails("mkdir") ? -1 : ::mkdir(path, mode); }
inline int rmdir(const char* path) { return fails("rmdir") ? -1 : ::rmdir(path); }
inline DIR* opendir(const char* path) { return fails("opendir") ? nullptr : ::opendir(path); }
// A failing read of the entries gives null with errno set, as readdir does.
inline struct dirent* readdir(DIR* folder) { return fails("readdir", false) ? nullptr : ::readdir(folder); }
inline int closedir(DIR* folder) {
  return fails("closedir", false) ? (::closedir(folder), -1) : ::closedir(folder);
}
inline int ftruncate(int fd, off_t length) { return fails("ftruncate") ? -1 : ::ftruncate(fd, length); }
inline int fchmod(int fd, mode_t mode) { return fails("fchmod") ? -1 : ::fchmod(fd, mode); }
inline int fchown(int fd, uid_t owner, gid_t group) {
  return fails("fchown") ? -1 : ::fchown(fd, owner, group);
}
inline ssize_t readlink(const char* path, char* buffer, size_t size) {
  return fails("readlink") ? -1 : ::readlink(path, buffer, size);
}
inline int fadvise(int fd, off_t offset, off_t length, int kind) {
  if (fails("fadvise")) return errno;
  note("fadvise");
  {
    std::lock_guard guard(lock);
    advice.push_back(std::to_string(offset) + " " + std::to_string(length) + " " + std::to_string(kind));
  }
  return ::posix_fadvise(fd, offset, length, kind);
}

inline int resident(int, off_t, off_t) { return fails("resident", false) ? -1 : residentAnswer; }

inline ssize_t getrandom(void* buffer, size_t count, unsigned flags) {
  return fails("getrandom") ? -1 : ::getrandom(buffer, limited(count), flags);
}

inline const SystemCalls calls{
    .open = open,
    .close = close,
    .read = read,
    .pread = pread,
    .pwrite = pwrite,
    .write = write,
    .fsync = fsync,
    .syncfs = syncfs,
    .fdatasync = fdatasync,
    .fstat = fstat,
    .stat = stat,
    .lstat = lstat,
    .flock = flock,
    .rename = rename,
    .renameat2 = renameat2,
    .link = link,
    .linkOpen = linkOpen,
    .unlink = unlink,
    .mkdir = mkdir,
    .rmdir = rmdir,
    .opendir = opendir,
    .readdir = readdir,
    .closedir = closedir,
    .ftruncate = ftruncate,
    .fchmod = fchmod,
    .fchown = fchown,
    .readlink = readlink,
    .fadvise = fadvise,
    .resident = resident,
    .getrandom = getrandom,
};

// Puts the fake back as it was when a test ends.
struct Reset {
  Reset() { reset(); }
  ~Reset() { reset(); }
};

}  // namespace tf::testing::fake
