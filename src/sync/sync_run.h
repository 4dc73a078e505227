// One sync carried out: the card file locked, both sides read, the plan made, and its changes
// made in an order that a second sync can always finish: files first, then the cards in place,
// the removals in one compaction and the new cards; the state last. A guard that holds stops it
// all before anything is written; what it removes or overwrites is kept in the folder's
// ".telefiler-kept". With TASKDIR, each card's phone-back is a to-do there too, in the same run:
// its folder read after DIR, its files written after DIR's and before the cards, its state last.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

#include "cards/card_lock.h"
#include "os/system_calls.h"
#include "sync/sync_plan.h"

namespace tf {

struct SyncRequest {
  std::filesystem::path cards;                 // the directory that holds tfc1
  std::filesystem::path folder;                // DIR
  std::optional<std::filesystem::path> tasks;  // TASKDIR, the to-dos' folder, when given
  std::optional<int> remind;                   // minutes after midnight of a new to-do's alarm
  SyncOptions options;
  bool dryRun = false;
  bool verbose = false;
  std::chrono::milliseconds lockWait = kCommandLockWait;  // for the screen or another command
  const SystemCalls* calls = &realSystemCalls();          // every call on a file of either side
  std::ostream* progress = nullptr;  // a terminal, for a line of progress when a sync takes a while
};

// Syncs and reports: the changes (with --verbose or --dry-run) and the summary on `out`, the
// conflicts, refusals and guards on `err`. Gives the exit status: 0 in step, 1 when something is
// left for the user. File errors are thrown as FileError.
int runSyncOnce(const SyncRequest& request, std::ostream& out, std::ostream& err);

}  // namespace tf
