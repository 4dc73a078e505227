// What the card layer asks of a file it has opened: its status through the seam, that it is a
// plain file, and how many cards its length makes, within the numbers a card can have.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "cards/file_error.h"
#include "cards/system_calls.h"

namespace tf {

// The status of an open file (fstat through the seam); a failure is the FileError of `doing` to
// the named file.
struct stat statusOf(const Descriptor& fd, const std::filesystem::path& path, const std::string& doing);

// A pipe, a device or a directory in a card file's place would hang or fail record by record: it
// is refused as a Path/File access error.
void checkPlainFile(const struct stat& status, const std::filesystem::path& path);

// Whether the name still leads to the open file of status `opened` (the same device and inode):
// another program may have put a new file in its place. A name that leads nowhere does not; any
// other failure to tell is the FileError of `doing` to it.
bool stillNamed(const SystemCalls& calls, const struct stat& opened, const std::filesystem::path& path,
                const std::string& doing);

// Opens and locks the card file until the lock is on the file its name still leads to: `attempt`
// opens it anew each time and gives nothing when another program's rename put a new file in its
// place between the open and the lock. Given up, as a FileError, when that keeps happening.
template <class Attempt>
auto untilStillNamed(Attempt attempt) -> typename decltype(attempt())::value_type {
  constexpr int kAttempts = 100;
  for (int k = 0; k < kAttempts; ++k) {
    if (auto opened = attempt()) return std::move(*opened);
  }
  throw FileError("Permission denied", "tfc1 keeps being replaced by another program");
}

// The start-up count: a file of `length` bytes holds its length divided by 294, rounded to the
// nearest whole number, a half to even.
std::uint64_t recordCountOfLength(std::uint64_t length);

// A count of cards as a card number: more than can be numbered is a Bad record number.
std::int32_t checkedCardCount(std::uint64_t count, const std::filesystem::path& path);

}  // namespace tf
