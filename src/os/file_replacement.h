// A file replaced whole: the new contents go to a file created fresh beside the old one, which is
// made durable and renamed over it in one step, its directory then synced, so that the name always
// leads to the old file or to the whole new one. The compaction, `export --output` and whatever
// else rewrites a file build on it; the new file may be written, read back and locked before it
// takes the old one's place.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "os/system_calls.h"

namespace tf {

// Creates the named file new and empty for reading and writing: a stale entry of the name (a file,
// or a symbolic link pointing anywhere) is removed, never written through.
Descriptor createFreshFile(const SystemCalls& calls, const std::filesystem::path& path);

// The file a name leads to, through every symbolic link of a chain; the name itself when it is no
// link, or leads to no file yet. Failures are the FileError of `name`.
std::filesystem::path linkTarget(const SystemCalls& calls, const std::filesystem::path& name);

// Makes the entries of a directory (a new file, a rename) durable; a failure is the FileError of
// `file`, the file they are for.
void syncDirectory(const SystemCalls& calls, const std::filesystem::path& directory,
                   const std::filesystem::path& file);

// Fills `buffer` with `count` bytes from the kernel's random source; a failure is the FileError
// of reading it.
void randomBytes(const SystemCalls& calls, void* buffer, std::size_t count);

class FileReplacement {
 public:
  // Begins replacing the file that `name` leads to. The new file is made beside that file, fresh:
  // named `temporaryName` when `name` is no link, "." + that file's name + "." + temporaryName
  // when it is one (other files may share the folder a link leads to); a name of its own that no
  // file has when temporaryName is empty. It gets the old file's owner (when the user may give
  // it), group and permissions; a new file gets those any new file gets.
  static FileReplacement begin(const SystemCalls& calls, const std::filesystem::path& name,
                               std::string_view temporaryName = {});
  // Where a replacement of `name` with the fixed `temporaryName` makes its new file: for removing
  // one left by a program that was killed.
  static std::filesystem::path temporaryFor(const SystemCalls& calls, const std::filesystem::path& name,
                                            std::string_view temporaryName);

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Removes the new file, unless it has taken the old one's place.
  ~FileReplacement();

  // The new file, open for reading and writing; a writer that wants it for its own takes it.
  Descriptor& file() { return file_; }
  Descriptor takeFile() { return std::move(file_); }
  // The file replaced (the end of any link) and the new file beside it.
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return temporary_; }

  // Makes the new file durable (it must still be held), puts it in place and syncs the directory.
  void commit();
  // Gives the new file, already made durable, the old one's name in one atomic step.
  void putInPlace();
  // Makes the rename durable.
  void syncDirectory() const;

 private:
  FileReplacement(const SystemCalls& calls, std::filesystem::path name, std::filesystem::path target,
                  std::filesystem::path temporary);
  void keepOwnerAndMode() const;

  const SystemCalls* calls_;
  std::filesystem::path name_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  Descriptor file_;
  bool placed_ = false;
};

}  // namespace tf
