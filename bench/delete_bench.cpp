// One deletion (a compaction) in a million-card file, against copying the file and syncing the copy.
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "bench_cards.h"
#include "cards/card_file.h"

namespace tf::bench {
namespace {

std::filesystem::path deleteDirectory;

// Removes the middle card: "tfc1" is read once and written once less a card, synced and renamed.
void DeleteCard(benchmark::State& state) {
  CardStore store;
  store.directory = deleteDirectory;
  OpenCardFile(store);
  for (auto _ : state) CompactCardFile(store, store.cardCount / 2);
  state.counters["cards left"] = store.cardCount;
}

// The baseline: "tfc1" copied in 1 MiB chunks into a new file, and the copy synced, as
// `cp tfc1 copy && sync copy`. The copy of the last round is removed outside the timing, so the
// freeing of its pages is not counted against the baseline.
void CopyAndSync(benchmark::State& state) {
  const std::filesystem::path from = deleteDirectory / kCardFileName;
  const std::filesystem::path to = deleteDirectory / "copy";
  std::vector<char> chunk(1 << 20);
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(to.c_str());
    state.ResumeTiming();
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (in < 0 || out < 0) throw std::runtime_error("cannot open the files to copy");
    ssize_t got;
    while ((got = ::read(in, chunk.data(), chunk.size())) > 0) {
      if (::write(out, chunk.data(), static_cast<std::size_t>(got)) != got)
        throw std::runtime_error("short write");
    }
    if (::fsync(out) < 0) throw std::runtime_error("fsync failed");
    ::close(in);
    ::close(out);
  }
}

}  // namespace
}  // namespace tf::bench

int main(int argc, char** argv) {
  using namespace tf::bench;
  benchmark::Initialize(&argc, argv);
  ScratchDir dir;
  deleteDirectory = dir.path();
  WriteBenchCardFile(deleteDirectory / tf::kCardFileName, kBenchCards);
  ReadWholeFile(deleteDirectory / tf::kCardFileName);
  benchmark::RegisterBenchmark("CopyAndSync", CopyAndSync)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(5);
  benchmark::RegisterBenchmark("DeleteCard", DeleteCard)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(5);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("DeleteCard", "CopyAndSync", 1.3);
  std::printf("peak resident memory of this benchmark: %ld KiB\n", PeakMemoryKiB());
  benchmark::Shutdown();
  return 0;
}
