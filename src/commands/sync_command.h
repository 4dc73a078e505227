// `telefiler sync DIR`: the cards kept in step, both ways, with a folder of vCards.
#pragma once

#include <optional>
#include <string>

#include "commands/arguments.h"

namespace tf {

// The options of `sync`.
struct SyncCommandOptions {
  std::optional<std::string> format;  // "vcard3" (the default) or "vcard", for new files
  std::optional<std::string> prefer;  // "cards" or "folder": the side that settles a conflict
  std::optional<std::string> tasks;   // TASKDIR: the phone-backs as to-dos there too
  std::optional<std::string> remind;  // "HH:MM": an alarm on each new or reopened to-do
  bool forceDelete = false;
  bool dryRun = false;
  bool verbose = false;
  std::optional<std::string> wait;  // SECONDS to wait for tfc1's lock; 10 when not given
};

// Keeps the cards of the directory and the folder DIR in step; exit status 0 when both sides are
// in step, 1 when conflicts or refusals are left, on a file error or when the screen or another
// command holds tfc1 for longer than --wait, 2 a usage error.
int RunSync(const SyncCommandOptions& options, const Operands& operands, CommandIo& io);

}  // namespace tf
