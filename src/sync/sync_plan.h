// The two-way plan of one sync: from the last sync's state, the cards and the folder's files, what
// to write to each side, what conflicts and refusals to report, and the state that then holds.
// Nothing here touches a file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "interchange/card_vcard.h"
#include "sync/sync_state.h"
#include "sync/vdir.h"

namespace tf {

enum class Prefer { none, cards, folder };

struct SyncOptions {
  VcardVersion format = VcardVersion::v3;  // of the files made for new cards
  Prefer prefer = Prefer::none;
  bool forceDelete = false;
  bool describe = true;  // a line for each change (--verbose, --dry-run); without, only counts
};

// The cards of tfc1 as the sync read them: each card's hash held, its text fetched when the plan
// needs it, so that a card file of any size costs a few bytes a card.
class CardSource {
 public:
  virtual ~CardSource() = default;
  virtual std::size_t size() const = 0;
  virtual std::uint64_t hash(std::size_t k) const = 0;  // card k + 1's text's, as cardHash gives it
  virtual CardRecord card(std::size_t k) const = 0;     // card k + 1
};

// Cards held in memory.
class HeldCards final : public CardSource {
 public:
  explicit HeldCards(const std::vector<CardRecord>& cards) : cards_(cards) {
    for (const CardRecord& card : cards) hashes_.push_back(cardHash(card.text));
  }
  std::size_t size() const override { return cards_.size(); }
  std::uint64_t hash(std::size_t k) const override { return hashes_[k]; }
  CardRecord card(std::size_t k) const override { return cards_[k]; }

