#include "sync/sync_run.h"

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <unordered_map>

#include "cards/card_edit.h"
#include "cards/card_file.h"
#include "interchange/card_texts.h"
#include "interchange/card_vcard.h"
#include "interchange/vcard_document.h"
#include "interchange/vtodo.h"
#include "os/file_input.h"
#include "sync/name_index.h"
#include "sync/task_plan.h"
#include "sync/task_state.h"

namespace tf {

namespace {

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The texts of the last state's cards, read from its file (kept open) when the sync needs one: a
// window of the file at a time, since they are mostly asked for in order.
class StateFileTexts final : public LastTexts {
 public:
  StateFileTexts(std::optional<FileInput> input, std::filesystem::path path)
      : input_(std::move(input)), path_(std::move(path)) {}

  CardText text(std::uint64_t at) const override {
    const std::uint64_t offset = placeOffset(at);
    const std::size_t length = placeLength(at);
    if (!input_ || length > kWindow)
      throw FileError("changed while the sync ran", path_.string() + ": reading");
    if (offset < start_ || offset + length > start_ + window_.size()) {
      window_.resize(kWindow);
      window_.resize(input_->readAt(window_.data(), kWindow, offset));
      start_ = offset;
    }
    const std::optional<CardText> text =
        offset + length <= start_ + window_.size()
            ? stateCardText(std::string_view(window_).substr(offset - start_, length))
            : std::nullopt;
    if (!text) throw FileError("changed while the sync ran", path_.string() + ": reading");
    return *text;
  }

 private:
  static constexpr std::size_t kWindow = std::size_t{1} << 18;
  mutable std::optional<FileInput> input_;
  std::filesystem::path path_;
  mutable std::string window_;
  mutable std::uint64_t start_ = 0;
};

// The last sync's state, read a piece at a time; an empty one when the folder has none. A state
// that cannot be used stops the sync. `texts` then reads its cards' texts.
std::optional<SyncState> readState(const SystemCalls& calls, const std::filesystem::path& folder, bool& there,
                                   std::unique_ptr<LastTexts>& texts, std::ostream& err) {
  std::optional<FileInput> input = openVdirEntry(calls, folder, kStateFileName);
  there = input.has_value();
  if (!input) {
    texts = std::make_unique<HeldTexts>();
    return SyncState{};
  }
  StateReader reader;
  struct stat status {};
  if (retryInterrupted([&] { return calls.stat((folder / kStateFileName).c_str(), &status); }) == 0)
    reader.expect(static_cast<std::uint64_t>(status.st_size));
  std::string piece(std::size_t{1} << 16, '\0');
  while (const std::size_t got = input->read(piece.data(), piece.size())) reader.feed({piece.data(), got});
  std::string error;
  std::optional<SyncState> state = reader.finish(error);
  if (!state)
    err << "telefiler sync: " << (folder / kStateFileName).string() << ": " << error
        << "; nothing written (see 'telefiler sync --help')\n";
  texts = std::make_unique<StateFileTexts>(std::move(input), folder / kStateFileName);
  return state;
}

// The cards of tfc1, each read once for its hash and again whenever the plan needs its text.
class StoredCards final : public CardSource {
 public:
  explicit StoredCards(CardStore& store) : store_(store) {
    hashes_.reserve(static_cast<std::size_t>(store.cardCount));
    for (std::int32_t n = 1; n <= store.cardCount; ++n) {
      ReadCard(store, n);
      hashes_.push_back(cardHash(store.cardBuffer.text));
    }
  }
  std::size_t size() const override { return hashes_.size(); }
  std::uint64_t hash(std::size_t k) const override { return hashes_[k]; }
  CardRecord card(std::size_t k) const override {
    ReadCard(store_, static_cast<std::int32_t>(k + 1));
    return store_.cardBuffer;
  }

 private:
  CardStore& store_;
  std::vector<std::uint64_t> hashes_;
};

// The to-dos' last state; an empty one when TASKDIR has none. A state that cannot be used stops
// the sync.
std::optional<TaskState> readTaskState(const SystemCalls& calls, const std::filesystem::path& folder,
                                       bool& there, std::ostream& err) {
  std::optional<FileInput> input = openVdirEntry(calls, folder, kTaskStateFileName);
  there = input.has_value();
  if (!input) return TaskState{};
  TaskStateReader reader;
  std::string piece(std::size_t{1} << 16, '\0');
  // Its lines counted first, so that its links are held in room made once for them all.
  std::size_t lines = 0;
  for (std::uint64_t at = 0; const std::size_t got = input->readAt(piece.data(), piece.size(), at); at += got)
    lines += static_cast<std::size_t>(std::count(piece.data(), piece.data() + got, '\n'));
  reader.expect(lines);
  while (const std::size_t got = input->read(piece.data(), piece.size())) reader.feed({piece.data(), got});
  std::string error;
  std::optional<TaskState> state = reader.finish(error);
  if (!state)
    err << "telefiler sync: " << (folder / kTaskStateFileName).string() << ": " << error
        << "; nothing written (see 'telefiler sync --help')\n";
  return state;
}

// The cards as the contacts' plan leaves them, each with its contact's UID from the plan's state
// (one link per card, in card order), each made from tfc1 or the plan when it is asked for.
class CardsAfter final : public TaskCards {
 public:
  // `reread` reads a file of DIR again, for the cards added from the folder.
  CardsAfter(const SyncPlan& plan, const CardSource& cards, Reread reread)
      : plan_(plan), cards_(cards), reread_(std::move(reread)) {
    for (std::size_t a = 0; a < plan.alterations.size(); ++a) altered_[plan.alterations[a].number] = a;
    std::vector<bool> removed(cards.size() + 1, false);
    for (const CardRemoval& r : plan.cardRemovals) removed[static_cast<std::size_t>(r.number)] = true;
    numbers_.reserve(cards.size() + plan.additions.size());
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(cards.size()); ++n)
      if (!removed[static_cast<std::size_t>(n)]) numbers_.push_back(n);
    kept_ = numbers_.size();
    numbers_.resize(kept_ + plan.additions.size(), 0);
  }

  // Whether they line up with the plan's state.
  bool lineUp() const { return numbers_.size() == plan_.state.cards.size(); }

  std::size_t size() const override { return numbers_.size(); }
  Spelled uid(std::size_t k) const override { return plan_.state.cards[k].uid.spelled(); }
  TaskCard card(std::size_t k) const override {
    return {std::string(uid(k)), record(k), numbers_[k], static_cast<std::int32_t>(k + 1)};
  }

