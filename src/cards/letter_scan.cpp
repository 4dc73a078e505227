#include "cards/letter_scan.h"

namespace tf {

namespace {

// The first character of the company after its leading blanks, a lower-case letter as its
// capital; a blank when the company is blanks only.
char firstLetter(const std::uint8_t* record) {
  const std::uint8_t* company = record + layoutOf(Field::company).offset;
  const std::size_t width = layoutOf(Field::company).width;
  std::size_t i = 0;
  while (i < width && company[i] == ' ') ++i;
  if (i == width) return ' ';
  const char first = static_cast<char>(company[i]);
  return first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
}

// The bit of a letter A to Z in a mask; 0 for any other character.
std::uint32_t letterBit(char letter) {
  return letter >= 'A' && letter <= 'Z' ? std::uint32_t{1} << (letter - 'A') : 0;
}

// The letters of every record of a block.
std::uint32_t lettersOf(const std::uint8_t* block) {
  std::uint32_t mask = 0;
  for (std::size_t at = 0; at < RecordFile::kBlockBytes; at += kRecordSize)
    mask |= letterBit(firstLetter(block + at));
  return mask;
}

// Walks n down through the block that starts at `blockStart` to the first record whose company
// begins with the letter; true when it found one, else n is left just below the block.
bool matchInBlock(std::int32_t& n, const std::uint8_t* block, off_t blockStart, char letter) {
  const auto firstInBlock = static_cast<std::int32_t>(blockStart / static_cast<off_t>(kRecordSize) + 1);
  for (; n >= firstInBlock; --n) {
    if (firstLetter(block + (RecordFile::offsetOf(n) - blockStart)) == letter) return true;
  }
  return false;
}

}  // namespace

void LetterMasks::start(off_t length, std::size_t blockBytes) {
  const auto blocks = static_cast<std::size_t>(length / static_cast<off_t>(blockBytes)) + 1;
  const std::size_t perMask = (blocks + kMostMasks - 1) / kMostMasks;
  groupBytes_ = static_cast<off_t>(perMask * blockBytes);
  masks_.assign((blocks + perMask - 1) / perMask, 0);
}

void LetterMasks::add(off_t offset, std::uint32_t mask) {
  const auto group = static_cast<std::size_t>(offset / groupBytes_);
  if (group < masks_.size()) masks_[group] |= mask;
}

off_t LetterMasks::stretchWithout(off_t offset, std::uint32_t bit) const {
  const auto group = static_cast<std::size_t>(offset / groupBytes_);
  if (group >= masks_.size() || (masks_[group] & bit) != 0) return -1;
  return offset - offset % groupBytes_;
}

std::int32_t findByLetter(RecordFile& file, std::int32_t n, char letter, CardRecord& card,
                          LetterMasks* masks) {
  file.flush();
  const bool recording = masks && !masks->complete_;
  const std::uint32_t bit = letterBit(letter);
  const bool skipping = masks && masks->complete_ && bit != 0;
  if (recording && masks->masks_.empty()) masks->start(file.length(), RecordFile::kBlockBytes);
  // A walk that skips stretches jumps; it asks for its read-ahead itself, jump by jump.
  ReadAheadThread ahead(file.fd(), file.readAhead());
  ReadAheadThread* const walker = skipping ? nullptr : &ahead;
  while (n >= 1) {
    const off_t offset = RecordFile::offsetOf(n);
    const off_t stretch = skipping ? masks->stretchWithout(offset, bit) : -1;
    if (stretch >= 0) {
      n = static_cast<std::int32_t>(stretch / static_cast<off_t>(kRecordSize));
      continue;
    }
    const off_t blockStart = offset - offset % static_cast<off_t>(RecordFile::kBlockBytes);
    const std::uint8_t* block = file.recordBytes(n, walker) - (offset - blockStart);
    if (recording) masks->add(blockStart, lettersOf(block));
    if (matchInBlock(n, block, blockStart, letter)) {
      decodeCardInto(block + (RecordFile::offsetOf(n) - blockStart), card);
      card.stripLeadingBlanks(Field::company);
      file.noteRead(n);
      return n;
    }
  }
  if (recording) masks->complete_ = true;
  return 0;
}

}  // namespace tf
