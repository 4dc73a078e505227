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

namespace tf::command_bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultRounds = 5;
// A text no card holds: find and grep both read every byte of the file for it.
constexpr const char* kAbsentText = "Xylophone";
// A telephone number as a phone shows it, which no card holds as written, so grep reads every byte
// for it; a hundred cards of a million hold it as 0113 496 5050 (card n holds
// 0113 496 <n/100 % 100><n % 100>), and who and find find those.
constexpr const char* kCallerNumber = "+44 113 496 5050";

// Accented words in code page 437 (é 0x82, ü 0x81, ä 0x84, ö 0x94, å 0x86, Å 0x8F, æ 0x91, Æ 0x92,
// ç 0x87, ñ 0xA4, ß 0xE1, â 0x83, è 0x8A, à 0x85, Ü 0x9A, É 0x90), so the exports convert every
// kind of character and the fields run near their widths.
constexpr const char* kCompanies[] = {
    "Caf\x82 M\x81ller GmbH", "Soci\x82t\x82 G\x82n\x82rale", "Z\x81rcher Kantonalbank",
    "\x92gir \x8Flesund AS",  "Se\xA4or Ni\xA4o y Hijos",     "Fran\x87ois et Fils SA",
    "K\x94nig Tr\x84ger AG",  "\x90tablissements B\x9Aro",
};
constexpr const char* kContacts[] = {
    "J\x81rgen M\x81ller",
    "Ren\x82"
    "e Fa\x8A"
    "der",
    "\x8Fsa Bj\x94rklund",
    "Fran\x87oise Lef\x8Avre",
    "Nu\xA4o Pe\xA4"
    "a",
    "Bj\x94rn \x91rlig",
};
constexpr const char* kStreets[] = {
    "Hauptstra\xE1"
    "e",
    "Rue de la Paix",
    "Calle Espa\xA4"
    "a",
    "Storgatan",
    "Place Cl\x82menceau",
};
constexpr const char* kTowns[] = {
    "M\x81nchen",
    "Gen\x8Ave",
    "M\x84lm\x94",
    "A Coru\xA4"
    "a",
    "Z\x81rich",
    "Besan\x87on",
};

// Two digits of a date part, 01 to 99.
std::string TwoDigits(std::int32_t value) {
  const int part = static_cast<int>(value % 100);
  return {static_cast<char>('0' + part / 10), static_cast<char>('0' + part % 10)};
}

// A text put into its field as card entry leaves it: cut to the width, the rest "_".
void Fill(CardRecord& card, Field field, const std::string& text) {
  const std::size_t width = layoutOf(field).width;
  card.setField(field, text.substr(0, width) + std::string(width - std::min(width, text.size()), '_'));
}

// Card n with every field filled: accented letters in every text, both dates, both numbers.
CardRecord FullCard(std::int32_t n) {
  CardRecord card = blankCard();
  card.sequence = n;
  const auto pick = [n](const auto& list, int step) {
    return std::string(list[(static_cast<std::size_t>(n) * step) % std::size(list)]);
  };
  const std::string number = std::to_string(n);
  Fill(card, Field::company, pick(kCompanies, 1) + " " + number);
  Fill(card, Field::address1, number + " " + pick(kStreets, 1));
  Fill(card, Field::address2,
       "B\x83timent " + std::string(1, static_cast<char>('A' + n % 26)) + ", \x82tage 3");
  Fill(card, Field::address3,
       "Quartier Fran\x87"
       "ais");
  Fill(card, Field::address4, pick(kTowns, 1));
  Fill(card, Field::address5, pick(kTowns, 5) + " Nord");
  Fill(card, Field::postCode, "D-" + TwoDigits(n) + TwoDigits(n / 100) + "1");
  Fill(card, Field::contact, pick(kContacts, 1));
  Fill(card, Field::telNo, "0113 496 " + TwoDigits(n / 100) + TwoDigits(n));
  Fill(card, Field::faxNo, "0113.496." + TwoDigits(n) + TwoDigits(n / 100));
  const std::string days[] = {TwoDigits(1 + n % 28),       TwoDigits(1 + n % 12),
                              TwoDigits(1 + n % 99),       TwoDigits(1 + (n / 7) % 28),
                              TwoDigits(1 + (n / 3) % 12), TwoDigits(1 + (n / 5) % 99)};
  for (int k = 0; k < 6; ++k)
    card.setField(static_cast<Field>(static_cast<int>(Field::lastPhonedDay) + k), days[k]);
  Fill(card, Field::notes,
       "Rappeler apr\x8As le d\x82jeuner \x85 " + pick(kTowns, 3) + "; r\x82union pr\x82vue n\xF8 " + number);
  return card;
}