  CardRecord record(std::size_t k) const override {
    // A file changed since it was read adds no card (the run finds it so), nor any to-do.
    if (k >= kept_) return addedCard(plan_, k - kept_, reread_).value_or(blankCard());
    const auto found = altered_.find(numbers_[k]);
    // An alteration whose file changed meanwhile is left for the next sync (the run finds it so).
    const std::optional<CardRecord> altered =
        found == altered_.end() ? std::nullopt
                                : alteredCard(plan_, plan_.alterations[found->second], reread_);
    return altered ? *altered : cards_.card(static_cast<std::size_t>(numbers_[k] - 1));
  }

  // The place of the card numbered `number` before the sync; nothing when it is deleted.
  std::optional<std::size_t> placeOf(std::int32_t number) const {
    const auto end = numbers_.begin() + static_cast<std::ptrdiff_t>(kept_);
    const auto found = std::lower_bound(numbers_.begin(), end, number);
    if (found == end || *found != number) return std::nullopt;
    return static_cast<std::size_t>(found - numbers_.begin());
  }

 private:
  const SyncPlan& plan_;
  const CardSource& cards_;
  Reread reread_;
  // The alterations the contacts' plan makes, by number: its place among the plan's alterations,
  // which stay where they are as the to-dos' changes join them (those change only dates, never
  // the texts a to-do takes from its card).
  std::unordered_map<std::int32_t, std::size_t> altered_;
  std::vector<std::int32_t> numbers_;  // before the sync, in order; 0 for the added, after them
  std::size_t kept_ = 0;               // the cards of tfc1 that stay
};

// A guard of the to-dos stops the contacts' side too: nothing written anywhere, the last state kept.
void holdContacts(SyncPlan& plan) {
  plan.writes.clear();
  plan.fileRemovals.clear();
  plan.alterations.clear();
  plan.cardRemovals.clear();
  plan.additions.clear();
  plan.links.clear();
  plan.state = {};
  plan.guardHeld = true;
}

// The cards' changes the to-dos bring joined to the contacts' alterations, so that each card is
// written once with both.
void mergeTaskChanges(SyncPlan& plan, const TaskPlan& tasks, const CardSource& cards, const Reread& reread,
                      const std::filesystem::path& folder) {
  std::unordered_map<std::int32_t, std::size_t> alterationOf;
  if (!tasks.cardChanges.empty())
    for (std::size_t a = 0; a < plan.alterations.size(); ++a) alterationOf[plan.alterations[a].number] = a;
  for (const TaskCardChange& change : tasks.cardChanges) {
    const auto [found, made] = alterationOf.emplace(change.number, plan.alterations.size());
    if (made) {
      CardAlteration alteration{change.number, static_cast<std::int32_t>(plan.alteredCards.size()), {}, true};
      plan.alteredCards.push_back(cards.card(static_cast<std::size_t>(change.number - 1)));
      plan.alterations.push_back(std::move(alteration));
    }
    CardAlteration& alteration = plan.alterations[found->second];
    if (alteration.held < 0) {  // a card altered from its file, and by its to-do: held from now on
      const std::optional<CardRecord> card = alteredCard(plan, alteration, reread);
      const std::string name = plan.state.cards.at(alteration.stateCard).file.str();
      if (!card) throw FileError("changed while the sync ran", (folder / name).string() + ": reading");
      alteration.held = static_cast<std::int32_t>(plan.alteredCards.size());
      plan.alteredCards.push_back(*card);
    }
    applyTaskChange(plan.alteredCards[static_cast<std::size_t>(alteration.held)], change);
  }
  plan.problems.insert(plan.problems.end(), tasks.problems.begin(), tasks.problems.end());
  plan.conflicts += tasks.conflicts;
  plan.refusals += tasks.refusals;
}

// The contacts' files of the cards the to-dos change, rewritten in the same sync so that DIR follows
// the card file at once; a card whose link does not hold its text (a conflict left) waits, and so
// does one whose file cannot follow now: its link keeps the card's text before the to-dos' change.
void followInContactFiles(SyncPlan& plan, const CardsAfter& after, const TaskPlan& tasks,
                          const LastTexts& lastTexts, const Reread& reread) {
  if (tasks.cardChanges.empty()) return;
  std::unordered_map<std::size_t, std::size_t> writeOf;
  for (std::size_t w = 0; w < plan.writes.size(); ++w) writeOf[plan.writes[w].stateCard] = w;
  for (const TaskCardChange& change : tasks.cardChanges) {
    const std::size_t k = after.placeOf(change.number).value();
    const CardRecord card = after.record(k);
    SyncLink& link = plan.state.cards[k];
    const auto w = writeOf.find(k);
    if ((w != writeOf.end() ? plan.writes[w->second].cardHash : link.cardHash) != cardHash(card.text))
      continue;
    CardRecord to = card;
    applyTaskChange(to, change);
    if (w != writeOf.end()) {  // the file is written anyway: from the card with the to-dos' change
      FileWrite& write = plan.writes[w->second];
      plan.cards.push_back(to);
      write.to = static_cast<std::int32_t>(plan.cards.size() - 1);
      write.cardHash = cardHash(to.text);
      write.text = {CardRef::From::card, k + 1};
      continue;
    }
    CardRecord from = blankCard();
    from.text = link.text.from == CardRef::From::last   ? lastTexts.text(link.text.at)
                : link.text.from == CardRef::From::held ? plan.heldTexts.at(link.text.at)
                                                        : card.text;
    // The card in tfc1 changes; until its file follows, the link keeps the text the file holds.
    if (link.text.from == CardRef::From::card) {
      plan.heldTexts.push_back(from.text);
      link.text = {CardRef::From::held, plan.heldTexts.size() - 1};
    }
    // The file as it is now (the sync let its bytes go, or did not read it).
    const std::optional<VdirFile> again = reread(link.file);
    const VdirFile* file = again ? &*again : nullptr;
    if (!file || file->problem != VdirProblem::none) continue;
    if (rewrittenVcard(file->content, from, to) == file->content)
      continue;  // the file holds the change already
    std::string name = exportedText(to, Field::company);
    if (name.empty()) name = exportedText(to, Field::contact);
    FileWrite write;
    plan.writeLines.push_back(link.file + " rewritten from card " + std::to_string(k + 1) + " (" + name +
                              ")");
    write.line = static_cast<std::int32_t>(plan.writeLines.size() - 1);
    write.replaces = true;
    write.linked = true;
    plan.readStamps.push_back(file->stamp);
    write.read = static_cast<std::int32_t>(plan.readStamps.size() - 1);
    plan.cards.push_back(to);
    write.to = static_cast<std::int32_t>(plan.cards.size() - 1);
    write.stateCard = static_cast<std::uint32_t>(k);
    write.from = link.text;
    write.cardHash = cardHash(to.text);
    write.text = {CardRef::From::card, k + 1};
    plan.writes.push_back(std::move(write));
  }
}

// The to-dos' changes, one line each; with --verbose the cards without a to-do and those set aside.
void printTaskChanges(const TaskPlan& tasks, const TaskCards& cards, bool verbose, std::ostream& out) {
  for (const TaskWrite& w : tasks.writes) out << taskWriteLine(tasks, w, cards) << '\n';
  for (const TaskRemoval& r : tasks.removals) out << r.change << '\n';
  for (const TaskCardChange& c : tasks.cardChanges) out << c.change << '\n';
  if (verbose)
    for (const std::string& line : tasks.quiet) out << line << '\n';
}

void printChanges(const SyncPlan& plan, const CardSource& cards, bool verbose, std::ostream& out) {
  for (const FileWrite& w : plan.writes)
    if (const std::string line = writeLine(plan, w, cards); !line.empty()) out << line << '\n';
  for (const FileRemoval& r : plan.fileRemovals) out << r.change << '\n';
  for (const CardAlteration& a : plan.alterations)
    if (!a.change.empty()) out << a.change << '\n';
  for (const CardRemoval& r : plan.cardRemovals) out << r.change << '\n';
  for (std::size_t k = 0; k < plan.additions.size(); ++k)
    if (const std::string line = additionLine(plan, k); !line.empty()) out << line << '\n';
  for (const std::string& link : plan.links) out << link << '\n';
  if (verbose)
    for (const std::string& file : plan.setAsideFiles) out << file << '\n';
}

// What the run met that the plan could not know: files changed while it ran, left for the next.
struct RunReport {
  std::size_t leftChanged = 0;
  std::size_t notAdded = 0;  // of the cards to be added from files: their files changed meanwhile
  std::size_t refusedNotPlain = 0;
  std::vector<std::string> lines;     // for --verbose
  std::vector<std::string> problems;  // one line each, on stderr
};

void printSummary(const SyncPlan& plan, const RunReport& report, const TaskPlan* tasks, bool dryRun,
                  std::ostream& out) {
  // The alterations the to-dos alone bring have no line of their own: they are counted as read back.
  const auto fromFiles =
      static_cast<std::size_t>(std::count_if(plan.alterations.begin(), plan.alterations.end(),
                                             [](const CardAlteration& a) { return !a.fromTasks; }));
  if (plan.guardHeld) {
    out << (dryRun ? "sync --dry-run: " : "sync: ") << "stopped by a guard, nothing written on either side\n";
    return;
  }
  out << (dryRun ? "sync --dry-run, nothing written: " : "sync: ")
      << plural(plan.writes.size(), "card written to the folder", "cards written to the folder") << ", "
      << plural(fromFiles + plan.additions.size() - report.notAdded, "file read into cards",
                "files read into cards")
      << ", " << plural(plan.fileRemovals.size(), "file removed", "files removed") << ", "
      << plural(plan.cardRemovals.size(), "card removed", "cards removed") << ", "
      << plural(plan.conflicts, "conflict", "conflicts") << ", " << plan.refusals + report.refusedNotPlain
      << " refused";
  if (report.leftChanged > 0)
    out << "; " << plural(report.leftChanged, "file", "files")
        << " changed while the sync ran, left for the next";
  if (plan.setAside > 0)
    out << "; "
        << (plan.setAside == 1
                ? "1 contact set aside: it does not fit a card"
                : std::to_string(plan.setAside) + " contacts set aside: they do not fit a card");
  if (plan.groups > 0) out << "; " << plural(plan.groups, "group", "groups") << " passed over: not contacts";
  if (tasks) {
    out << "; to-dos: " << tasks->made << " made, " << tasks->completed << " completed, " << tasks->changed
        << " changed, " << tasks->readBack << " read back, " << tasks->removed << " removed";
    if (tasks->noDay > 0)
      out << "; " << plural(tasks->noDay, "phone-back", "phone-backs") << " no day of the calendar: no to-do";
    if (tasks->setAside > 0)
      out << "; " << plural(tasks->setAside, "to-do", "to-dos") << " set aside: a due no card can hold";
  }
  out << '\n';
}

// The figures of each linked file as the last sync left it: a file that still has them is not read.
// (Each file is found by its name among the links of the cards, then of the files kept.)
SyncLink& linkAt(SyncState& last, std::size_t k) {
  return k < last.cards.size() ? last.cards[k] : last.kept[k - last.cards.size()];
}

auto knownFigures(SyncState& last) {
  const auto nameOf = [&last](std::size_t k) { return linkAt(last, k).file.spelled(); };
  return NameIndex<decltype(nameOf)>(last.cards.size() + last.kept.size(), nameOf);
}

// The figures of a file this sync wrote, for the next sync to pass over it unread: only while the
// name still leads to the very file written (its inode, size and time of modification), whose
// time of change the rename moved; otherwise none, and the next sync reads it.
FileStamp confirmedFigures(const SystemCalls& calls, const std::filesystem::path& folder,
                           const std::string& name, const FileStamp& made) {
  const std::optional<FileStamp> now = vdirEntryFigures(calls, folder, name);
  if (!now || now->inode != made.inode || now->size != made.size ||
      now->modifiedSeconds != made.modifiedSeconds || now->modifiedNanoseconds != made.modifiedNanoseconds)
    return {};
  return *now;
}

// Up to this many files written in one sync are each synced to disk on their own; more are made
// durable together, by one sync of their file system.
constexpr std::size_t kFewWrites = 16;

// One line of progress on a terminal, rewritten in place: only once the sync has taken a second,
// at most ten times a second, and wiped at the end.
class Progress {
 public:
  explicit Progress(std::ostream* terminal) : terminal_(terminal), start_(milliseconds()) {}
  ~Progress() { clear(); }

