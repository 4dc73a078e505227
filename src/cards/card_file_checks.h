// What the card file's opening asks beyond the file's status: the lock kept on the file its name
// still leads to, how many cards its length makes, and the numbers a card can have.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "os/file_error.h"

namespace tf {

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
