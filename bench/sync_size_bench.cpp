// `telefiler sync DIR` at 1,000 to 100,000 cards with every field filled, each sync timed as a
// process beside the tool a user would compare it with, in the same round: the first sync against
// copying a folder of as many files and syncing it; a sync with nothing changed, and one with a
// card altered and a file edited, against a `stat` of every file; a bulk edit (every card's notes
// altered, one card deleted) against the first sync. Then the syncs held to the memory goal alone,
// each beside the nearest of those anchors: the state lost (every file found again by its card),
// the card file gone (every file read into a new one), and with --tasks, every tenth card a
// phone-back, a first sync into an empty folder and task list and one with nothing changed; the
// same two with a phone-back on every card, a to-do each, then every to-do fetched again changed
// from the server, and the bulk edit (every to-do's description rewritten).
// Prints each row with its goal, the peak memory of every sync, and whether the bulk edit left
// exactly one file per card.
//
// Usage: sync_size_bench [--sizes N,N,...] [TELEFILER [ROUNDS]]
//   --sizes    the numbers of cards, one run of every row each (1000,10000,40000,100000 unless told)
//   TELEFILER  the release binary to measure; else $TELEFILER_BINARY; else the telefiler next to
//              this program (the build directory has both)
//   ROUNDS     how many times each sync and its anchor run (3 unless told)
//
// The files go under $TELEFILER_BENCH_DIR or /var/tmp and are removed at the end. Every round
// starts from the same card file and an empty folder, so each sync meets the folder and state the
// sync before it left. No figure is asserted: the tables say whether each goal is met, and the exit
// status only reports whether the measuring itself worked (every command ended as it should).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_cards.h"
#include "cards/card_file.h"
#include "cards/record_file.h"
#include "child_run.h"
#include "full_card.h"

namespace tf::sync_size_bench {
namespace {

namespace fs = std::filesystem;
using bench::ChildRun;
using bench::Command;
using bench::FirstLine;
using bench::Measure;
using bench::Median;
using bench::Series;
using bench::Spread;

constexpr int kDefaultRounds = 3;
constexpr std::int32_t kDefaultSizes[] = {1'000, 10'000, 40'000, 100'000};
// The card the bulk edit deletes, as the case that once doubled every contact deleted card 10.
constexpr std::int32_t kDeletedCard = 10;
// The card altered on the card side and the card whose file is edited on the folder side.
constexpr std::int32_t kCardAltered = 3;
constexpr std::int32_t kFileEdited = 7;
constexpr const char* kFolder = "contacts";
constexpr const char* kTasks = "tasks";
constexpr const char* kStateName = ".telefiler-sync";
constexpr long kMemoryGoalMB = 64;
// Of the cards the to-dos' rows sync, one in this many has a phone-back (the rest are cleared).
constexpr std::int32_t kPhoneBackEvery = 10;

// The notes the bulk edit gives card n (its number before the deletion): short ASCII, so its NOTE
// line is neither escaped nor folded, and different on every card.
std::string BulkNotes(std::int32_t n) { return "Bulk edit of the notes of card " + std::to_string(n); }

// Writes the card file of the bulk edit: cards 1 to count with their notes altered, card
// kDeletedCard left out (the last card when there are fewer), the rest numbered on from 1.
void WriteBulkEdit(const fs::path& path, std::int32_t count) {
  const std::int32_t deleted = std::min(kDeletedCard, count);
  RecordFile file = RecordFile::createFresh(path);
  std::int32_t sequence = 0;
  for (std::int32_t n = 1; n <= count; ++n) {
    if (n == deleted) continue;
    CardRecord card = bench::FullCard(n);
    card.sequence = ++sequence;
    bench::Fill(card, Field::notes, BulkNotes(n));
    file.writeNext(card);
  }
  file.sync();
}

// Writes the card file of the to-dos' rows: cards 1 to count, the phone-back of each but every
// `every`-th cleared.
void WriteTaskCards(const fs::path& path, std::int32_t count, std::int32_t every) {
  RecordFile file = RecordFile::createFresh(path);
  for (std::int32_t n = 1; n <= count; ++n) {
    CardRecord card = bench::FullCard(n);
    if (n % every != 0)
      for (const Field f : {Field::phoneBackDay, Field::phoneBackMonth, Field::phoneBackYear})
        bench::Fill(card, f, "");
    file.writeNext(card);
  }
  file.sync();
}

// Rewrites card n's record in place with other notes, as the card screen saves an altered card.
void AlterCardInPlace(const fs::path& cards, std::int32_t n, int round) {
  CardRecord card = bench::FullCard(n);
  bench::Fill(card, Field::notes, "Altered on the card, round " + std::to_string(round));
  const auto bytes = encodeCard(card);
  const int fd = ::open(cards.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + cards.string());
  const ssize_t wrote = ::pwrite(fd, bytes.data(), bytes.size(), RecordFile::offsetOf(n));
  ::close(fd);
  if (wrote != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("cannot rewrite a card");
}

// The whole text of a file.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The vCard files of the folder: its plain files, its dot files (state, kept folder) left out.
std::vector<fs::path> VcardFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The values of the lines of a vCard that start with `name` and a colon, their line ends cut.
std::vector<std::string> LineValues(const std::string& text, const std::string& name) {
  std::vector<std::string> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, name.size() + 1, name + ":") == 0) values.push_back(line.substr(name.size() + 1));
  }
  return values;
}

