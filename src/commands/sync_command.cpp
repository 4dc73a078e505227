#include "commands/sync_command.h"

#include "sync/sync_run.h"

namespace tf {

int RunSync(const Arguments& arguments, CommandIo& io) {
  SyncRequest request;
  const std::string format = arguments.value("format");
  if (format == "vcard") {
    request.options.format = VcardVersion::v4;
  } else if (!format.empty() && format != "vcard3") {
    return ReportUsageError(io, "sync", "unknown format '" + format + "' (vcard3, vcard)");
  }
  const std::string prefer = arguments.value("prefer");
  if (prefer == "cards") {
    request.options.prefer = Prefer::cards;
  } else if (prefer == "folder") {
    request.options.prefer = Prefer::folder;
  } else if (arguments.has("prefer")) {
    return ReportUsageError(io, "sync", "unknown side '" + prefer + "' for --prefer (cards, folder)");
  }
  if (arguments.operands.front().empty()) return ReportUsageError(io, "sync", "DIR is empty");
  request.options.forceDelete = arguments.has("force-delete");
  request.dryRun = arguments.has("dry-run");
  request.verbose = arguments.has("verbose");
  request.cards = io.directory;
  request.folder = io.directory / arguments.operands.front();
  return RunSyncOnce(request, io.out, io.err);
}

}  // namespace tf
