// The card file as an import meets it: opened or created as the screen does, locked (waiting a
// while for the screen or another command to let go), its cards copied into a new file beside it
// that takes the new cards as they are read and then takes tfc1's place in one rename, so that
// tfc1 holds the cards as they were or every new card, whenever the import stops. Cards already
// on file are found through a compact index.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "cards/card_lock.h"
#include "cards/card_record.h"
#include "cards/record_file.h"
#include "os/file_replacement.h"

namespace tf {

class CardAppend {
 public:
  // Opens "tfc1" in the directory, creating it empty when missing, takes its lock, waiting up to
  // `lockWait` for the screen or another command that holds it, and removes a new file left by an
  // import or a deletion that was killed. Throws CardFileBusy when the wait runs out.
  static CardAppend open(const std::filesystem::path& directory, const SystemCalls& calls = realSystemCalls(),
                         std::chrono::milliseconds lockWait = {});
  // The same for a check, which writes nothing: a missing "tfc1" is not created and gives nothing
  // (an import would find it empty). The lock is still waited for, so a check meets what an
  // import would.
  static std::optional<CardAppend> openForCheck(const std::filesystem::path& directory,
                                                const SystemCalls& calls = realSystemCalls(),
                                                std::chrono::milliseconds lockWait = {});

  CardAppend(CardAppend&&) noexcept;
  CardAppend& operator=(CardAppend&&) = delete;
  // An import not committed leaves tfc1 as it was: its new file goes, and a tfc1 it created.
  ~CardAppend();

  // The cards before the import: its whole records (a torn tail is no card).
  std::int32_t cardCount() const { return cardCount_; }
  // Reads the cards on file, once: an import copies them into its new file. (The index that
  // cardOnFile looks in is made the first time it is needed.)
  void readCardsOnFile();
  // The number of a card on file before the import equal in every field to `card`; 0 when none.
  // The card after the last one found is tried first: an input in the file's order, such as an
  // export read back, finds each card as itself, a block of cards to a read, with no index at
  // all. Any other card is looked up in an index of a hash of each card on file, made at the
  // first such look-up, and is the first card on file equal to it; a match of the hash is
  // confirmed against the card itself.
  std::int32_t cardOnFile(const CardRecord& card);
  // Adds the card after the last one in the new file, numbered on from it.
  void add(CardRecord card);
  // The cards added so far.
  std::int32_t added() const { return added_; }
  // Makes the new file durable and puts it in tfc1's place, locked first, its directory synced.
  void commit();
  // All in one: the cards on file read, these cards added after them, and the new file committed.
  void append(const std::vector<CardRecord>& cards);
  // Calls `visit` with each card before the import, in order, with its number.
  void forEachCard(const std::function<void(std::int32_t number, const CardRecord& card)>& visit) const;

 private:
  CardAppend(Descriptor fd, std::filesystem::path directory, off_t length, bool created);
  void readAll(std::uint8_t* buffer, std::size_t count, off_t offset) const;
  template <typename Visit>
  void forEachBlock(Visit visit) const;
  const std::uint8_t* recordOnFile(std::int32_t number);
  std::int32_t lookUp(const std::uint8_t* text);
  void indexCards();
  void indexBuckets();
  void flush();

  Descriptor fd_;
  std::filesystem::path directory_;
  std::filesystem::path path_;
  std::int32_t cardCount_ = 0;
  bool created_ = false;  // tfc1 was made empty by this import
  bool committed_ = false;
  std::int32_t lastFound_ = 0;  // the card cardOnFile found last
  bool indexed_ = false;
  // Each card on file as (hash << 32 | number), sorted.
  std::vector<std::uint64_t> index_;
  // Where in the index the hashes of each value of their top `bucketBits_` bits begin, so that a
  // look-up goes straight to the few entries that can match.
  std::vector<std::uint32_t> buckets_;
  int bucketBits_ = 0;
  // The cards on file last read to confirm a match: `heldCount_` records from card `heldFirst_`.
  std::vector<std::uint8_t> held_;
  std::int64_t heldFirst_ = 0;
  std::int64_t heldCount_ = 0;
  std::optional<FileReplacement> replacement_;
  std::vector<std::uint8_t> pending_;  // encoded cards not yet written to the new file
  off_t written_ = 0;                  // the bytes the new file holds
  std::int32_t added_ = 0;
};

}  // namespace tf
