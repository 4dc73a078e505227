/*
 * Turns the options of one sync into a SyncRequest and hands it to runSyncOnce, whose result
 * becomes the exit status. The options are checked before that call, and the first bad one ends
 * the command with a usage error, so no sync starts on a refused option. DIR and TASKDIR are
 * resolved against io.directory, which is also where the cards are.
 */
#include "commands/sync_command.h"

#include <unistd.h>

#include <iostream>

#include "commands/wait_option.h"
#include "sync/sync_run.h"

namespace tf {

namespace {

// The minutes after midnight "HH:MM" names (00:00 to 23:59); nothing for anything else.
std::optional<int> minutesOf(const std::string& text) {
  const auto digit = [&](std::size_t k) { return text[k] >= '0' && text[k] <= '9'; };
  // The length is tested first because digit() indexes up to 4 and would read past the end of a
  // shorter text.
  if (text.size() != 5 || text[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
    return std::nullopt;
  const int hours = (text[0] - '0') * 10 + (text[1] - '0');
  const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
  if (hours > 23 || minutes > 59) return std::nullopt;
  // "07:30" gives 7 * 60 + 30 = 450.
  return hours * 60 + minutes;
}

}  // namespace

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
  // An empty DIR would join to io.directory itself, the folder of the cards. front() relies on the
  // caller having supplied an operand.
  if (operands.front().empty()) return reportUsageError(io, "sync", "DIR is empty");
  if (options.tasks && options.tasks->empty()) return reportUsageError(io, "sync", "TASKDIR is empty");
  if (options.remind && !options.tasks) return reportUsageError(io, "sync", "--remind goes with --tasks");
  if (options.remind) {
    request.remind = minutesOf(*options.remind);
    // 00:00 is the value 0, so the test is whether the optional is set, not whether the number is
    // nonzero.
    if (!request.remind)
      return reportUsageError(io, "sync",
                              "--remind takes HH:MM (00:00 to 23:59), not '" + *options.remind + "'");
  }
  if (options.tasks) request.tasks = io.directory / *options.tasks;
  // The paths are normalised as text, without looking at the disk, so "./a" and "a" count as one
  // folder.
  if (request.tasks && std::filesystem::path(*request.tasks).lexically_normal() ==
                           std::filesystem::path(io.directory / operands.front()).lexically_normal())
    return reportUsageError(io, "sync", "TASKDIR and DIR are one folder");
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
