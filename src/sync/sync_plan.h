// The two-way plan of one sync: from the last sync's state, the cards and the folder's files, what
// to write to each side, what conflicts and refusals to report, and the state that then holds.
// Nothing here touches a file.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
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
};

struct FileWrite {
  std::string name;
  std::string content;
  std::string change;              // one line for --verbose
  const VdirFile* read = nullptr;  // the file as the sync read it, which it replaces; none: a new name
  std::size_t stateCard = 0;       // the link it makes, in the state's cards
  std::optional<SyncLink> before;  // the link that holds instead when the file changed meanwhile
};

struct FileRemoval {
  std::string name;
  std::string change;
  const VdirFile* read = nullptr;  // the file as the sync read it
  SyncLink link;                   // kept in the state when the file changed meanwhile
};

struct CardAlteration {
  std::int32_t number;  // before the sync
  CardRecord card;
  std::string change;
};

struct CardRemoval {
  std::int32_t number;
  std::string change;
  SyncLink link;  // the card as it was, and the file it had, for keeping it
};

struct CardAddition {
  CardRecord card;
  std::string change;
};

struct SyncPlan {
  std::vector<FileWrite> writes;
  std::vector<FileRemoval> fileRemovals;
  std::vector<CardAlteration> alterations;
  std::vector<CardRemoval> cardRemovals;   // in one compaction, after the alterations
  std::vector<CardAddition> additions;     // after the compaction
  std::vector<std::string> links;          // cards and files found to be one contact, files renamed
  std::vector<std::string> problems;       // conflicts, refusals and guards, one line each
  std::vector<std::string> setAsideFiles;  // files that cannot be a card, reported before: for --verbose
  std::size_t conflicts = 0;
  std::size_t refusals = 0;
  std::size_t setAside = 0;    // contacts that do not fit a card, unchanged since they were reported
  std::size_t groups = 0;      // group vCards, which are no contacts
  bool guardHeld = false;      // nothing is to be written on either side
  SyncState state;             // once the plan is carried out
  std::list<VdirFile> reread;  // files read again for the plan, which its writes may refer to
};

// Reads one file of the folder again, whole: for a file passed over as unchanged whose bytes the
// plan needs after all; nothing when it has gone.
using Reread = std::function<std::optional<VdirFile>(const std::string& name)>;

// Plans one sync. `newUuid` gives the UID of each new file.
SyncPlan planSync(const SyncState& last, const std::vector<CardRecord>& cards,
                  const std::vector<VdirFile>& files, const SyncOptions& options,
                  const std::function<std::string()>& newUuid, const Reread& reread = {});

}  // namespace tf
