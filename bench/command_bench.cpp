// The commands over a million cards with every field filled, each timed as a process beside the
// tool a user would compare it with, in the same round: find against `grep -c -i`, who and a number
// find against `grep -c` of the number as the cards hold it, the exports against `cat`, the import against
// the export and a copy with a sync, the import's check against the export. Prints each row as a ratio with
// its goal, and the peak memory of each command.
//
// Usage: command_bench [TELEFILER [CARDS [ROUNDS]]]
//   TELEFILER  the release binary to measure; else $TELEFILER_BINARY; else the telefiler next to
//              this program (the build directory has both)
//   CARDS      how many cards the file holds (1,000,000 unless told)
//   ROUNDS     how many times each command and its anchor run, one after the other (5 unless told)
//
// The files go under $TELEFILER_BENCH_DIR or /var/tmp and are removed at the end. No figure is
// asserted: the table says whether each goal is met, and the exit status only reports whether
// the measuring itself worked (every command ended as it should).

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_cards.h"
#include "cards/card_file.h"
#include "child_run.h"
#include "full_card.h"

namespace tf::command_bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::Command;
using bench::FirstLine;
using bench::Measure;
using bench::Median;
using bench::Series;
using bench::Spread;

constexpr int kDefaultRounds = 5;
// A text no card holds: find and grep both read every byte of the file for it.
constexpr const char* kAbsentText = "Xylophone";
// A telephone number as a phone shows it, which no card holds as written, so grep reads every byte
// for it; a hundred cards of a million hold it as 0113 496 5050 (card n holds
// 0113 496 <n/100 % 100><n % 100>), and who and find find those.
constexpr const char* kCallerNumber = "+44 113 496 5050";

// One row of the table: a command against its anchor, with the goals it is held to.
struct Row {
  const char* what;
  const Series* command;
  std::vector<double> anchor;
  const char* anchorName;
  double ratioGoal;
  long memoryGoalMB;  // 0: no goal
};

// Prints a row: both medians with their spread, the ratio of the medians and the range of the
// ratios of the single rounds, the command's highest peak memory.
void PrintRow(const Row& row) {
  std::vector<double> ratios;
  for (std::size_t k = 0; k < row.anchor.size(); ++k)
    ratios.push_back(row.command->seconds[k] / row.anchor[k]);
  const double ratio = Median(row.command->seconds) / Median(row.anchor);
  const long peak = *std::max_element(row.command->peakKiB.begin(), row.command->peakKiB.end());
  const double peakMB = static_cast<double>(peak) * 1024 / 1e6;
  const bool timeMet = ratio <= row.ratioGoal;
  const bool memoryMet = row.memoryGoalMB == 0 || peakMB < static_cast<double>(row.memoryGoalMB);
  std::printf("%s\n  command %s; %s %s\n", row.what, Spread(row.command->seconds).c_str(), row.anchorName,
              Spread(row.anchor).c_str());
  std::printf("  ratio %.2f (rounds %.2f-%.2f), goal at most %.1f: %s\n", ratio,
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), row.ratioGoal, timeMet ? "met" : "NOT met");
  std::printf("  each round (command / anchor):");
  for (std::size_t k = 0; k < row.anchor.size(); ++k)
    std::printf(" %.3f/%.3f", row.command->seconds[k], row.anchor[k]);
  std::printf("\n  peak memory %.1f MB", peakMB);
  if (row.memoryGoalMB)
    std::printf(", goal under %ld MB: %s", row.memoryGoalMB, memoryMet ? "met" : "NOT met");
  std::printf("\n");
}

// Everything one round measures, each command right after its anchor.
struct Results {
  Series grep, find, grepNumber, who, findNumber, catBeforeCsv, exportCsv, catBeforeVcard, exportVcard,
      copySync, import, check;
};

// One round: each anchor and then its command, each import into a fresh folder.
void RunRound(const fs::path& binary, const fs::path& cards, const fs::path& scratch, std::int32_t count,
              Results& results) {
  const std::string tool = binary.string();
  const fs::path csv = scratch / "cards.csv";
  results.grep.add(Measure({{"grep", "-c", "-i", kAbsentText, "tfc1"}, cards, "/dev/null", {1}}, scratch));
  results.find.add(Measure({{tool, "find", kAbsentText}, cards, "/dev/null", {1}}, scratch));
  results.grepNumber.add(
      Measure({{"grep", "-c", "-F", kCallerNumber, "tfc1"}, cards, "/dev/null", {1}}, scratch));
  results.who.add(Measure({{tool, "who", "--region", "44", kCallerNumber}, cards}, scratch));
  results.findNumber.add(Measure({{tool, "find", "--region", "44", kCallerNumber}, cards}, scratch));
  results.catBeforeCsv.add(Measure({{"cat", "tfc1"}, cards}, scratch));
  results.exportCsv.add(Measure({{tool, "export"}, cards}, scratch));
  results.catBeforeVcard.add(Measure({{"cat", "tfc1"}, cards}, scratch));
  results.exportVcard.add(Measure({{tool, "export", "--format", "vcard"}, cards}, scratch));
  const fs::path into = scratch / "into";
  fs::create_directory(into);
  results.copySync.add(
      Measure({{"sh", "-c", "cp \"$1\" x && sync x", "sh", (cards / "tfc1").string()}, into}, scratch));
  fs::remove(into / "x");
  results.import.add(Measure({{tool, "import", csv.string()}, into}, scratch));
  if (fs::file_size(into / "tfc1") != static_cast<std::uintmax_t>(count) * kRecordSize)
    throw std::runtime_error("the import did not bring in every card");
  fs::remove_all(into);
  results.check.add(
      Measure({{tool, "import", "--check", csv.string()}, cards, scratch / "check.out"}, scratch));
}