  // Wipes the line, before anything else is printed.
  void clear() {
    if (shown_) *terminal_ << "\r\x1b[K" << std::flush;
    shown_ = false;
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Says how far one stage is: "reading the folder: 5000 files".
  void show(const char* stage, std::size_t done, std::size_t of = 0) {
    if (!terminal_) return;
    const std::int64_t now = milliseconds();
    if (now - start_ < 1000 || (shown_ && now - last_ < 100)) return;
    last_ = now;
    shown_ = true;
    *terminal_ << "\rsync: " << stage << ": " << done;
    if (of > 0) *terminal_ << " of " << of;
    *terminal_ << " files\x1b[K" << std::flush;
  }

 private:
  static std::int64_t milliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  std::ostream* terminal_;
  std::int64_t start_;
  std::int64_t last_ = 0;
  bool shown_ = false;
};

// The folder where what this sync removes or overwrites is kept, made when first needed.
class Keeper {
 public:
  Keeper(const SystemCalls& calls, const std::filesystem::path& folder,
         std::chrono::system_clock::time_point now)
      : calls_(calls), folder_(folder), now_(now) {}
  const std::filesystem::path* folder() {
    if (!kept_) kept_ = keptFolder(calls_, folder_, now_);
    return &*kept_;
  }
  // Makes what was kept durable: the kept files' entries and the dated folder's own.
  void sync() const {
    if (!kept_) return;
    syncVdir(calls_, *kept_);
    syncVdir(calls_, kept_->parent_path());
  }

