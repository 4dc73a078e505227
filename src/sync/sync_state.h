// What the sync remembers between runs, in one file in the folder: for each card, its file and what
// the card and the file held at the last sync, in card order; then the files whose cards are gone
// but that were kept (a conflict, or a removal the guard held back).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/alignment.h"

namespace tf {

// Begins with a dot and does not end in ".vcf", so vdirsyncer and khard pass over it.
inline constexpr const char* kStateFileName = ".telefiler-sync";

struct SyncLink {
  std::string file;            // its name in the folder
  std::uint64_t fileHash = 0;  // of its bytes at the last sync
  CardText card{};             // the card's text at the last sync
  bool operator==(const SyncLink&) const = default;
};

struct SyncState {
  std::vector<SyncLink> cards;  // one for each card, in card order
  std::vector<SyncLink> kept;   // files kept whose cards are gone; `card` as it was last
  bool operator==(const SyncState&) const = default;
};

// A hash of a file's bytes (64-bit FNV-1a): a file whose hash is the same is taken as unchanged.
std::uint64_t contentHash(std::string_view bytes);

// The state as its file holds it: a first line that names the format, then one line per link.
std::string stateText(const SyncState& state);

// The state a file's text holds; nothing, with `error` saying where, when it is damaged.
std::optional<SyncState> parseState(std::string_view text, std::string& error);

}  // namespace tf