// The file of card n as the first sync wrote it: the one whose ORG ends in the card's number.
fs::path FileOfCard(const fs::path& folder, std::int32_t n) {
  const std::string ending = " " + std::to_string(n);
  for (const fs::path& file : VcardFiles(folder))
    for (const std::string& org : LineValues(ReadText(file), "ORG"))
      if (org.size() > ending.size() && org.compare(org.size() - ending.size(), ending.size(), ending) == 0)
        return file;
  throw std::runtime_error("no file holds card " + std::to_string(n));
}

// Edits a file as vdirsyncer writes one: the new text into a temporary file beside it, then renamed
// over it. The NOTE line takes a new text.
void EditFileAsVdirsyncer(const fs::path& file, int round) {
  std::string text = ReadText(file);
  const std::size_t note = text.find("\r\nNOTE:");
  if (note == std::string::npos) throw std::runtime_error("no NOTE in " + file.string());
  const std::size_t end = text.find("\r\n", note + 2);
  text.replace(note + 2, end - note - 2, "NOTE:Edited on the phone\\, round " + std::to_string(round));
  const fs::path temporary = file.parent_path() / (".tmp-" + file.filename().string());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
  }
  fs::rename(temporary, file);
}

// Every vCard of the folder edited on the phone, as vdirsyncer brings each one.
void EditEveryFile(const fs::path& folder, int round) {
  for (const fs::path& file : VcardFiles(folder)) EditFileAsVdirsyncer(file, round);
}

// Every to-do of the task list as a server gives it back after a move: each file written anew
// (through a temporary, as vdirsyncer writes), another PRODID in it.
void FetchEveryTodoAgain(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".ics") continue;
    std::string text = ReadText(entry.path());
    const std::size_t prodid = text.find("\r\nPRODID:");
    if (prodid == std::string::npos) throw std::runtime_error("no PRODID in " + entry.path().string());
    const std::size_t end = text.find("\r\n", prodid + 2);
    text.replace(prodid + 2, end - prodid - 2, "PRODID:-//Another server//Tasks//EN");
    const fs::path temporary = folder / (".tmp-" + entry.path().filename().string());
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, entry.path());
  }
}

// What the check after the bulk edit found: the files in the folder and how many of the cards'
// new notes stand in exactly one file.
struct FileCount {
  std::size_t files = 0;
  std::size_t notesOnce = 0;
  std::size_t cards = 0;
  bool whole() const { return files == cards && notesOnce == cards; }
};