 private:
  const SystemCalls& calls_;
  const std::filesystem::path& folder_;
  std::chrono::system_clock::time_point now_;
  std::optional<std::filesystem::path> kept_;
};

// Says what became of a file the sync did not write because it was not the one read.
void reportLeft(RunReport& report, const std::string& name, VdirOutcome outcome) {
  if (outcome == VdirOutcome::notPlain) {
    report.problems.push_back(name + " refused: not a plain file; left as it is");
    ++report.refusedNotPlain;
  } else {
    report.lines.push_back(name + " changed while the sync ran: left as it is for the next sync");
    ++report.leftChanged;
  }
}

// What became of one write: its outcome, and when done the new file's figures and hash.
struct Placed {
  VdirOutcome outcome = VdirOutcome::done;
  FileStamp figures{};
  std::uint64_t hash = 0;
};

// The bytes a write puts in place, made when it is written; nothing when the file it replaces is
// no longer the one read (or holds no vCard any more).
// `mode`: the permissions of the file it replaces, when the content was made from it just now.
using ContentOf = std::function<std::optional<std::string>(std::size_t write, VdirOutcome& why,
                                                           std::optional<mode_t>& mode)>;

bool replaces(const FileWrite& w) { return w.replaces; }
bool replaces(const TaskWrite& w) { return w.replaces; }

// Of a write that replaces a file, that file as the sync read it.
template <class Write>
using ReadOf = std::function<const FileStamp&(const Write&)>;

// What is to be drafted for one write: its bytes, or why there are none.
struct MadeContent {
  std::optional<std::string> content;
  VdirOutcome why = VdirOutcome::done;
  std::optional<mode_t> mode;
};

// The contents of a run of writes, in order. When there are many they are made on a thread of
// their own, a few ahead of their use: reading each file and rewriting it costs about as much as
// drafting it, and the two then go on side by side. Everything the contents are made from (the
// card file, the last state, the files they replace) is read on that thread alone while it runs.
class ContentsAhead {
 public:
  static constexpr std::size_t kThreadedFrom = 1024;  // writes; fewer are made as they are drafted

  ContentsAhead(const ContentOf& contentOf, std::size_t first, std::size_t end)
      : contentOf_(contentOf), next_(first), end_(end) {
    if (end - first >= kThreadedFrom) thread_ = std::thread([this] { makeAll(); });
  }
  ContentsAhead(const ContentsAhead&) = delete;
  ContentsAhead& operator=(const ContentsAhead&) = delete;
  ~ContentsAhead() {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // The next write's content; what making it threw is thrown here.
  MadeContent next() {
    if (!thread_.joinable()) return make(next_++);
    if (taken_.empty()) {  // the next run of them, taken at once: one hand-over a run, not one a write
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [this] { return !ready_.empty() || failure_; });
      if (ready_.empty()) std::rethrow_exception(failure_);
      taken_.swap(ready_);
      changed_.notify_all();
    }
    MadeContent made = std::move(taken_.front());
    taken_.pop_front();
    return made;
  }

 private:
  static constexpr std::size_t kRun = 32;     // contents handed over at a time
  static constexpr std::size_t kAhead = 256;  // made at most ahead of their use

  MadeContent make(std::size_t k) {
    MadeContent made;
    made.content = contentOf_(k, made.why, made.mode);
    return made;
  }

  void makeAll() {
    try {
      std::deque<MadeContent> run;
      for (std::size_t k = next_; k < end_; ++k) {
        run.push_back(make(k));
        if (run.size() < kRun && k + 1 < end_) continue;
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return ready_.size() < kAhead || stopping_; });
        if (stopping_) return;
        const bool wasEmpty = ready_.empty();
        for (MadeContent& made : run) ready_.push_back(std::move(made));
        run.clear();
        if (wasEmpty) changed_.notify_all();
      }
    } catch (...) {
      const std::lock_guard<std::mutex> guard(lock_);
      failure_ = std::current_exception();
      changed_.notify_all();
    }
  }

  const ContentOf& contentOf_;
  std::size_t next_;
  std::size_t end_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<MadeContent> ready_;
  std::deque<MadeContent> taken_;  // the drafting side's own, of the run it took
  std::exception_ptr failure_;
  bool stopping_ = false;
  std::thread thread_;
};

// Writes put in place at once at most: their drafts are held, so many are done in batches.
constexpr std::size_t kWriteBatch = std::size_t{1} << 14;

// As many writes as may be drafted before they are put in place: each draft of a new version
// holds its file open until then, so no more than the process may have open, less some for the
// rest; the limit raised first as far as it goes.
std::size_t writeBatch() {
  static const std::size_t batch = [] {
    struct rlimit open {};
    if (::getrlimit(RLIMIT_NOFILE, &open) != 0) return std::size_t{256};
    const rlim_t wanted = std::min<rlim_t>(open.rlim_max, kWriteBatch + 1024);
    if (open.rlim_cur < wanted) {
      open.rlim_cur = wanted;
      if (::setrlimit(RLIMIT_NOFILE, &open) != 0) ::getrlimit(RLIMIT_NOFILE, &open);
    }
    const rlim_t room = open.rlim_cur > 512 ? open.rlim_cur - 256 : open.rlim_cur / 2;
    return std::clamp<std::size_t>(static_cast<std::size_t>(room), 16, kWriteBatch);
  }();
  return batch;
}

// Puts every write of a folder in place: each new version written first, then made durable at
// once (a sync of each costs far more when there are many), then each put in place while the file
// it replaces is still the one read; a batch of many at a time. Tells `placed` each write's
// outcome and, when done, its figures.
// The drafts of one batch of writes, each with its content's hash; drafting stops at the first
// failure, which is thrown.
struct Batch {
  std::size_t first = 0;
  std::size_t end = 0;
  std::vector<VdirDraft> drafts;
  std::vector<Placed> placed;
};

