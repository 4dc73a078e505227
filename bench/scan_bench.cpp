// Letter scans over a million cards that find nothing, warm and cold, and View All over a file
// where no company starts with a letter, each against reading the card file once.
#include <sys/wait.h>

#include <string>

#include "bench_cards.h"
#include "cards/card_file.h"
#include "console/console.h"
#include "screens/card_scan.h"
#include "screens/find_view.h"
#include "screens/session.h"
#include "support/fake_terminal.h"

namespace tf::bench {
namespace {

std::filesystem::path scanDirectory;
std::filesystem::path digitDirectory;

// The letter scan of the find and delete screens itself, from the last card down to the first,
// for a letter no company starts with.
std::int64_t ScanForZ(Session& s) {
  std::int64_t found = 0;
  s.letter = 'Z';
  letterScan(s, [&found](std::int32_t) {
    ++found;
    return ScanOutcome::next;
  });
  return found;
}

// The letter scan for "Z" over the scan file, round after round; a cold round first drops the file
// from the page cache, outside the timing.
void RunScanForZ(benchmark::State& state, bool cold) {
  FakeTerminal terminal;
  Console console(terminal);
  Session s(console);
  s.store.directory = scanDirectory;
  OpenCardFile(s.store);
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      EvictFromCache(scanDirectory / kCardFileName);
      state.ResumeTiming();
    }
    const std::int64_t found = ScanForZ(s);
    benchmark::DoNotOptimize(found);
    if (found != 0) state.SkipWithError("the scan found a card");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.store.cardCount) * kRecordSize);
}

void LetterScanThatFindsNothing(benchmark::State& state) { RunScanForZ(state, false); }
// The same scan with the card file evicted from the page cache before each round.
void ColdLetterScan(benchmark::State& state) { RunScanForZ(state, true); }

// View All as the screen runs it, the letters A to Z, over cards none of which starts with a
// letter; the key at "Press Any Key To Continue" ends each round.
void ViewAllThatFindsNothing(benchmark::State& state) {
  FakeTerminal terminal;
  Console console(terminal);
  Session s(console);
  s.store.directory = digitDirectory;
  OpenCardFile(s.store);
  for (auto _ : state) {
    terminal.type(" ");
    s.menuOption = "V";
    FindViewScreen(s);
    if (!terminal.script.empty()) state.SkipWithError("View All did not come to its end");
  }
}

// ReadCard alone over every card, from the last down to the first.
void ReadEveryCard(benchmark::State& state) {
  CardStore store;
  store.directory = scanDirectory;
  OpenCardFile(store);
  for (auto _ : state) {
    for (std::int32_t counter = store.cardCount; counter >= 1; --counter) ReadCard(store, counter);
    benchmark::DoNotOptimize(store.cardBuffer);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(store.cardCount) * kRecordSize);
}

// The baseline: the card file read once in 1 MiB chunks, the bytes thrown away.
void ReadFile(benchmark::State& state) {
  std::size_t total = 0;
  for (auto _ : state) {
    total = ReadWholeFile(scanDirectory / kCardFileName);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(total));
}

// `cat file > /dev/null` itself, a process started for each round; cold: the file evicted first.
void RunCat(benchmark::State& state, const std::filesystem::path& path, bool cold) {
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      EvictFromCache(path);
      state.ResumeTiming();
    }
    const pid_t child = fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execl("/bin/cat", "cat", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("cat failed");
  }
}

void CatToDevNull(benchmark::State& state) { RunCat(state, scanDirectory / kCardFileName, false); }
void ColdCat(benchmark::State& state) { RunCat(state, scanDirectory / kCardFileName, true); }
void CatDigitFile(benchmark::State& state) { RunCat(state, digitDirectory / kCardFileName, false); }

}  // namespace
}  // namespace tf::bench

int main(int argc, char** argv) {
  using namespace tf::bench;
  benchmark::Initialize(&argc, argv);
  ScratchDir dir;
  ScratchDir digits;
  scanDirectory = dir.path();
  digitDirectory = digits.path();
  WriteBenchCardFile(scanDirectory / tf::kCardFileName, kBenchCards);
  WriteBenchCardFile(digitDirectory / tf::kCardFileName, kBenchCards, DigitCard);
  // Warm cache: both contenders find the files in memory.
  ReadWholeFile(scanDirectory / tf::kCardFileName);
  ReadWholeFile(digitDirectory / tf::kCardFileName);
  const auto add = [](const char* name, void (*run)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  add("ReadFile", ReadFile);
  add("CatToDevNull", CatToDevNull);
  add("ReadEveryCard", ReadEveryCard);
  add("letterScan", LetterScanThatFindsNothing);
  add("ColdCat", ColdCat);
  add("ColdLetterScan", ColdLetterScan);
  add("CatDigitFile", CatDigitFile);
  add("ViewAll", ViewAllThatFindsNothing);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("letterScan", "CatToDevNull", 1.3);
  reporter.PrintRatio("letterScan", "ReadFile", 1.3);
  reporter.PrintRatio("ColdLetterScan", "ColdCat", 1.6);
  reporter.PrintRatio("ViewAll", "CatDigitFile", 4.0);
  std::printf("peak resident memory of this benchmark: %ld KiB\n", PeakMemoryKiB());
  benchmark::Shutdown();
  return 0;
}
