/*
 * Turns a file's byte length into a card count and narrows a count to 32 bits, throwing when it
 * does not fit.
 */
#include "cards/card_file_checks.h"

#include <climits>

#include "cards/card_record.h"

namespace tf {

std::uint64_t recordCountOfLength(std::uint64_t length) {
  std::uint64_t count = length / kRecordSize;
  const std::uint64_t tail = length % kRecordSize;
  // 441 bytes leave 147 over 1, odd, so 2; 735 leave 147 over 2, even, so 2.
  if (tail > kRecordSize / 2 || (tail == kRecordSize / 2 && count % 2 == 1)) ++count;
  return count;
}

std::int32_t checkedCardCount(std::uint64_t count, const std::filesystem::path& path) {
  if (count > static_cast<std::uint64_t>(INT32_MAX))
    throw FileError("Bad record number", path.filename().string() + ": more cards than can be numbered");
  return static_cast<std::int32_t>(count);
}

}  // namespace tf