template <class Write>
void draftBatch(const std::vector<Write>& writes, const std::function<std::string(const Write&)>& nameOf,
                const ReadOf<Write>& readOf, const ContentOf& contentOf, const SystemCalls& calls,
                const std::filesystem::path& folder, const std::filesystem::path* keepDir, bool each,
                Progress* progress, Batch& batch) {
  batch.drafts.reserve(batch.end - batch.first);
  batch.placed.assign(batch.end - batch.first, Placed{});
  ContentsAhead contents(contentOf, batch.first, batch.end);
  for (std::size_t k = batch.first; k < batch.end; ++k) {
    const Write& w = writes[k];
    if (progress) progress->show("writing to the folder", k, writes.size());
    const MadeContent made = contents.next();
    if (!made.content) {
      batch.drafts.emplace_back(calls);
      batch.drafts.back().early = made.why == VdirOutcome::done ? VdirOutcome::changed : made.why;
      continue;
    }
    batch.placed[k - batch.first].hash = contentHash(*made.content);
    batch.drafts.push_back(replaces(w) ? draftReplacement(calls, folder, nameOf(w), *made.content, readOf(w),
                                                          keepDir, each, made.mode)
                                       : draftNewFile(calls, folder, nameOf(w), *made.content, each));
  }
}

// Puts every write of a folder in place: each new version written first, then made durable at
// once (a sync of each costs far more when there are many), then each put in place while the file
// it replaces is still the one read; a batch of many at a time, the next batch drafted on a
// thread of its own while one is put in place. Tells `placed` each write's outcome and, when
// done, its figures.
template <class Write>
void putInPlace(const std::vector<Write>& writes, const std::function<std::string(const Write&)>& nameOf,
                const ReadOf<Write>& readOf, const ContentOf& contentOf, const SystemCalls& calls,
                const std::filesystem::path& folder, Keeper& keeper, Progress* progress,
                const std::function<void(std::size_t, const Placed&)>& placed) {
  if (writes.empty()) return;
  const bool each = writes.size() <= kFewWrites;
  // Two batches are drafted at once, each holding its files open.
  const std::size_t most = std::max<std::size_t>(writeBatch() / 2, 16);
  // Made now, before any thread starts, when a write replaces a file.
  const bool keeps = std::any_of(writes.begin(), writes.end(), [](const Write& w) { return replaces(w); });
  const std::filesystem::path* keepDir = keeps ? keeper.folder() : nullptr;
  Batch batch{0, std::min(writes.size(), most), {}, {}};
  draftBatch(writes, nameOf, readOf, contentOf, calls, folder, keepDir, each, progress, batch);
  while (true) {
    if (!each) makeDraftsDurable(calls, folder);
    Batch next{batch.end, std::min(writes.size(), batch.end + most), {}, {}};
    std::exception_ptr failure;
    std::thread drafter;
    if (next.first < next.end)
      drafter = std::thread([&] {
        try {
          draftBatch(writes, nameOf, readOf, contentOf, calls, folder, keepDir, each, nullptr, next);
        } catch (...) {
          failure = std::current_exception();
        }
      });
    const auto place = [&](std::size_t k) {
      const Write& w = writes[k];
      VdirDraft& draft = batch.drafts[k - batch.first];
      Placed& done = batch.placed[k - batch.first];
      done.outcome = replaces(w) ? placeReplacement(calls, folder, nameOf(w), draft, readOf(w), keepDir)
                                 : placeNewFile(calls, folder, nameOf(w), draft);
      if (done.outcome == VdirOutcome::done)
        done.figures = draft.placed ? draft.made : confirmedFigures(calls, folder, nameOf(w), draft.made);
    };
    try {
      // A large batch is put in place by two threads, each its half; what became of each write is
      // then told in order.
      const bool halves = batch.end - batch.first >= ContentsAhead::kThreadedFrom;
      const std::size_t middle = halves ? batch.first + (batch.end - batch.first) / 2 : batch.end;
      std::exception_ptr placing;
      std::thread second;
      if (halves)
        second = std::thread([&] {
          try {
            for (std::size_t k = middle; k < batch.end; ++k) place(k);
          } catch (...) {
            placing = std::current_exception();
          }
        });
      try {
        for (std::size_t k = batch.first; k < middle; ++k) {
          if (progress) progress->show("putting in place", k, writes.size());
          place(k);
        }
      } catch (...) {
        if (second.joinable()) second.join();
        throw;
      }
      if (second.joinable()) second.join();
      if (placing) std::rethrow_exception(placing);
      for (std::size_t k = batch.first; k < batch.end; ++k) placed(k, batch.placed[k - batch.first]);
    } catch (...) {
      if (drafter.joinable()) drafter.join();
      throw;
    }
    if (drafter.joinable()) drafter.join();
    if (failure) std::rethrow_exception(failure);
    if (next.first >= next.end) return;
    batch = std::move(next);
  }
}

// The links of a state less those marked dropped.
template <class Link>
void dropLinks(std::vector<Link>& links, const std::vector<bool>& dropped) {
  if (std::find(dropped.begin(), dropped.end(), true) == dropped.end()) return;
  std::vector<Link> kept;
  for (std::size_t k = 0; k < links.size(); ++k)
    if (!dropped[k]) kept.push_back(std::move(links[k]));
  links = std::move(kept);
}

// The bytes of a file as they are now, while it is still the one the sync read; nothing when it
// has gone or changed since, or is no plain file now (`why` says which: it is left for the next
// sync). A failure to read it is the FileError of reading.
std::optional<std::string> stillAsRead(const SystemCalls& calls, const std::filesystem::path& folder,
                                       const std::string& name, const FileStamp& read, VdirOutcome& why,
                                       std::optional<mode_t>& mode) {
  std::optional<VdirFile> now = readVdirEntry(calls, folder, name);
  why = VdirOutcome::changed;
  if (!now) return std::nullopt;
  if (now->problem == VdirProblem::notPlain) why = VdirOutcome::notPlain;
  if (now->problem == VdirProblem::unreadable)
    throw FileError(now->problemWords, (folder / name).string() + ": reading");
  if (now->problem != VdirProblem::none || !(now->stamp == read)) return std::nullopt;
  mode = now->mode;
  return std::move(now->content);
}