// Counts the folder's files and, for every card of the bulk edit, the files holding its notes.
FileCount CountFiles(const fs::path& folder, std::int32_t count) {
  std::map<std::string, int> seen;
  const std::vector<fs::path> files = VcardFiles(folder);
  for (const fs::path& file : files)
    for (const std::string& note : LineValues(ReadText(file), "NOTE")) ++seen[note];
  FileCount result;
  result.files = files.size();
  const std::int32_t deleted = std::min(kDeletedCard, count);
  for (std::int32_t n = 1; n <= count; ++n) {
    if (n == deleted) continue;
    ++result.cards;
    const auto found = seen.find(BulkNotes(n));
    if (found != seen.end() && found->second == 1) ++result.notesOnce;
  }
  return result;
}

// Everything the rounds measure at one size, each sync right after its anchor.
struct Results {
  Series copySync, firstSync, statQuiet, quietSync, statChanged, changedSync, bulkSync;
  Series lostSync, emptySync, tasksFirst, statTasks, tasksQuiet, allFirst, statAll, allQuiet, allFetched,
      allBulk, editedSync, allEdited;
  std::vector<FileCount> bulkFiles;
  std::map<std::string, std::string> said;  // the first round's summary line of each sync
};

// The folders of one size: the starting card file, the folder the anchor copies, the live folder.
struct Place {
  fs::path scratch;   // the commands' standard error, the anchor's copy
  fs::path cards;     // the card file every round starts from
  fs::path bulk;      // the card file of the bulk edit
  fs::path tasks;     // the card file of the to-dos' rows
  fs::path allBacks;  // and of those with a to-do for every card
  fs::path source;    // a folder of as many files as cards, made by one sync: what the anchor copies
  fs::path live;      // the directory the syncs run in: tfc1 and the folder
};

// Runs a sync in the live directory and keeps, from the first round, what it said.
ChildRun Sync(const fs::path& binary, const Place& place, const std::string& row, Results& results,
              bool withTasks = false) {
  const fs::path said = place.scratch / "said";
  std::vector<std::string> command = {binary.string(), "sync", kFolder};
  if (withTasks) command = {binary.string(), "sync", "--tasks", kTasks, kFolder};
  const ChildRun run = Measure({command, place.live, said}, place.scratch);
  results.said.emplace(row, FirstLine(said));
  return run;
}

// A `stat` of every file in the folder (and the task list), as find prints size and modification
// time.
ChildRun StatEveryFile(const Place& place, bool withTasks = false) {
  if (withTasks)
    return Measure({{"find", kFolder, kTasks, "-printf", "%s %T@\\n"}, place.live}, place.scratch);
  return Measure({{"find", kFolder, "-printf", "%s %T@\\n"}, place.live}, place.scratch);
}

// One round: the folder made by a first sync, synced unchanged, with a change on each side, and
// after the bulk edit, each sync right after its anchor; the folder removed at the end.
void RunRound(const fs::path& binary, const Place& place, std::int32_t count, int round, Results& results) {
  const fs::path copy = place.scratch / "copy";
  results.copySync.add(Measure(
      {{"sh", "-c", "cp -r \"$1\" \"$2\" && sync -f \"$2\"", "sh", place.source.string(), copy.string()},
       place.scratch},
      place.scratch));
  fs::remove_all(copy);
  const fs::path cards = place.live / kCardFileName;
  fs::copy_file(place.cards, cards, fs::copy_options::overwrite_existing);
  results.firstSync.add(Sync(binary, place, "first", results));
  results.statQuiet.add(StatEveryFile(place));
  results.quietSync.add(Sync(binary, place, "quiet", results));
  AlterCardInPlace(cards, std::min(kCardAltered, count), round);
  EditFileAsVdirsyncer(FileOfCard(place.live / kFolder, std::min(kFileEdited, count)), round);
  results.statChanged.add(StatEveryFile(place));
  results.changedSync.add(Sync(binary, place, "changed", results));
  fs::copy_file(place.bulk, cards, fs::copy_options::overwrite_existing);
  results.bulkSync.add(Sync(binary, place, "bulk", results));
  results.bulkFiles.push_back(CountFiles(place.live / kFolder, count));
  EditEveryFile(place.live / kFolder, round);
  results.editedSync.add(Sync(binary, place, "edited", results));
  fs::remove(place.live / kFolder / kStateName);
  results.lostSync.add(Sync(binary, place, "lost", results));
  fs::remove(cards);
  fs::remove(place.live / kFolder / kStateName);
  results.emptySync.add(Sync(binary, place, "empty", results));
  fs::remove_all(place.live / kFolder);
  fs::copy_file(place.tasks, cards, fs::copy_options::overwrite_existing);
  results.tasksFirst.add(Sync(binary, place, "tasks first", results, true));
  results.statTasks.add(StatEveryFile(place, true));
  results.tasksQuiet.add(Sync(binary, place, "tasks quiet", results, true));
  fs::remove_all(place.live / kFolder);
  fs::remove_all(place.live / kTasks);
  fs::copy_file(place.allBacks, cards, fs::copy_options::overwrite_existing);
  results.allFirst.add(Sync(binary, place, "all first", results, true));
  results.statAll.add(StatEveryFile(place, true));
  results.allQuiet.add(Sync(binary, place, "all quiet", results, true));
  FetchEveryTodoAgain(place.live / kTasks);
  results.allFetched.add(Sync(binary, place, "all fetched", results, true));
  fs::copy_file(place.bulk, cards, fs::copy_options::overwrite_existing);
  results.allBulk.add(Sync(binary, place, "all bulk", results, true));
  EditEveryFile(place.live / kFolder, round);
  results.allEdited.add(Sync(binary, place, "all edited", results, true));
  fs::remove_all(place.live / kFolder);
  fs::remove_all(place.live / kTasks);
}

