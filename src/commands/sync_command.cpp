#include "commands/sync_command.h"

#include <unistd.h>

#include <iostream>

#include "commands/wait_option.h"
#include "sync/sync_run.h"

namespace tf {

int RunSync(const SyncCommandOptions& options, const Operands& operands, CommandIo& io) {
  SyncRequest request;
  const std::string format = options.format.value_or("vcard3");
  if (format == "vcard") {
    request.options.format = VcardVersion::v4;
  } else if (format != "vcard3") {
    return reportUsageError(io, "sync", "unknown format '" + format + "' (vcard3, vcard)");
  }
  if (options.prefer == "cards") {
    request.options.prefer = Prefer::cards;
  } else if (options.prefer == "folder") {
    request.options.prefer = Prefer::folder;
  } else if (options.prefer) {
    return reportUsageError(io, "sync",
                            "unknown side '" + *options.prefer + "' for --prefer (cards, folder)");
  }
  const std::optional<std::chrono::milliseconds> lockWait = lockWaitOf(options.wait);
  if (!lockWait) return reportUsageError(io, "sync", badWaitProblem(*options.wait));
  if (operands.front().empty()) return reportUsageError(io, "sync", "DIR is empty");
  request.lockWait = *lockWait;
  request.options.forceDelete = options.forceDelete;
  request.dryRun = options.dryRun;
  request.verbose = options.verbose;
  request.cards = io.directory;
  request.folder = io.directory / operands.front();
  // Progress only where a person watches: the program's own standard error, on a terminal.
  if (&io.err == &std::cerr && ::isatty(STDERR_FILENO) == 1) request.progress = &io.err;
  return runSyncOnce(request, io.out, io.err);
}

}  // namespace tf