// The folder's side: each file written or removed only while it is still what the sync read. A
// file changed meanwhile is left as it now is, its link as it was, for the next sync to read.
void carryOutFiles(SyncPlan& plan, const CardSource& cards, const LastTexts& lastTexts, VcardVersion format,
                   const SystemCalls& calls, const std::filesystem::path& folder, Keeper& keeper,
                   RunReport& report, Progress& progress) {
  std::vector<bool> dropped(plan.state.cards.size(), false);
  const auto contentOf = [&](std::size_t k, VdirOutcome& why,
                             std::optional<mode_t>& mode) -> std::optional<std::string> {
    const FileWrite& w = plan.writes[k];
    if (!w.replaces) return writtenContent(w, plan, cards, lastTexts, format, {});
    const std::optional<std::string> current =
        stillAsRead(calls, folder, nameOf(plan, w), readOf(plan, w), why, mode);
    if (!current) return std::nullopt;
    return writtenContent(w, plan, cards, lastTexts, format, *current);
  };
  const auto name = [&](const FileWrite& w) { return nameOf(plan, w); };
  const auto read = [&](const FileWrite& w) -> const FileStamp& { return readOf(plan, w); };
  putInPlace<FileWrite>(plan.writes, name, read, contentOf, calls, folder, keeper, &progress,
                        [&](std::size_t k, const Placed& placed) {
                          const FileWrite& w = plan.writes[k];
                          if (placed.outcome == VdirOutcome::done)
                            return linkWritten(plan.state.cards[w.stateCard], w, placed.hash, placed.figures);
                          reportLeft(report, nameOf(plan, w), placed.outcome);
                          if (!w.linked) dropped[w.stateCard] = true;
                        });
  for (const FileRemoval& r : plan.fileRemovals) {
    const VdirOutcome outcome = removeVdirFile(calls, folder, r.name, r.read, keeper.folder());
    if (outcome == VdirOutcome::done) continue;
    reportLeft(report, r.name, outcome);
    plan.state.kept.push_back(r.link);
  }
  dropLinks(plan.state.cards, dropped);
  keeper.sync();
  if (!plan.writes.empty() || !plan.fileRemovals.empty()) syncVdir(calls, folder);
}

// TASKDIR's side, after DIR's and before the cards: each to-do written or removed only while it is
// still what the sync read; one changed meanwhile is left. A new one left has no link; when a
// rewrite is left, false: the to-dos' state then stays the last sync's, and the next sync finds
// both sides again (what this one wrote agrees with the cards it leaves).
bool carryOutTasks(TaskPlan& plan, const TaskCards& cards, const SystemCalls& calls,
                   const std::filesystem::path& folder, Keeper& keeper, RunReport& report) {
  std::vector<bool> dropped(plan.state.links.size(), false);
  bool whole = true;
  const auto contentOf = [&](std::size_t k, VdirOutcome& why,
                             std::optional<mode_t>& mode) -> std::optional<std::string> {
    // Each write's own link alone is read here: the links of writes already placed may change meanwhile.
    const TaskWrite& w = plan.writes[k];
    const TaskLink& link = plan.state.links[w.link];
    if (!w.replaces) return taskWriteContent(plan, w, link, cards);
    const std::optional<std::string> current =
        stillAsRead(calls, folder, link.file.str(), link.stamp, why, mode);
    if (!current) return std::nullopt;
    return taskWriteContent(plan, w, link, cards, *current);
  };
  const auto name = [&plan](const TaskWrite& w) { return taskWriteName(plan, w); };
  // A rewrite's link holds the figures of the file it replaces until it is written.
  const auto read = [&plan](const TaskWrite& w) -> const FileStamp& {
    return plan.state.links[w.link].stamp;
  };
  putInPlace<TaskWrite>(plan.writes, name, read, contentOf, calls, folder, keeper, nullptr,
                        [&](std::size_t k, const Placed& placed) {
                          const TaskWrite& w = plan.writes[k];
                          if (placed.outcome == VdirOutcome::done) {
                            plan.state.links[w.link].stamp = placed.figures;
                            plan.state.links[w.link].fileHash = placed.hash;
                            return;
                          }
                          reportLeft(report, taskWriteName(plan, w), placed.outcome);
                          if (w.replaces) {
                            whole = false;
                          } else {
                            dropped[w.link] = true;
                          }
                        });
  for (const TaskRemoval& r : plan.removals) {
    const VdirOutcome outcome = removeVdirFile(calls, folder, r.name, r.read, keeper.folder());
    if (outcome == VdirOutcome::done) continue;
    reportLeft(report, r.name, outcome);
    plan.state.links.push_back(r.link);
    dropped.push_back(false);
  }
  dropLinks(plan.state.links, dropped);
  keeper.sync();
  if (!plan.writes.empty() || !plan.removals.empty()) syncVdir(calls, folder);
  return whole;
}

// The linked to-dos by their names, for the figures each had as the last sync left it.
auto knownTaskFigures(const TaskState& last) {
  const auto nameOf = [&last](std::size_t k) { return last.links[k].file.spelled(); };
  return NameIndex<decltype(nameOf)>(last.links.size(), nameOf);
}

// The cards added from files, each read again from its file and all made durable at once. A file
// changed since the sync read it adds no card: it is left for the next sync, its link goes from
// the state, and the added cards' links after it are numbered down. One that cannot be read
// fails the sync, and adds none of them.
// Reads a file of DIR again for the card the sync writes from it: `why` tells how one no longer as
// read is left (changed, or no longer a plain file); one that cannot be read fails the sync.
Reread readingAgain(const SystemCalls& calls, const std::filesystem::path& folder, VdirOutcome& why) {
  return [&calls, folder, &why](const std::string& name) {
    std::optional<VdirFile> now = readVdirEntry(calls, folder, name);
    why = now && now->problem == VdirProblem::notPlain ? VdirOutcome::notPlain : VdirOutcome::changed;
    if (now && now->problem == VdirProblem::unreadable)
      throw FileError(now->problemWords, (folder / name).string() + ": reading");
    return now;
  };
}

void addCards(SyncPlan& plan, const SystemCalls& calls, const std::filesystem::path& folder, CardStore& store,
              RunReport& report) {
  std::vector<SyncLink>& links = plan.state.cards;
  const std::size_t first = links.size() - plan.additions.size();
  std::vector<bool> added(plan.additions.size(), false);
  VdirOutcome why = VdirOutcome::changed;
  const Reread readAgain = readingAgain(calls, folder, why);
  std::size_t k = 0;
  appendCards(store, [&]() -> std::optional<CardRecord> {
    for (; k < plan.additions.size(); ++k) {
      if (std::optional<CardRecord> card = addedCard(plan, k, readAgain)) {
        added[k++] = true;
        return card;
      }
      reportLeft(report, links[first + k].file, why);
      ++report.notAdded;
    }
    return std::nullopt;
  });
  if (report.notAdded == 0) return;
  std::size_t to = first;
  std::uint64_t dropped = 0;
  for (std::size_t j = 0; j < added.size(); ++j) {
    if (!added[j]) {
      ++dropped;
      continue;
    }
    links[first + j].text.at -= dropped;
    if (to != first + j) links[to] = std::move(links[first + j]);
    ++to;
  }
  links.resize(to);
}