// The sum, round by round, of two series' times.
std::vector<double> Sum(const Series& a, const Series& b) {
  std::vector<double> sum;
  for (std::size_t k = 0; k < a.seconds.size(); ++k) sum.push_back(a.seconds[k] + b.seconds[k]);
  return sum;
}

int Run(int argc, char** argv) {
  const fs::path binary = bench::TelefilerBinary(argc > 1 ? argv[1] : nullptr);
  const std::int32_t count = argc > 2 ? static_cast<std::int32_t>(std::stol(argv[2])) : bench::kBenchCards;
  const int rounds = argc > 3 ? std::stoi(argv[3]) : kDefaultRounds;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a log file
  const char* lang = std::getenv("LANG");
  const char* all = std::getenv("LC_ALL");
  std::printf("measuring %s, %d cards, %d rounds; grep in LANG=%s LC_ALL=%s\n", binary.c_str(), count, rounds,
              lang ? lang : "", all ? all : "");
  bench::ScratchDir cardsDir;
  bench::ScratchDir scratchDir;
  const Clock::time_point writing = Clock::now();
  bench::WriteBenchCardFile(cardsDir.path() / kCardFileName, count, bench::FullCard);
  Measure(
      {{binary.string(), "export", "--output", (scratchDir.path() / "cards.csv").string()}, cardsDir.path()},
      scratchDir.path());
  std::printf("wrote %d cards (%.0f MB) and their CSV (%.0f MB) in %.1f s\n", count,
              static_cast<double>(count) * kRecordSize / 1e6,
              static_cast<double>(fs::file_size(scratchDir.path() / "cards.csv")) / 1e6,
              std::chrono::duration<double>(Clock::now() - writing).count());
  // Warm cache: every command and anchor finds its input in memory.
  bench::ReadWholeFile(cardsDir.path() / kCardFileName);
  bench::ReadWholeFile(scratchDir.path() / "cards.csv");
  Results r;
  for (int round = 0; round < rounds; ++round) {
    RunRound(binary, cardsDir.path(), scratchDir.path(), count, r);
    std::printf("round %d of %d done\n", round + 1, rounds);
  }
  const std::string grepName = std::string("grep -c -i ") + kAbsentText;
  const std::string grepNumberName = std::string("grep -c -F '") + kCallerNumber + "'";
  const Row rows[] = {
      {"find, no card holds the text", &r.find, r.grep.seconds, grepName.c_str(), 2, 0},
      {"who --region 44 '+44 113 496 5050', 100 cards have it", &r.who, r.grepNumber.seconds,
       grepNumberName.c_str(), 2, 0},
      {"find --region 44 '+44 113 496 5050', the same number", &r.findNumber, r.grepNumber.seconds,
       grepNumberName.c_str(), 2, 0},
      {"export > /dev/null (CSV)", &r.exportCsv, r.catBeforeCsv.seconds, "cat tfc1", 20, 0},
      {"export --format vcard > /dev/null", &r.exportVcard, r.catBeforeVcard.seconds, "cat tfc1", 25, 0},
      {"import of the CSV into an empty folder", &r.import, Sum(r.exportCsv, r.copySync),
       "the CSV export + cp tfc1 x && sync x", 2, 64},
      {"import --check, every card on file already", &r.check, r.exportCsv.seconds, "the CSV export", 2, 256},
  };
  for (const Row& row : rows) PrintRow(row);
  std::printf("import --check said: %s\n", FirstLine(scratchDir.path() / "check.out").c_str());
  std::printf("cp tfc1 x && sync x alone: %s\n", Spread(r.copySync.seconds).c_str());
  std::printf("peak memory of the benchmark itself: %ld KiB\n", bench::PeakMemoryKiB());
  return 0;
}

}  // namespace
}  // namespace tf::command_bench

int main(int argc, char** argv) {
  tf::bench::MeasureChildIfAsked(argc, argv);
  try {
    return tf::command_bench::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "command_bench: %s\n", error.what());
    return 1;
  }
}
