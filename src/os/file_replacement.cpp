#include "os/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

#include "os/file_error.h"

namespace tf {

namespace {

// A fresh file is given up on when a file of its name keeps coming back this many times.
constexpr int kCreateAttempts = 100;
// A chain of symbolic links longer than this is refused, as the kernel refuses one.
constexpr int kMostLinks = 40;
// Created only where no entry of the name exists, never through a link.
constexpr int kFreshFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// lstat of a path through the seam; -1 with errno on failure.
int linkStatusOf(const SystemCalls& calls, const std::filesystem::path& path, struct stat& status) {
  return retryInterrupted([&] { return calls.lstat(path.c_str(), &status); });
}

// Six letters and digits no other program can guess, for a temporary file's name of its own.
std::string randomSuffix(const SystemCalls& calls) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6];
  randomBytes(calls, bytes, sizeof bytes);
  std::string suffix;
  for (const unsigned char byte : bytes) suffix += kAlphabet[byte % (sizeof kAlphabet - 1)];
  return suffix;
}

// The new file beside `target`: the fixed name beside `name` itself when it is no link, else
// "." + the target's name + "." + the fixed name (or a random suffix) beside the target.
std::filesystem::path temporaryPath(const SystemCalls& calls, const std::filesystem::path& name,
                                    const std::filesystem::path& target, std::string_view temporaryName) {
  if (!temporaryName.empty() && target == name) return name.parent_path() / temporaryName;
  const std::string tail = temporaryName.empty() ? randomSuffix(calls) : std::string(temporaryName);
  return target.parent_path() / ("." + target.filename().string() + "." + tail);
}

// The folder that holds a file, "." for a name without one.
std::filesystem::path folderOf(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

}  // namespace

void randomBytes(const SystemCalls& calls, void* buffer, std::size_t count) {
  const Transfer got = readRandom(calls, buffer, count);
  if (got.error != 0) throwFileError(got.error, "/dev/urandom", "reading random bytes");
}

Descriptor createFreshFile(const SystemCalls& calls, const std::filesystem::path& path) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    if (retryInterrupted([&] { return calls.unlink(path.c_str()); }) < 0 && errno != ENOENT)
      throwFileError(errno, path, "removing the old file");
    // O_EXCL makes the create fail rather than reuse whatever appears in between.
    Descriptor fd = openRetrying(calls, path, kFreshFlags);
    if (fd.isOpen()) return fd;
    if (errno != EEXIST) throwFileError(errno, path, "creating");
  }
  throwFileError(EEXIST, path, "creating: the name keeps being taken");
}

std::filesystem::path linkTarget(const SystemCalls& calls, const std::filesystem::path& name) {
  std::filesystem::path path = name;
  for (int link = 0; link < kMostLinks; ++link) {
    struct stat status {};
    if (linkStatusOf(calls, path, status) < 0) {
      if (errno == ENOENT) return path;
      throwFileError(errno, name, "following its link");
    }
    if (!S_ISLNK(status.st_mode)) return path;
    char buffer[PATH_MAX];
    const ssize_t length =
        retryInterrupted([&] { return calls.readlink(path.c_str(), buffer, sizeof buffer); });
    if (length < 0) throwFileError(errno, name, "following its link");
    if (static_cast<std::size_t>(length) >= sizeof buffer)
      throwFileError(ENAMETOOLONG, name, "following its link");
    const std::filesystem::path next(std::string(buffer, static_cast<std::size_t>(length)));
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  throwFileError(ELOOP, name, "following its link");
}

void syncDirectory(const SystemCalls& calls, const std::filesystem::path& directory,
                   const std::filesystem::path& file) {
  const Descriptor fd = openRetrying(calls, directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (!fd.isOpen()) throwFileError(errno, file, "opening its directory");
  // Some file systems cannot sync a directory at all; their entries are as safe as they get.
  if (retryInterrupted([&] { return calls.fsync(fd.get()); }) < 0 && errno != EINVAL)
    throwFileError(errno, file, "saving its directory");
}

FileReplacement::FileReplacement(const SystemCalls& calls, std::filesystem::path name,
                                 std::filesystem::path target, std::filesystem::path temporary)
    : calls_(&calls), name_(std::move(name)), target_(std::move(target)), temporary_(std::move(temporary)) {}

FileReplacement FileReplacement::begin(const SystemCalls& calls, const std::filesystem::path& name,
                                       std::string_view temporaryName) {
  std::filesystem::path target = linkTarget(calls, name);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::filesystem::path temporary = temporaryPath(calls, name, target, temporaryName);
    // A fixed name is the file's own: one left behind is replaced. A name of its own is never one
    // that exists.
    Descriptor fd = temporaryName.empty() ? openRetrying(calls, temporary, kFreshFlags)
                                          : createFreshFile(calls, temporary);
    if (!fd.isOpen() && errno != EEXIST) throwFileError(errno, temporary, "creating");
    if (!fd.isOpen()) continue;
    FileReplacement replacement(calls, name, std::move(target), std::move(temporary));
    replacement.file_ = std::move(fd);
    replacement.keepOwnerAndMode();
    return replacement;
  }
  throwFileError(EEXIST, name, "creating a file beside it: the names keep being taken");
}

std::filesystem::path FileReplacement::temporaryFor(const SystemCalls& calls,
                                                    const std::filesystem::path& name,
                                                    std::string_view temporaryName) {
  return temporaryPath(calls, name, linkTarget(calls, name), temporaryName);
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : calls_(other.calls_),
      name_(std::move(other.name_)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      file_(std::move(other.file_)),
      placed_(other.placed_) {}

FileReplacement::~FileReplacement() {
  if (placed_ || temporary_.empty()) return;
  file_.close();
  retryInterrupted([&] { return calls_->unlink(temporary_.c_str()); });
}

// Gives the new file the owner, group and permission bits of the one it replaces. A user who
// does not own that file cannot give the new one away: the group is kept if the user belongs to it.
void FileReplacement::keepOwnerAndMode() const {
  struct stat old {};
  if (retryInterrupted([&] { return calls_->stat(target_.c_str(), &old); }) < 0) {
    if (errno == ENOENT) return;  // nothing to replace: the new file keeps what the create gave it
    throwFileError(errno, name_, "checking");
  }
  const int fd = file_.get();
  const std::string owner = name_.filename().string() + "'s";
  if (retryInterrupted([&] { return calls_->fchown(fd, old.st_uid, old.st_gid); }) < 0) {
    if (errno != EPERM && errno != EINVAL) throwFileError(errno, temporary_, "giving it " + owner + " owner");
    retryInterrupted([&] { return calls_->fchown(fd, static_cast<uid_t>(-1), old.st_gid); });
  }
  // After the change of owner, which clears the set-id bits.
  if (retryInterrupted([&] { return calls_->fchmod(fd, old.st_mode & 07777); }) < 0)
    throwFileError(errno, temporary_, "giving it " + owner + " permissions");
}

void FileReplacement::commit() {
  if (retryInterrupted([&] { return calls_->fsync(file_.get()); }) < 0)
    throwFileError(errno, temporary_, "saving to disk");
  putInPlace();
  syncDirectory();
}

void FileReplacement::putInPlace() {
  if (retryInterrupted([&] { return calls_->rename(temporary_.c_str(), target_.c_str()); }) < 0)
    throwFileError(errno, temporary_, "renaming to " + target_.filename().string());
  placed_ = true;
}

void FileReplacement::syncDirectory() const { tf::syncDirectory(*calls_, folderOf(target_), name_); }

}  // namespace tf
