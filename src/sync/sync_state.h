// What the sync remembers between runs, in one file in the folder: for each card, its file and what
// the card and the file held at the last sync, in card order; then the files whose cards are gone
// but that were kept (a conflict, or a removal held back), and the files set aside because they
// cannot be a card, so that one is reported again only when it changes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/alignment.h"
#include "sync/ident.h"
#include "sync/vdir.h"

namespace tf {

// Begins with a dot and does not end in ".vcf", so vdirsyncer and khard pass over it.
inline constexpr const char* kStateFileName = ".telefiler-sync";

// The form of the state this program writes; it reads this one and every older one.
inline constexpr int kStateVersion = 3;

// Where the text of a link's card is. A state of many cards does not hold their texts (they would
// be most of its size): each is fetched when the sync needs it, from the last state's file, or
// from tfc1 as the sync leaves it.
struct CardRef {
  enum class From : std::uint8_t { none, last, card, held };
  From from : 8 = From::none;  // none: a file set aside, which has no card
  // last: the place LastTexts knows it by; card: its number in tfc1; held: its index in the
  // plan's own few texts
  std::uint64_t at : 56 = 0;
  bool operator==(const CardRef&) const = default;
};
static_assert(sizeof(CardRef) == 8);

struct SyncLink {
  Ident file{};                // its name in the folder
  std::uint64_t fileHash = 0;  // of its bytes at the last sync
  std::uint64_t cardHash = 0;  // of the card's text at the last sync (0 for a file set aside)
  Ident uid{};                 // the file's UID; empty when it has none, or a state of version 1
  FileStamp stamp{};           // the file's figures as it held those bytes; no inode when unknown
  CardRef text{};              // where that text is
  bool unread = false;         // found by this sync with those figures, and so not read
  bool operator==(const SyncLink&) const = default;
};

struct SyncState {
  std::vector<SyncLink> cards;     // one for each linked card, in card order
  std::vector<SyncLink> kept;      // files kept whose cards are gone; `card` as it was last
  std::vector<SyncLink> setAside;  // files that cannot be a card, as they were when reported
  bool operator==(const SyncState&) const = default;
};

// The texts of the last state's cards, each fetched by its place when the sync needs it.
class LastTexts {
 public:
  virtual ~LastTexts() = default;
  // The text at `at`; a FileError when it can no longer be read as it was.
  virtual CardText text(std::uint64_t at) const = 0;
};

// Texts held in memory, each at its index: for a state made in memory rather than read.
class HeldTexts final : public LastTexts {
 public:
  // Holds `text`; gives the link's reference to it.
  CardRef hold(const CardText& text) {
    texts_.push_back(text);
    return {CardRef::From::last, texts_.size() - 1};
  }
  CardText text(std::uint64_t at) const override { return texts_.at(at); }

 private:
  std::vector<CardText> texts_;
};

// The hash a link keeps of a card's text.
std::uint64_t cardHash(const CardText& text);

// A hash of a file's bytes (64-bit FNV-1a): a file whose hash is the same is taken as unchanged.
std::uint64_t contentHash(std::string_view bytes);

// A figure of a whole state: the same for two states that would be written alike (the same links,
// each file with the same figures, the device, which the file leaves out, aside), so that a sync
// that changed nothing need not write its state again.
std::uint64_t stateFingerprint(const SyncState& state);

// The state as its file holds it, a piece at a time to `put`: a first line that names the format,
// then one line per link, each card's text from `textOf`.
void writeStateText(const SyncState& state, const std::function<CardText(const SyncLink&)>& textOf,
                    const std::function<void(std::string_view)>& put);

// The whole text of a state, for one held in memory.
std::string stateText(const SyncState& state, const std::function<CardText(const SyncLink&)>& textOf);

// Reads a state a piece at a time, so that one of any size is read in bounded steps.
class StateReader {
 public:
  // Reads the next piece of the file's text. Each card is known by the place of its text in the
  // whole text; StateFileTexts reads it from there.
  void feed(std::string_view text);
  // Makes room at once for the links a text of `bytes` can hold, rather than growing by steps.
  void expect(std::uint64_t bytes);
  // Ends the text; the state, or nothing with `error` saying why it cannot be used.
  std::optional<SyncState> finish(std::string& error);

 private:
  void takeLine(std::string_view line);

  SyncState state_;
  std::string partial_;      // a line not yet ended
  std::uint64_t fed_ = 0;    // bytes of the text before the piece being read
  std::uint64_t start_ = 0;  // where the line being taken begins in the text
  std::size_t lines_ = 0;
  int version_ = 0;
  std::string error_;
};

// The state a whole text holds; nothing, with `error` saying why, when it is damaged or newer.
std::optional<SyncState> parseState(std::string_view text, std::string& error);

// The card text a state's text holds at a place StateReader gave; nothing when it holds none there.
std::optional<CardText> stateCardText(std::string_view escaped);

// Where a card's text is in a state's text: its first byte and its length there.
inline std::uint64_t statePlace(std::uint64_t offset, std::size_t length) { return offset << 16 | length; }
inline std::uint64_t placeOffset(std::uint64_t at) { return at >> 16; }
inline std::size_t placeLength(std::uint64_t at) { return static_cast<std::size_t>(at & 0xFFFF); }

}  // namespace tf
