// The card file "tfc1" and the one card in memory: open, read, write, and the compaction that
// removes a card.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "cards/card_lock.h"
#include "cards/card_record.h"
#include "cards/letter_scan.h"
#include "cards/record_file.h"

namespace tf {

inline constexpr const char* kCardFileName = "tfc1";
inline constexpr const char* kTemporaryFileName = "dtmpfile";

// The steps of a compaction, in order, as CardStore::compactionStep hears them. Until "renamed"
// "tfc1" holds every card exactly as before (the mark is made only in the copy); from "renamed" on
// it holds the compacted file.
inline constexpr std::array<std::string_view, 6> kCompactionSteps = {
    "marked", "created", "copied", "synced", "renamed", "directory synced",
};

// Closes replaced card files on a thread of its own: the kernel frees the pages of a large file
// when its last descriptor closes, which takes long enough to be felt if the user waits for it.
class FileCloser {
 public:
  FileCloser() = default;
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  ~FileCloser() { wait(); }
  // Waits for the file closed before, then closes this one without waiting.
  void closeLater(RecordFile file);
  // Waits until every file given has been closed.
  void wait();

 private:
  std::thread thread_;
};

struct CardStore {
  // The directory that holds "tfc1" and "dtmpfile": the current directory in the program.
  std::filesystem::path directory = ".";
  RecordFile cardFile;
  CardRecord cardBuffer = blankCard();
  std::int32_t cardCount = 0;
  std::int32_t currentCard = 0;
  // Test seam: called with the name of each compaction step as it is reached.
  std::function<void(std::string_view step)> compactionStep;
  // Test seam: the system calls the card file and the temporary file make.
  const SystemCalls* systemCalls = &realSystemCalls();
  // How long OpenCardFile waits for a lock another holds. Unset for the screen, which refuses a
  // second copy of the program at once; a command sets it (kCommandLockWait unless told
  // otherwise) and, once it runs out, is refused with CardFileBusy.
  std::optional<std::chrono::milliseconds> lockWait;
  // The card file a compaction replaced, being closed.
  FileCloser replacedFiles;
};

// Opens "tfc1" (created empty when missing), locks it for the whole run against a second copy of
// the program (waiting up to lockWait for one that holds it), and sets cardCount from its length.
void OpenCardFile(CardStore& store);
// Reads card n of the card file into cardBuffer.
void ReadCard(CardStore& store, std::int32_t n);
// The number a new card gets: one past the last. A file that already holds as many cards as can
// be numbered is a Bad record number.
std::int32_t newCardNumber(const CardStore& store);
// Reads into cardBuffer the card of the highest number at or below n whose company, after its
// leading blanks, begins with the one-character `letter` (a lower-case letter as its capital), its
// company stripped of those blanks; returns its number, 0 when none does (always for a letter of
// another length). Only that card is decoded. A View All passes the same masks to each letter.
std::int32_t findCardByLetter(CardStore& store, std::int32_t n, std::string_view letter,
                              LetterMasks* masks = nullptr);
// Writes cardBuffer as card n and makes it durable before returning. Nothing is written when the
// name tfc1 no longer leads to the open file or leads to fewer cards than cardCount; a write that
// fails puts the file back as it was.
void WriteCard(CardStore& store, std::int32_t n);
// Writes each card `next` gives (until it gives none) after the last card, numbered and sequenced
// on from it, and makes them all durable at once, with cardCount counting them; gives how many.
// Nothing is written when tfc1 no longer leads to the open file; a write that fails puts the file
// and cardCount back as they were.
std::size_t WriteNewCards(CardStore& store, const std::function<std::optional<CardRecord>()>& next);
// Writes each card `next` gives (until it gives none) in place, as the card of its number (from 1 to
// cardCount, its sequence set to it), made durable a run at a time: one sync for many cards, not
// one each. Nothing is written when tfc1 no longer leads to the open file; a write that fails puts
// its run's records back as they were (the runs before it stay written, as one card at a time
// would have left them) and the failure goes on.
void WriteCardsInPlace(CardStore& store,
                       const std::function<std::optional<std::pair<std::int32_t, CardRecord>>()>& next);
// Writes only the sequence of the card in cardBuffer over the first 4 bytes of record n.
void WriteSequence(RecordFile& file, const CardRecord& card, std::int32_t n);
// Writes the card as the record after the last one read or written on the file.
void WriteNextRecord(RecordFile& file, const CardRecord& card);
// Removes card k: the cards after it move down one place and every card kept is numbered by its
// new place, through "dtmpfile", so that "tfc1" is a whole card file at every instant and is
// never written before the new file takes its place.
void CompactCardFile(CardStore& store, std::int32_t k);
// The same for several cards at once (each from 1 to cardCount, none twice), in one new file; a
// card left marked 0 by an older program goes too. cardBuffer ends with the last record read.
void compactCardFileRemoving(CardStore& store, std::vector<std::int32_t> numbers);

}  // namespace tf
