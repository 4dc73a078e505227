#include "sync/sync_run.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <ostream>

#include "cards/card_edit.h"
#include "cards/card_file.h"

namespace tf {

namespace {

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool pathExists(const std::filesystem::path& path) {
  struct stat status {};
  return retryInterrupted([&] { return realSystemCalls().lstat(path.c_str(), &status); }) == 0;
}

// The last sync's state; an empty one when the folder has none. A damaged state stops the sync.
std::optional<SyncState> readState(const std::filesystem::path& folder, std::optional<std::string>& text,
                                   std::ostream& err) {
  text = readVdirText(folder / kStateFileName);
  if (!text) return SyncState{};
  std::string error;
  std::optional<SyncState> state = parseState(*text, error);
  if (!state)
    err << "telefiler sync: " << (folder / kStateFileName).string() << ": " << error
        << "; move it away to sync as if for the first time (see 'telefiler sync --help')\n";
  return state;
}

std::vector<CardRecord> readAllCards(CardStore& store) {
  std::vector<CardRecord> cards;
  cards.reserve(static_cast<std::size_t>(store.cardCount));
  for (std::int32_t n = 1; n <= store.cardCount; ++n) {
    ReadCard(store, n);
    cards.push_back(store.cardBuffer);
  }
  return cards;
}

void printChanges(const SyncPlan& plan, std::ostream& out) {
  for (const FileWrite& w : plan.writes) out << w.change << '\n';
  for (const FileRemoval& r : plan.fileRemovals) out << r.change << '\n';
  for (const CardAlteration& a : plan.alterations) out << a.change << '\n';
  for (const CardRemoval& r : plan.cardRemovals) out << r.change << '\n';
  for (const CardAddition& a : plan.additions) out << a.change << '\n';
  for (const std::string& link : plan.links) out << link << '\n';
}

void printSummary(const SyncPlan& plan, bool dryRun, std::ostream& out) {
  out << (dryRun ? "sync --dry-run, nothing written: " : "sync: ")
      << plural(plan.writes.size(), "card written to the folder", "cards written to the folder") << ", "
      << plural(plan.alterations.size() + plan.additions.size(), "file read into cards",
                "files read into cards")
      << ", " << plural(plan.fileRemovals.size(), "file removed", "files removed") << ", "
      << plural(plan.cardRemovals.size(), "card removed", "cards removed") << ", "
      << plural(plan.conflicts, "conflict", "conflicts") << ", " << plan.refusals << " refused\n";
}

// The folder's side first: a file written before its card changes is found again by a second
// sync, which links it with the card it holds.
void carryOut(const SyncPlan& plan, const std::filesystem::path& folder, CardStore& store) {
  for (const FileWrite& w : plan.writes) writeVdirFile(folder, w.name, w.content);
  for (const FileRemoval& r : plan.fileRemovals) removeVdirFile(folder, r.name);
  if (!plan.writes.empty() || !plan.fileRemovals.empty()) syncVdir(folder);
  for (const CardAlteration& a : plan.alterations) alterCard(store, a.number, a.card);
  std::vector<std::int32_t> removed;
  for (const CardRemoval& r : plan.cardRemovals) removed.push_back(r.number);
  removeCards(store, removed);
  for (const CardAddition& a : plan.additions) appendCard(store, a.card);
}

}  // namespace

int runSyncOnce(const SyncRequest& request, std::ostream& out, std::ostream& err) {
  const std::filesystem::path& folder = request.folder;
  const bool folderThere = pathExists(folder);
  std::optional<std::string> stateText;
  const std::optional<SyncState> last = folderThere ? readState(folder, stateText, err) : SyncState{};
  if (!last) return 1;
  const bool cardFileThere = pathExists(request.cards / kCardFileName);
  if (stateText && !cardFileThere) {
    err << "telefiler sync: no tfc1 in " << request.cards.string() << ", but " << folder.string()
        << " was synced with one; run in the directory that holds it (see 'telefiler sync --help')\n";
    return 1;
  }
  CardStore store;
  store.directory = request.cards;
  std::vector<CardRecord> cards;
  if (cardFileThere || !request.dryRun) {
    store.lockWait = request.lockWait;
    OpenCardFile(store);
    cards = readAllCards(store);
  }
  if (!request.dryRun) {
    makeVdir(folder);
    removeStaleTemporaries(folder);
  }
  const std::vector<VdirFile> files = folderThere ? readVdir(folder) : std::vector<VdirFile>{};
  const SyncPlan plan = planSync(*last, cards, files, request.options, newUuid);
  for (const std::string& problem : plan.problems) err << "telefiler sync: " << problem << '\n';
  if (request.dryRun || request.verbose) printChanges(plan, out);
  if (!request.dryRun) {
    // A file size limit then fails the write, instead of the signal ending the sync half-way.
    ::signal(SIGXFSZ, SIG_IGN);
    carryOut(plan, folder, store);
    const std::string newState = tf::stateText(plan.state);
    if (!stateText || *stateText != newState) {
      writeVdirFile(folder, kStateFileName, newState);
      syncVdir(folder);
    }
  }
  printSummary(plan, request.dryRun, out);
  return plan.conflicts > 0 || plan.refusals > 0 || plan.guardHeld ? 1 : 0;
}

}  // namespace tf