// One row of the table: a sync against its anchor, with the goals it is held to.
struct Row {
  const char* what;
  const char* key;  // which summary line belongs to it
  const Series* command;
  const Series* anchor;
  const char* anchorName;
  double ratioGoal;
  long memoryGoalMB;  // 0: no goal
  // ratioGoal 0: no goal for the time; the anchor is there to set the time beside
};

// A row's figures: medians, the ratio of the medians and the range of the single rounds' ratios,
// the sync's highest peak memory.
struct Figures {
  double ratio, lowRatio, highRatio, peakMB;
  bool timeMet, memoryMet;
};

Figures FiguresOf(const Row& row) {
  std::vector<double> ratios;
  for (std::size_t k = 0; k < row.anchor->seconds.size(); ++k)
    ratios.push_back(row.command->seconds[k] / row.anchor->seconds[k]);
  Figures f{};
  f.ratio = Median(row.command->seconds) / Median(row.anchor->seconds);
  f.lowRatio = *std::min_element(ratios.begin(), ratios.end());
  f.highRatio = *std::max_element(ratios.begin(), ratios.end());
  const long peak = *std::max_element(row.command->peakKiB.begin(), row.command->peakKiB.end());
  f.peakMB = static_cast<double>(peak) * 1024 / 1e6;
  f.timeMet = row.ratioGoal == 0 || f.ratio <= row.ratioGoal;
  f.memoryMet = row.memoryGoalMB == 0 || f.peakMB < static_cast<double>(row.memoryGoalMB);
  return f;
}

// Prints a row in full: both spreads, the ratio with its goal, each round, the peak memory.
void PrintRow(const Row& row, const Results& results) {
  const Figures f = FiguresOf(row);
  std::printf("%s\n  sync %s; %s %s\n", row.what, Spread(row.command->seconds, 4).c_str(), row.anchorName,
              Spread(row.anchor->seconds, 4).c_str());
  std::printf("  ratio %.2f (rounds %.2f-%.2f)", f.ratio, f.lowRatio, f.highRatio);
  if (row.ratioGoal == 0) {
    std::printf(", no goal for the time\n");
  } else {
    std::printf(", goal at most %.1f: %s\n", row.ratioGoal, f.timeMet ? "met" : "NOT met");
  }
  std::printf("  each round (sync / anchor):");
  for (std::size_t k = 0; k < row.anchor->seconds.size(); ++k)
    std::printf(" %.4f/%.4f", row.command->seconds[k], row.anchor->seconds[k]);
  std::printf("\n  peak memory %.1f MB", f.peakMB);
  if (row.memoryGoalMB)
    std::printf(", goal under %ld MB: %s", row.memoryGoalMB, f.memoryMet ? "met" : "NOT met");
  const auto said = results.said.find(row.key);
  std::printf("\n  said: %s\n", said == results.said.end() ? "" : said->second.c_str());
}

