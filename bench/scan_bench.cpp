// A letter scan over a million cards that finds nothing, against reading the card file once.
#include <sys/wait.h>

#include <string>

#include "bench_cards.h"
#include "cards/card_file.h"
#include "console/text_ops.h"

namespace tf::bench {
namespace {

std::filesystem::path scanDirectory;

// The leading blanks of company go, in cardBuffer only, as the letter scans strip them.
void StripCompany(CardRecord& card) {
  card.setField(Field::company, trimLeading(card.field(Field::company)));
}

// The same result, with the strip skipped for a company that starts with no blank (for it the
// strip changes nothing): what the scan costs once it stops building two strings per card.
void StripCompanyWhenBlank(CardRecord& card) {
  if (card.field(Field::company).front() == ' ') StripCompany(card);
}

// The first letter of the company, upper-cased, as one character: no string built.
bool StartsWithLetter(const CardRecord& card, char letter) {
  char first = card.field(Field::company).front();
  if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  return first == letter;
}

// The scan with no string built per card at all: the floor for the screens' share.
void LeanScan(benchmark::State& state) {
  CardStore store;
  store.directory = scanDirectory;
  OpenCardFile(store);
  for (auto _ : state) {
    std::int64_t found = 0;
    for (std::int32_t counter = store.cardCount; counter >= 1; --counter) {
      ReadCard(store, counter);
      StripCompanyWhenBlank(store.cardBuffer);
      if (StartsWithLetter(store.cardBuffer, 'Z')) ++found;
    }
    benchmark::DoNotOptimize(found);
    if (found != 0) state.SkipWithError("the scan found a card");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(store.cardCount) * kRecordSize);
}

// The scan of the find and delete screens: every card read from the last down to the first, the
// leading blanks of its company stripped, its first letter compared with one no card starts with.
template <void (*strip)(CardRecord&)>
void Scan(benchmark::State& state) {
  CardStore store;
  store.directory = scanDirectory;
  OpenCardFile(store);
  const std::string searchLetter = "Z";
  for (auto _ : state) {
    std::int64_t found = 0;
    for (std::int32_t counter = store.cardCount; counter >= 1; --counter) {
      ReadCard(store, counter);
      strip(store.cardBuffer);
      if (upperCase(store.cardBuffer.field(Field::company).substr(0, 1)) == searchLetter) ++found;
    }
    benchmark::DoNotOptimize(found);
    if (found != 0) state.SkipWithError("the scan found a card");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(store.cardCount) * kRecordSize);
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
  benchmark::RegisterBenchmark("LetterScan", Scan<StripCompany>)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("LetterScanStripWhenBlank", Scan<StripCompanyWhenBlank>)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("LeanScan", LeanScan)->Unit(benchmark::kMillisecond)->UseRealTime();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("ReadEveryCard", "ReadFile", 2.0);
  reporter.PrintRatio("LetterScan", "ReadFile", 2.0);
  reporter.PrintRatio("LetterScanStripWhenBlank", "ReadFile", 2.0);
  reporter.PrintRatio("LeanScan", "ReadFile", 2.0);
  std::printf("peak resident memory of this benchmark: %ld KiB\n", PeakMemoryKiB());
  benchmark::Shutdown();
  return 0;
}