// One run of a child process: its time from fork to exit, its peak memory and how it ended.
struct ChildRun {
  double seconds = 0;
  long peakKiB = 0;
  int status = 0;
};

// A command line, the directory it runs in, where its standard output goes and the exit
// statuses that count as a correct end.
struct Command {
  std::vector<std::string> arguments;
  fs::path directory;
  fs::path output = "/dev/null";
  std::vector<int> goodStatuses{0};
};

// Runs a command to its end: standard input from /dev/null, standard error to `errors`.
ChildRun RunChild(const Command& command, const fs::path& errors) {
  std::vector<char*> argv;
  for (const std::string& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(command.directory.c_str()) != 0) _exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execvp(argv[0], argv.data());
    _exit(127);
  }
  ChildRun run;
  rusage usage{};
  if (::wait4(child, &run.status, 0, &usage) != child) throw std::runtime_error("wait4 failed");
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  return run;
}

// The first line of a file, for a message.
std::string FirstLine(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return "";
  char line[512] = "";
  if (!std::fgets(line, sizeof line, file)) line[0] = '\0';
  std::fclose(file);
  std::string text = line;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Runs a command and stops the benchmark when it did not end as it should.
ChildRun Measure(const Command& command, const fs::path& scratch) {
  const fs::path errors = scratch / "stderr";
  // What an earlier command wrote goes first, out of the time: the check writes a note for each
  // of its million records, which the next run would otherwise pay to truncate.
  fs::remove(errors);
  const ChildRun run = RunChild(command, errors);
  const int code = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
  if (std::find(command.goodStatuses.begin(), command.goodStatuses.end(), code) ==
      command.goodStatuses.end()) {
    std::string line;
    for (const std::string& argument : command.arguments) line += argument + " ";
    throw std::runtime_error(line + "ended with status " + std::to_string(code) + ": " + FirstLine(errors));
  }
  return run;
}

// The times and peak memories of one thing measured, a value per round.
struct Series {
  std::vector<double> seconds;
  std::vector<long> peakKiB;
  void add(const ChildRun& run) {
    seconds.push_back(run.seconds);
    peakKiB.push_back(run.peakKiB);
  }
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "1.23 s (1.20-1.31)": the median and the spread over the rounds.
std::string Spread(const std::vector<double>& values) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f s (%.3f-%.3f)", Median(values),
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()));
  return text;
}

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

// The binary to measure: the argument, else $TELEFILER_BINARY, else the telefiler beside us.
fs::path TelefilerBinary(int argc, char** argv) {
  fs::path binary;
  if (argc > 1) {
    binary = argv[1];
  } else if (const char* env = std::getenv("TELEFILER_BINARY"); env != nullptr && *env != '\0') {
    binary = env;
  } else {
    binary = fs::read_symlink("/proc/self/exe").parent_path() / "telefiler";
  }
  if (::access(binary.c_str(), X_OK) != 0)
    throw std::runtime_error("no executable telefiler at " + binary.string() +
                             " (give its path as the first argument or in TELEFILER_BINARY)");
  return fs::absolute(binary);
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
  const fs::path binary = TelefilerBinary(argc, argv);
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
  bench::WriteBenchCardFile(cardsDir.path() / kCardFileName, count, FullCard);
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
  try {
    return tf::command_bench::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "command_bench: %s\n", error.what());
    return 1;
  }
}