// A line of the closing table, in Markdown, for one row at one size.
std::string TableLine(const Row& row, std::int32_t count) {
  const Figures f = FiguresOf(row);
  char goal[64];
  if (row.ratioGoal == 0) {
    std::snprintf(goal, sizeof goal, "none");
  } else {
    std::snprintf(goal, sizeof goal, "%.1fx: %s", row.ratioGoal, f.timeMet ? "met" : "NOT met");
  }
  char line[640];
  std::snprintf(line, sizeof line, "| %s | %d | %s | %s (%s) | %.2f (%.2f-%.2f) | %s | %.1f MB: %s %ld |",
                row.what, count, Spread(row.command->seconds, 4).c_str(),
                Spread(row.anchor->seconds, 4).c_str(), row.anchorName, f.ratio, f.lowRatio, f.highRatio,
                goal, f.peakMB, f.memoryMet ? "under" : "NOT under", row.memoryGoalMB);
  return line;
}

// Makes the files of one size: the card file, the bulk edit's card file and the anchor's folder.
Place Prepare(const fs::path& binary, const fs::path& root, std::int32_t count) {
  Place place{root / "scratch",
              root / "cards" / kCardFileName,
              root / "bulk" / kCardFileName,
              root / "tasks" / kCardFileName,
              root / "backs" / kCardFileName,
              root / "source" / kFolder,
              root / "live"};
  for (const fs::path& folder :
       {place.scratch, place.cards.parent_path(), place.bulk.parent_path(), place.tasks.parent_path(),
        place.allBacks.parent_path(), place.source.parent_path(), place.live})
    fs::create_directories(folder);
  bench::WriteBenchCardFile(place.cards, count, bench::FullCard);
  WriteBulkEdit(place.bulk, count);
  WriteTaskCards(place.tasks, count, kPhoneBackEvery);
  WriteTaskCards(place.allBacks, count, 1);
  fs::copy_file(place.cards, place.source.parent_path() / kCardFileName);
  Measure({{binary.string(), "sync", kFolder}, place.source.parent_path()}, place.scratch);
  return place;
}

// Measures every row at one size and returns the lines of the closing table.
std::vector<std::string> RunSize(const fs::path& binary, std::int32_t count, int rounds) {
  bench::ScratchDir root;
  const Place place = Prepare(binary, root.path(), count);
  std::printf("\n%d cards (%zu files to copy), %d rounds\n", count, VcardFiles(place.source).size(), rounds);
  Results r;
  for (int round = 1; round <= rounds; ++round) {
    RunRound(binary, place, count, round, r);
    std::printf("round %d of %d done\n", round, rounds);
  }
  const Row rows[] = {
      {"first sync, folder empty", "first", &r.firstSync, &r.copySync, "cp -r DIR2 X && sync -f X", 1.2,
       kMemoryGoalMB},
      {"sync, nothing changed", "quiet", &r.quietSync, &r.statQuiet, "find -printf '%s %T@'", 2,
       kMemoryGoalMB},
      {"sync, one card altered, one file edited", "changed", &r.changedSync, &r.statChanged,
       "find -printf '%s %T@'", 2, kMemoryGoalMB},
      {"sync after a bulk edit (every card's notes, one card deleted)", "bulk", &r.bulkSync, &r.firstSync,
       "the first sync", 1.5, kMemoryGoalMB},
      {"sync, every file edited on the phone (every card altered)", "edited", &r.editedSync, &r.firstSync,
       "the first sync", 0, kMemoryGoalMB},
      {"sync, state lost (each file found again by its card)", "lost", &r.lostSync, &r.firstSync,
       "the first sync", 0, kMemoryGoalMB},
      {"first sync into an empty card file (every file read into a card)", "empty", &r.emptySync, &r.copySync,
       "cp -r DIR2 X && sync -f X", 0, kMemoryGoalMB},
      {"first sync --tasks, every tenth card a phone-back, folder and task list empty", "tasks first",
       &r.tasksFirst, &r.firstSync, "the first sync", 0, kMemoryGoalMB},
      {"sync --tasks, nothing changed", "tasks quiet", &r.tasksQuiet, &r.statTasks,
       "find DIR TASKDIR -printf '%s %T@'", 0, kMemoryGoalMB},
      {"first sync --tasks, every card a phone-back, folder and task list empty", "all first", &r.allFirst,
       &r.firstSync, "the first sync", 0, kMemoryGoalMB},
      {"sync --tasks, every card a phone-back, nothing changed", "all quiet", &r.allQuiet, &r.statAll,
       "find DIR TASKDIR -printf '%s %T@'", 0, kMemoryGoalMB},
      {"sync --tasks, every card a phone-back, every to-do fetched again changed", "all fetched",
       &r.allFetched, &r.statAll, "find DIR TASKDIR -printf '%s %T@'", 0, kMemoryGoalMB},
      {"sync --tasks after the bulk edit, every card a phone-back (every file and to-do rewritten)",
       "all bulk", &r.allBulk, &r.firstSync, "the first sync", 0, kMemoryGoalMB},
      {"sync --tasks, every card a phone-back, every file edited on the phone", "all edited", &r.allEdited,
       &r.firstSync, "the first sync", 0, kMemoryGoalMB},
  };
  std::vector<std::string> lines;
  for (const Row& row : rows) {
    PrintRow(row, r);
    lines.push_back(TableLine(row, count));
  }
  for (std::size_t k = 0; k < r.bulkFiles.size(); ++k) {
    const FileCount& c = r.bulkFiles[k];
    std::printf(
        "after the bulk edit, round %zu: %zu files for %zu cards, %zu cards' notes in exactly one file: %s\n",
        k + 1, c.files, c.cards, c.notesOnce, c.whole() ? "one file per card" : "NOT one file per card");
  }
  return lines;
}

