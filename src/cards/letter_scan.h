// The letter scan over a record file: the card of the highest number at or below a start whose
// company begins with a letter, tested where it lies in the read-ahead block, and View All's
// masks of the letters each stretch of the file holds.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "cards/card_record.h"
#include "cards/record_file.h"

namespace tf {

// Which letters, A to Z, start a company (after its leading blanks) in each stretch of the file,
// recorded during one walk down the whole file so that walks for other letters skip the stretches
// without theirs. One mask of 26 bits per read-ahead block, or per group of blocks in a file too
// large for 4 MB of masks. It holds for one View All only: nothing may be written meanwhile.
class LetterMasks {
 public:
  // True once a walk has reached the first card with the masks recording.
  bool complete() const { return complete_; }
  std::size_t bytes() const { return masks_.size() * sizeof(std::uint32_t); }

 private:
  friend std::int32_t findByLetter(RecordFile& file, std::int32_t n, char letter, CardRecord& card,
                                   LetterMasks* masks);
  static constexpr std::size_t kMostMasks = (std::size_t{4} << 20) / sizeof(std::uint32_t) - 1;
  // Makes the masks, all empty, for a file of `length` bytes.
  void start(off_t length, std::size_t blockBytes);
  // Adds the letters of `mask` to the stretch that holds `offset`.
  void add(off_t offset, std::uint32_t mask);
  // The start of the stretch that holds `offset` when no company there begins with the letter of
  // `bit`; -1 when one may.
  off_t stretchWithout(off_t offset, std::uint32_t bit) const;
  std::vector<std::uint32_t> masks_;
  off_t groupBytes_ = 0;
  bool complete_ = false;
};

// Finds the card of the highest number at or below n whose company, after its leading blanks,
// begins with `letter` (a lower-case first letter counts as its capital; a company of blanks only
// begins with a blank), testing that byte where it lies in the read-ahead block. Only that card is
// decoded into `card`, its company stripped of its leading blanks. Returns its number, 0 when
// there is none. With `masks`, the first walk down to card 1 records them and later walks skip
// what they rule out.
std::int32_t findByLetter(RecordFile& file, std::int32_t n, char letter, CardRecord& card,
                          LetterMasks* masks = nullptr);

}  // namespace tf