// The card file's side, after the folder's: a file written before its card changes is found again
// by a second sync, which links it with the card it holds. Each card removed is kept as a vCard.
void carryOutCards(SyncPlan& plan, const CardSource& cards, const SyncOptions& options,
                   const SystemCalls& calls, const std::filesystem::path& folder, Keeper& keeper,
                   CardStore& store, RunReport& report) {
  for (const CardRemoval& r : plan.cardRemovals) {
    const CardRecord card = cards.card(static_cast<std::size_t>(r.number - 1));
    const std::string uid = r.link.uid.empty() ? newUuid(calls) : r.link.uid.str();
    keepVdirText(calls, *keeper.folder(), r.link.file, newCardVcard(card, options.format, uid));
  }
  keeper.sync();
  // Each card read again from its file as it is written; one whose file changed meanwhile is left
  // for the next sync, its link made to hold the card as it stays and to read the file again.
  VdirOutcome why = VdirOutcome::changed;
  const Reread reread = readingAgain(calls, folder, why);
  std::size_t next = 0;
  alterCards(store, [&]() -> std::optional<std::pair<std::int32_t, CardRecord>> {
    while (next < plan.alterations.size()) {
      const CardAlteration& a = plan.alterations[next++];
      if (std::optional<CardRecord> card = alteredCard(plan, a, reread)) return std::pair{a.number, *card};
      SyncLink& link = plan.state.cards.at(a.stateCard);
      reportLeft(report, link.file.str(), why);
      link.cardHash = cards.hash(static_cast<std::size_t>(a.number - 1));
      link.fileHash = 0;
      link.stamp = {};
    }
    return std::nullopt;
  });
  std::vector<std::int32_t> removed;
  for (const CardRemoval& r : plan.cardRemovals) removed.push_back(r.number);
  removeCards(store, removed);
  addCards(plan, calls, folder, store, report);
}

// Whether tfc1 is there: only "not there" is absence, any other failure to tell is an error.
bool cardFileThere(const SystemCalls& calls, const std::filesystem::path& directory) {
  const std::filesystem::path path = directory / kCardFileName;
  struct stat status {};
  if (retryInterrupted([&] { return calls.lstat(path.c_str(), &status); }) == 0) return true;
  if (errno != ENOENT) throwFileError(errno, path, "opening");
  return false;
}

// The to-dos' side of one sync: its last state, its files and its plan.
struct TaskSide {
  TaskState last;  // handed to the plan, which takes its strings
  std::uint64_t lastFigure = 0;
  bool stateThere = false;
  bool folderThere = false;
  std::vector<VdirFile> files;
  std::vector<LinkedRead> linkedReads;  // linked to-dos read again, held beside their links
  bool stateHolds = true;               // false: a rewrite was left, and the last state stays
  std::optional<CardsAfter> after;      // the cards it is planned from, and its writes made from
  TaskPlan plan;
};

// Reads TASKDIR and plans its side from the contacts' plan; a guard of either side holds both.
// False when the to-dos cannot follow the cards this time (reported).
bool planTaskSide(const SyncRequest& request, const LastTexts& lastTexts, const CardSource& cards,
                  std::chrono::system_clock::time_point now, SyncPlan& plan, TaskSide& side,
                  std::ostream& err) {
  const SystemCalls& calls = *request.calls;
  const std::filesystem::path& folder = *request.tasks;
  if (plan.guardHeld) {
    side.plan.state = side.last;
    return true;
  }
  // It outlives this function (the to-dos' writes are made from it), and so holds what it reads with.
  const CardsAfter& after =
      side.after.emplace(plan, cards, [system = &calls, contacts = request.folder](const std::string& name) {
        return readVdirEntry(*system, contacts, name);
      });
  if (!after.lineUp()) {
    err << "telefiler sync: the cards and DIR's state do not line up; the to-dos are left for the next "
           "sync\n";
    return false;
  }
  if (side.folderThere) {
    const auto known = knownTaskFigures(side.last);  // let go before the plan is made
    const KnownFigures lookUp = [&](std::string_view name) {
      const std::optional<std::size_t> found = known.find(name);
      if (!found || side.last.links[*found].stamp.inode == 0) return KnownFile{};
      TaskLink& link = side.last.links[*found];
      return KnownFile{&link.stamp, &link.unread, link.fileHash};
    };
    // A linked to-do read again is held beside its link; any other is digested and listed.
    const auto digest = [&](VdirFile& file) {
      const std::optional<std::size_t> l = known.find(file.name.spelled());
      if (!l) {
        digestTodoFile(file);
        return true;
      }
      side.linkedReads.push_back(readLinkedTodo(file, *l, side.last.links[*l]));
      return false;
    };
    side.files = readVdir(calls, folder, lookUp, {}, ".ics", nullptr, digest, side.last.links.empty());
  }
  TaskOptions options{request.options.prefer, request.options.forceDelete, request.remind};
  const std::int64_t second =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const TaskClock clock{second, localDayOf(second)};
  side.plan = planTasks(std::move(side.last), after, side.files, side.linkedReads, options, clock,
                        [&calls] { return newUuid(calls); });
  if (side.plan.guardHeld) {
    holdContacts(plan);
  } else {
    followInContactFiles(plan, after, side.plan, lastTexts,
                         [&](const std::string& name) { return readVdirEntry(calls, request.folder, name); });
  }
  mergeTaskChanges(
      plan, side.plan, cards,
      [&](const std::string& name) { return readVdirEntry(calls, request.folder, name); }, request.folder);
  return true;
}

// Writes the to-dos' files: temporaries of a killed sync kept first, then each write and removal.
void carryOutTaskSide(const SyncRequest& request, TaskSide& side, std::chrono::system_clock::time_point now,
                      RunReport& report) {
  const SystemCalls& calls = *request.calls;
  const std::filesystem::path& folder = *request.tasks;
  keepStaleTemporaries(calls, folder, now);
  Keeper keeper(calls, folder, now);
  side.stateHolds = carryOutTasks(side.plan, *side.after, calls, folder, keeper, report);
}

// Writes the to-dos' state, last of all and only when it changed, and prunes old kept copies.
void writeTaskState(const SyncRequest& request, const TaskSide& side,
                    std::chrono::system_clock::time_point now) {
  const SystemCalls& calls = *request.calls;
  if (side.stateHolds && (!side.stateThere || taskStateFingerprint(side.plan.state) != side.lastFigure)) {
    writeVdirState(
        calls, *request.tasks, kTaskStateFileName,
        [&](const std::function<void(std::string_view)>& put) { writeTaskStateText(side.plan.state, put); });
    syncVdir(calls, *request.tasks);
  }
  pruneKept(calls, *request.tasks, now);
}