// The sizes from a list such as 1000,10000.
std::vector<std::int32_t> ParseSizes(const std::string& list) {
  std::vector<std::int32_t> sizes;
  std::istringstream parts(list);
  std::string part;
  while (std::getline(parts, part, ',')) {
    const long size = std::stol(part);
    if (size < kFileEdited || size > 10'000'000)
      throw std::runtime_error("a size runs from 7 to 10,000,000 cards");
    sizes.push_back(static_cast<std::int32_t>(size));
  }
  if (sizes.empty()) throw std::runtime_error("--sizes needs a list such as 1000,10000");
  return sizes;
}

int Run(int argc, char** argv) {
  std::vector<std::int32_t> sizes(std::begin(kDefaultSizes), std::end(kDefaultSizes));
  std::vector<const char*> positional;
  for (int k = 1; k < argc; ++k) {
    const std::string argument = argv[k];
    if (argument == "--sizes" && k + 1 < argc) {
      sizes = ParseSizes(argv[++k]);
    } else if (argument.rfind("--sizes=", 0) == 0) {
      sizes = ParseSizes(argument.substr(8));
    } else {
      positional.push_back(argv[k]);
    }
  }
  const fs::path binary = bench::TelefilerBinary(positional.empty() ? nullptr : positional[0]);
  const int rounds = positional.size() > 1 ? std::stoi(positional[1]) : kDefaultRounds;
  if (rounds < 1) throw std::runtime_error("ROUNDS is a number from 1");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a log file
  std::printf("measuring %s under %s\n\n", binary.c_str(), bench::BenchRoot().c_str());
  std::vector<std::string> table;
  for (const std::int32_t count : sizes)
    for (const std::string& line : RunSize(binary, count, rounds)) table.push_back(line);
  std::printf(
      "\n| sync | cards | sync: median (range) | anchor: median (range) | ratio (rounds) | goal | peak "
      "memory |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const std::string& line : table) std::printf("%s\n", line.c_str());
  std::printf("peak memory of the benchmark itself: %ld KiB\n", bench::PeakMemoryKiB());
  return 0;
}

}  // namespace
}  // namespace tf::sync_size_bench

int main(int argc, char** argv) {
  tf::bench::MeasureChildIfAsked(argc, argv);
  try {
    return tf::sync_size_bench::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sync_size_bench: %s\n", error.what());
    return 1;
  }
}
