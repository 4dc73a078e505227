// What is asked of a file once it is open: its status through the seam, that it is a plain file,
// and whether its name still leads to it.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "os/file_error.h"
#include "os/system_calls.h"

namespace tf {

// The status of an open file (fstat through the seam); a failure is the FileError of `doing` to
// the named file.
struct stat statusOf(const Descriptor& fd, const std::filesystem::path& path, const std::string& doing);

// A pipe, a device or a directory in a file's place would hang or fail record by record: it
// is refused as a Path/File access error.
void checkPlainFile(const struct stat& status, const std::filesystem::path& path);

// Whether the name still leads to the open file of status `opened` (the same device and inode):
// another program may have put a new file in its place. A name that leads nowhere does not; any
// other failure to tell is the FileError of `doing` to it.
bool stillNamed(const SystemCalls& calls, const struct stat& opened, const std::filesystem::path& path,
                const std::string& doing);

}  // namespace tf