// A link's card text for the state: from tfc1 as the sync left it, from the last state, or from the
// plan's own. A card of tfc1 that is not the text the plan meant (changed by something that did
// not take the lock) stops the state from being written: the next sync finds both sides again.
CardText textOf(const SyncLink& link, const SyncPlan& plan, const LastTexts& lastTexts, CardStore& store) {
  CardText text{};
  switch (link.text.from) {
    case CardRef::From::last:
      text = lastTexts.text(link.text.at);
      break;
    case CardRef::From::held:
      text = plan.heldTexts.at(link.text.at);
      break;
    case CardRef::From::card:
      ReadCard(store, static_cast<std::int32_t>(link.text.at));
      text = store.cardBuffer.text;
      break;
    case CardRef::From::none:
      break;
  }
  if (cardHash(text) != link.cardHash)
    throw FileError("changed while the sync ran", (store.directory / kCardFileName).string() + ": reading");
  return text;
}

}  // namespace

int runSyncOnce(const SyncRequest& request, std::ostream& out, std::ostream& err) {
  Progress progress(request.progress);  // from the start: a wait for the lock counts too
  const SystemCalls& calls = *request.calls;
  startVdirSync();
  // The sync's threads share one heap: one each would keep what the others' work freed there.
  ::mallopt(M_ARENA_MAX, 1);
  const std::filesystem::path& folder = request.folder;
  const bool folderThere = statVdir(calls, folder);
  bool stateThere = false;
  std::unique_ptr<LastTexts> lastTexts = std::make_unique<HeldTexts>();
  std::optional<SyncState> last =
      folderThere ? readState(calls, folder, stateThere, lastTexts, err) : SyncState{};
  if (!last) return 1;
  const std::uint64_t lastFigure = stateFingerprint(*last);
  TaskSide tasks;
  if (request.tasks) {
    tasks.folderThere = statVdir(calls, *request.tasks);
    std::optional<TaskState> lastTasks =
        tasks.folderThere ? readTaskState(calls, *request.tasks, tasks.stateThere, err) : TaskState{};
    if (!lastTasks) return 1;
    tasks.last = std::move(*lastTasks);
    tasks.lastFigure = taskStateFingerprint(tasks.last);
  }
  const bool cardsThere = cardFileThere(calls, request.cards);
  if (stateThere && !cardsThere) {
    err << "telefiler sync: no tfc1 in " << request.cards.string() << ", but " << folder.string()
        << " was synced with one; run in the directory that holds it (see 'telefiler sync --help')\n";
    return 1;
  }
  CardStore store;
  store.directory = request.cards;
  store.systemCalls = &calls;
  if (cardsThere || !request.dryRun) {
    store.lockWait = request.lockWait;
    OpenCardFile(store);
  }
  const StoredCards cards(store);
  const auto now = std::chrono::system_clock::now();
  if (!request.dryRun) makeVdir(calls, folder);
  if (!request.dryRun && request.tasks) makeVdir(calls, *request.tasks);
  std::vector<VdirFile> files;
  std::vector<std::string> temporaries;  // of an interrupted sync, found as the folder is read
  if (folderThere) {
    // A linked file found with the figures it was left with is marked on its link, not read.
    const auto known = knownFigures(*last);
    const KnownFigures lookUp = [&](std::string_view name) {
      const std::optional<std::size_t> found = known.find(name);
      if (!found) return KnownFile{};
      SyncLink& link = linkAt(*last, *found);
      // A link with no UID (a state of an older version) has its file read for it.
      if (link.uid.empty()) return link.stamp.inode != 0 ? KnownFile{&link.stamp, nullptr} : KnownFile{};
      return KnownFile{&link.stamp, &link.unread, link.fileHash};
    };
    files = readVdir(
        calls, folder, lookUp, [&](std::size_t n) { progress.show("reading the folder", n); }, ".vcf",
        &temporaries,
        [](VdirFile& file) {
          digestVdirFile(file);
          return true;
        },
        last->cards.empty() && last->kept.empty());
  }
  SyncOptions options = request.options;
  options.describe = request.dryRun || request.verbose;
  SyncPlan plan = planSync(
      std::move(*last), *lastTexts, cards, std::move(files), options, [&calls] { return newUuid(calls); },
      [&](const std::string& name) { return readVdirEntry(calls, folder, name); });
  const bool withTasks = request.tasks && planTaskSide(request, *lastTexts, cards, now, plan, tasks, err);
  progress.clear();
  for (const std::string& problem : plan.problems) err << "telefiler sync: " << problem << '\n';
  if (request.dryRun || request.verbose) {
    printChanges(plan, cards, request.verbose, out);
    if (withTasks) printTaskChanges(tasks.plan, *tasks.after, request.verbose, out);
  }
  RunReport report;
  if (!request.dryRun && !plan.guardHeld) {
    // A file size limit then fails the write, instead of the signal ending the sync half-way.
    ::signal(SIGXFSZ, SIG_IGN);
    keepStaleTemporaries(calls, folder, now, &temporaries);
    Keeper keeper(calls, folder, now);
    carryOutFiles(plan, cards, *lastTexts, request.options.format, calls, folder, keeper, report, progress);
    if (withTasks) carryOutTaskSide(request, tasks, now, report);
    carryOutCards(plan, cards, request.options, calls, folder, keeper, store, report);
    if (!stateThere || stateFingerprint(plan.state) != lastFigure) {
      writeVdirState(calls, folder, kStateFileName, [&](const std::function<void(std::string_view)>& put) {
        writeStateText(
            plan.state, [&](const SyncLink& link) { return textOf(link, plan, *lastTexts, store); }, put);
      });
      syncVdir(calls, folder);
    }
    pruneKept(calls, folder, now);
    if (withTasks) writeTaskState(request, tasks, now);
    progress.clear();
  }
  for (const std::string& problem : report.problems) err << "telefiler sync: " << problem << '\n';
  if (request.verbose)
    for (const std::string& line : report.lines) out << line << '\n';
  printSummary(plan, report, withTasks ? &tasks.plan : nullptr, request.dryRun, out);
  const bool leftForUser = plan.conflicts > 0 || plan.refusals > 0 || report.refusedNotPlain > 0;
  return leftForUser || plan.guardHeld || (request.tasks && !withTasks) ? 1 : 0;
}

}  // namespace tf
