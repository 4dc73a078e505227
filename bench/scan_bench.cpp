// A letter scan over a million cards that finds nothing, against reading the card file once.
#include <sys/wait.h>

#include <string>

#include "bench_cards.h"
#include "cards/card_file.h"
#include "console/console.h"
#include "console/fake_terminal.h"
#include "screens/card_scan.h"
#include "screens/session.h"

namespace tf::bench {
namespace {

std::filesystem::path scanDirectory;

// The letter scan of the find and delete screens itself: every card read from the last down to
// the first, its company stripped of leading blanks, its first letter compared with one no card
// starts with.
void LetterScanThatFindsNothing(benchmark::State& state) {
  FakeTerminal terminal;
  Console console(terminal);
  Session s(console);
  s.directory = scanDirectory;
  OpenCardFile(s);
  s.searchLetter = "Z";
  for (auto _ : state) {
    std::int64_t found = 0;
    LetterScan(s, [&found](std::int32_t) {
      ++found;
      return ScanOutcome::next;
    });
    benchmark::DoNotOptimize(found);
    if (found != 0) state.SkipWithError("the scan found a card");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.cardCount) * kRecordSize);
}

// ReadCard alone over every card, from the last down to the first: the card store's own share.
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

// For reference: `cat tfc1 > /dev/null` itself, a process started for each round.
void CatToDevNull(benchmark::State& state) {
  const std::string file = (scanDirectory / kCardFileName).string();
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execl("/bin/cat", "cat", file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("cat failed");
  }
}

}  // namespace
}  // namespace tf::bench

int main(int argc, char** argv) {
  using namespace tf::bench;
  benchmark::Initialize(&argc, argv);
  ScratchDir dir;
  scanDirectory = dir.path();
  WriteBenchCardFile(scanDirectory / tf::kCardFileName, kBenchCards);
  // Warm cache: both contenders find the file in memory.
  ReadWholeFile(scanDirectory / tf::kCardFileName);
  benchmark::RegisterBenchmark("ReadFile", ReadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("CatToDevNull", CatToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("ReadEveryCard", ReadEveryCard)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("LetterScan", LetterScanThatFindsNothing)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("ReadEveryCard", "ReadFile", 2.0);
  reporter.PrintRatio("LetterScan", "ReadFile", 2.0);
  std::printf("peak resident memory of this benchmark: %ld KiB\n", PeakMemoryKiB());
  benchmark::Shutdown();
  return 0;
}
