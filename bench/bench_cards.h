// What the card-file benchmarks share: a scratch directory, a card file of a million cards, and a
// reporter that gives the ratio of a measured operation to its baseline.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cards/record_file.h"

namespace tf::bench {

inline constexpr std::int32_t kBenchCards = 1'000'000;

// Where the benchmarks put their files: $TELEFILER_BENCH_DIR, else /var/tmp, which is on a disk
// where /tmp may be memory (a cold read from tmpfs measures nothing).
inline std::filesystem::path BenchRoot() {
  const char* chosen = std::getenv("TELEFILER_BENCH_DIR");
  return chosen && *chosen ? std::filesystem::path(chosen) : std::filesystem::path("/var/tmp");
}

// A fresh directory under BenchRoot(), removed with its files at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (BenchRoot() / "telefiler-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A card as typed: companies from "A" to "Y" (so a scan for "Z" finds nothing), one in seven with
// leading blanks for the scan to strip.
inline CardRecord BenchCard(std::int32_t n) {
  CardRecord card = blankCard();
  card.sequence = n;
  std::string company = (n % 7 == 0 ? "   " : "") + std::string(1, static_cast<char>('A' + n % 25)) +
                        "COMPANY " + std::to_string(n);
  company.resize(30, '_');
  card.setField(Field::company, company);
  card.setField(Field::contact, "J. SMITH_____________");
  card.setField(Field::telNo, "0123 456789____");
  return card;
}

// The same card with a company that starts with a digit: no letter scan ever shows it.
inline CardRecord DigitCard(std::int32_t n) {
  CardRecord card = BenchCard(n);
  std::string company = std::to_string(n % 10) + "COMPANY " + std::to_string(n);
  company.resize(30, '_');
  card.setField(Field::company, company);
  return card;
}

// Writes a card file of `count` cards numbered 1 to count.
inline void WriteBenchCardFile(const std::filesystem::path& path, std::int32_t count,
                               CardRecord (*make)(std::int32_t) = BenchCard) {
  RecordFile file = RecordFile::createFresh(path);
  for (std::int32_t n = 1; n <= count; ++n) file.writeNext(make(n));
  file.sync();
}

// Drops the file from the page cache: written back first, so every page is clean and goes.
inline void EvictFromCache(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  ::fsync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// Reads the whole file in 1 MiB chunks and throws the bytes away, as `cat file > /dev/null`.
inline std::size_t ReadWholeFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  std::vector<char> chunk(1 << 20);
  std::size_t total = 0;
  ssize_t got;
  while ((got = ::read(fd, chunk.data(), chunk.size())) > 0) total += static_cast<std::size_t>(got);
  ::close(fd);
  return total;
}

// The peak resident memory of this process so far, in KiB.
inline long PeakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The console report, remembering each benchmark's real time per iteration: the median when
// repetitions are asked for (--benchmark_repetitions), which a busy machine disturbs least.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = run.GetAdjustedRealTime();
        medians_.insert(name);
      } else if (run.run_type == Run::RT_Iteration && medians_.count(name) == 0) {
        times_[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Prints measured / baseline, with the target it is held to.
  void PrintRatio(const std::string& measured, const std::string& baseline, double target) const {
    const auto m = times_.find(measured);
    const auto b = times_.find(baseline);
    if (m == times_.end() || b == times_.end() || b->second <= 0) return;
    const double ratio = m->second / b->second;
    std::printf("ratio %s / %s = %.2f (target at most %.1f: %s)\n", measured.c_str(), baseline.c_str(), ratio,
                target, ratio <= target ? "met" : "NOT met");
  }

 private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

}  // namespace tf::bench
