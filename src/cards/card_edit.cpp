#include "cards/card_edit.h"

#include <sys/stat.h>

#include <algorithm>

namespace tf {

void AlterCard(CardStore& store, std::int32_t n, CardRecord card) {
  card.sequence = n;
  store.cardBuffer = card;
  WriteCard(store, n);
}

std::int32_t AppendCard(CardStore& store, CardRecord card) {
  const std::int32_t n = newCardNumber(store);
  card.sequence = n;
  store.cardBuffer = card;
  store.cardCount = n;
  try {
    WriteCard(store, n);
  } catch (...) {
    store.cardCount = n - 1;
    throw;
  }
  return n;
}

namespace {

// The inode of the open card file: a compaction that got as far as its rename has a new one.
ino_t OpenInode(const CardStore& store) {
  struct stat status {};
  if (retryInterrupted([&] { return store.systemCalls->fstat(store.cardFile.descriptor(), &status); }) < 0)
    return 0;
  return status.st_ino;
}

}  // namespace

void RemoveCards(CardStore& store, std::vector<std::int32_t> numbers) {
  if (numbers.empty()) return;
  std::sort(numbers.begin(), numbers.end());
  // The compaction drops every card marked with 0; it marks the last itself, the others first.
  std::vector<std::int32_t> sequences;
  const ino_t before = OpenInode(store);
  CardRecord marked = blankCard();
  marked.sequence = 0;
  try {
    for (std::size_t k = 0; k + 1 < numbers.size(); ++k) {
      if (numbers[k] < 1 || numbers[k] > store.cardCount)
        throw FileError("Bad record number", "tfc1: removing card " + std::to_string(numbers[k]));
      sequences.push_back(store.cardFile.read(numbers[k]).sequence);
      WriteSequence(store.cardFile, marked, numbers[k]);
    }
    CompactCardFile(store, numbers.back());
  } catch (...) {
    // Marks are taken back only in the file they were written to, never in its replacement.
    if (OpenInode(store) != before || before == 0) throw;
    for (std::size_t k = 0; k < sequences.size(); ++k) {
      try {
        store.cardFile.writeSequence(numbers[k], sequences[k]);
      } catch (...) {
        // A card left marked is still a whole card file; the next compaction removes it.
      }
    }
    throw;
  }
}

}  // namespace tf
