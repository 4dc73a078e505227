// What the sync remembers between runs, in one file in the folder: for each card, its file and what
// the card and the file held at the last sync, in card order; then the files whose cards are gone
// but that were kept (a conflict, or a removal held back), and the files set aside because they
// cannot be a card, so that one is reported again only when it changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/alignment.h"
#include "sync/vdir.h"

namespace tf {

// Begins with a dot and does not end in ".vcf", so vdirsyncer and khard pass over it.
inline constexpr const char* kStateFileName = ".telefiler-sync";

// The form of the state this program writes; it reads this one and every older one.
inline constexpr int kStateVersion = 3;

struct SyncLink {
  std::string file;            // its name in the folder
  std::uint64_t fileHash = 0;  // of its bytes at the last sync
  CardText card{};             // the card's text at the last sync (blank for a file set aside)
  std::string uid{};           // the file's UID; empty when it has none, or a state of version 1
  FileStamp stamp{};           // the file's figures as it held those bytes; no inode when unknown
  bool operator==(const SyncLink&) const = default;
};

struct SyncState {
  std::vector<SyncLink> cards;     // one for each linked card, in card order
  std::vector<SyncLink> kept;      // files kept whose cards are gone; `card` as it was last
  std::vector<SyncLink> setAside;  // files that cannot be a card, as they were when reported
  bool operator==(const SyncState&) const = default;
};

// A hash of a file's bytes (64-bit FNV-1a): a file whose hash is the same is taken as unchanged.
std::uint64_t contentHash(std::string_view bytes);

// Whether two states would be written alike: the same links, each file with the same figures (the
// device, which the file leaves out, aside).
bool sameState(const SyncState& a, const SyncState& b);

// The state as its file holds it: a first line that names the format, then one line per link.
std::string stateText(const SyncState& state);

// Reads a state a piece at a time, so that one of any size is read in bounded steps.
class StateReader {
 public:
  // Reads the next piece of the file's text.
  void feed(std::string_view text);
  // Ends the text; the state, or nothing with `error` saying why it cannot be used.
  std::optional<SyncState> finish(std::string& error);

 private:
  void takeLine(std::string_view line);

  SyncState state_;
  std::string partial_;  // a line not yet ended
  std::size_t lines_ = 0;
  int version_ = 0;
  std::string error_;
};

// The state a whole text holds; nothing, with `error` saying why, when it is damaged or newer.
std::optional<SyncState> parseState(std::string_view text, std::string& error);

}  // namespace tf