 private:
  const std::vector<CardRecord>& cards_;
  std::vector<std::uint64_t> hashes_;
};

// A file to be written from a card. Its bytes are made when it is written, one file at a time:
// a new file from the card, or a rewrite of the file as it then is (while it is still the one the
// sync read) from what the card changed since the file held `from`. The link it makes is the
// state's until then: the last sync's link, or (a file not linked before) one that goes when the
// write does not happen. A first sync or a bulk edit holds one for each card, so what only some
// writes have (a line for --verbose, the file replaced) is held beside them, in the plan.
// How a write is told for --verbose and --dry-run: by a line of its own, or by one made from the
// write and its card when it is printed.
enum class WriteSaid : std::uint8_t { own, writtenFor, rewrittenFrom };

struct FileWrite {
  std::uint32_t card = 0;       // the card it is written from, card + 1 before the sync
  std::uint32_t stateCard = 0;  // the link it makes, in the state's cards
  std::int32_t to = -1;         // the card's text instead, when the to-dos changed it: in SyncPlan::cards
  std::int32_t line = -1;       // its line for --verbose, in SyncPlan::writeLines
  // The file it replaces as the sync read it, in SyncPlan::readStamps; -1: its link holds it
  std::int32_t read = -1;
  bool replaces = false;  // a file the sync read, which it replaces; else a new name
  bool linked = false;    // the link stays the last sync's when the file is not written
  WriteSaid said = WriteSaid::own;
  CardRef from{};              // the card the file held at the last sync; none: the one it holds
  std::uint64_t cardHash = 0;  // the link's card once the file is written
  CardRef text{};              // and where its text is
};

struct FileRemoval {
  std::string name;
  std::string change;
  FileStamp read;  // the file as the sync read it
  SyncLink link;   // kept in the state when the file changed meanwhile
};

// A card altered. Its card is held when the to-dos change it or its file's bytes are at hand;
// otherwise it is read again from the file when it is needed (`alteredCard`), as the sync read it.
struct CardAlteration {
  std::int32_t number = 0;  // before the sync
  std::int32_t held = -1;   // its card in SyncPlan::alteredCards; -1: from its link's file
  std::string change{};
  bool fromTasks = false;       // brought by the to-dos alone, not read from a contact's file
  std::uint32_t card = 0;       // its place among the cards the plan was made from
  std::uint32_t stateCard = 0;  // its link in the state's cards, once the plan is made
};

struct CardRemoval {
  std::int32_t number;
  std::string change;
  SyncLink link;  // the card as it was, and the file it had, for keeping it
};

// A card added from a file. Its text is held only where the file's bytes were (a folder made in
// memory); else the file is read again as the card is added (`addedCard`), so that a folder of
// any size added to tfc1 is not held.
struct CardAddition {
  std::int32_t held = -1;   // in SyncPlan::addedTexts
  std::int32_t line = -1;   // its card's name for its line of --verbose, in SyncPlan::additionNames
  std::int32_t number = 0;  // the card's number after the sync
};

struct SyncPlan {
  std::vector<FileWrite> writes;
  std::vector<FileRemoval> fileRemovals;
  std::vector<CardAlteration> alterations;
  std::vector<CardRecord> alteredCards;   // the alterations' cards that are held
  std::vector<CardRemoval> cardRemovals;  // in one compaction, after the alterations
  std::vector<CardAddition> additions;    // after the compaction
  std::vector<std::string> links;     // cards and files found to be one contact, files renamed (described)
  std::vector<std::string> problems;  // conflicts, refusals and guards, one line each
  std::vector<std::string> setAsideFiles;  // files that cannot be a card, reported before: for --verbose
  std::size_t conflicts = 0;
  std::size_t refusals = 0;
  std::size_t setAside = 0;  // contacts that do not fit a card, unchanged since they were reported
  std::size_t groups = 0;    // group vCards, which are no contacts
  bool guardHeld = false;    // nothing is to be written on either side
  // Once the plan is carried out; the last one, as it was, when a guard holds. A link's text is
  // of the card it then names in tfc1, or of the last state; a written file's hash is known only
  // once it is written.
  SyncState state;
  std::vector<CardText> heldTexts;      // the texts of links that are neither tfc1's nor the last state's
  std::vector<CardRecord> cards;        // cards as the to-dos change them, that writes are made from
  std::vector<CardText> addedTexts;     // of the additions that hold theirs
  std::vector<std::string> writeLines;  // of the writes, with a line each (--verbose, --dry-run)
  std::vector<Ident> additionNames;     // of the additions, their cards' names, for their lines
  std::vector<FileStamp> readStamps;    // of the files the writes replace
};

// Plans one sync. `newUuid` gives the UID of each new file; `reread` reads a file whose bytes
// were let go (digested) again, when its card's text is needed. The files' names and UIDs go into
// the plan's state.
SyncPlan planSync(SyncState last, const LastTexts& lastTexts, const CardSource& cards,
                  std::vector<VdirFile> files, const SyncOptions& options,
                  const std::function<std::string()>& newUuid, const Reread& reread = {});

// The card of addition k: held, or read again from its file (the last of the state's links are the
// additions') while the file still holds the bytes the sync read; nothing when it changed since.
std::optional<CardRecord> addedCard(const SyncPlan& plan, std::size_t k, const Reread& reread);

// The card an alteration writes: held, or read again from its link's file and checked against the
// hash of what the sync read; nothing when the file changed since.
std::optional<CardRecord> alteredCard(const SyncPlan& plan, const CardAlteration& alteration,
                                      const Reread& reread);

// Takes from a file read whole what the plan needs (the card it gives, its hash, its UID, or why it
// gives none) and lets its bytes go.
void digestVdirFile(VdirFile& file);

// The name of the file a write writes: that of the link it makes.
inline std::string nameOf(const SyncPlan& plan, const FileWrite& write) {
  return plan.state.cards.at(write.stateCard).file.str();
}

// The file a write replaces, as the sync read it.
inline const FileStamp& readOf(const SyncPlan& plan, const FileWrite& write) {
  if (write.read < 0) return plan.state.cards.at(write.stateCard).stamp;
  return plan.readStamps.at(static_cast<std::size_t>(write.read));
}

// The bytes of a write: a new file's from its card; a rewrite's from `current`, the file's bytes as
// they are now (those the sync read); nothing when they no longer hold a vCard to rewrite.
// Addition k's line for --verbose and --dry-run, before the plan is carried out; empty for one that
// has none.
std::string additionLine(const SyncPlan& plan, std::size_t k);

// A write's line for --verbose and --dry-run, before the plan is carried out (`cards` as the plan
// was made from them); empty for one that has none.
std::string writeLine(const SyncPlan& plan, const FileWrite& write, const CardSource& cards);

std::optional<std::string> writtenContent(const FileWrite& write, const SyncPlan& plan,
                                          const CardSource& cards, const LastTexts& lastTexts,
                                          VcardVersion format, std::string_view current);

// The link of a write once the file is written, with bytes of `fileHash`, as `figures` show it.
void linkWritten(SyncLink& link, const FileWrite& write, std::uint64_t fileHash, const FileStamp& figures);

}  // namespace tf
