// A sync with nothing changed, 10,000 and 100,000 cards each with its file: the card file, the
// state (at 100,000 cards over 40 MB, read a piece at a time) and every file read and compared,
// nothing written; and 10,000 cards with their to-dos.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cards/card_append.h"
#include "cards/card_date.h"
#include "cards/card_record.h"
#include "support/temp_dir.h"
#include "sync/sync_run.h"

namespace tf::bench {
namespace {

// A card with every field but the dates filled, different from the others.
CardRecord BenchCard(int k) {
  CardRecord card = blankCard();
  const std::string n = std::to_string(k);
  card.setField(Field::company, "Company " + n);
  card.setField(Field::contact, "Contact " + n);
  for (Field line : {Field::address1, Field::address2, Field::address3})
    card.setField(line, n + " Long Street");
  card.setField(Field::postCode, "LS1 1AA");
  card.setField(Field::telNo, "0113 " + n);
  card.setField(Field::faxNo, "0113 9" + n);
  card.setField(Field::notes, "Notes of card " + n);
  return card;
}

void NothingChanged(benchmark::State& state) {
  const char* root = std::getenv("TELEFILER_BENCH_DIR");
  if (root && *root) ::setenv("TMPDIR", root, 1);
  testing::TempDir directory("sync-bench");
  std::vector<CardRecord> cards;
  const auto count = static_cast<int>(state.range(0));
  for (int k = 0; k < count; ++k) cards.push_back(BenchCard(k));
  CardAppend::open(directory.path()).append(cards);
  SyncRequest request;
  request.cards = directory.path();
  request.folder = directory.path() / "contacts";
  std::ostringstream out;
  std::ostringstream err;
  if (runSyncOnce(request, out, err) != 0) throw std::runtime_error("the first sync failed: " + err.str());
  for (auto _ : state) {
    out.str("");
    if (runSyncOnce(request, out, err) != 0) throw std::runtime_error("the sync failed: " + err.str());
  }
  if (out.str().find("0 cards written") == std::string::npos)
    throw std::runtime_error("the sync changed something");
  state.counters["cards"] = count;
}
BENCHMARK(NothingChanged)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same with --tasks, every card with a phone-back day and so a to-do: both folders and both
// states read, nothing written.
void NothingChangedWithTasks(benchmark::State& state) {
  const char* root = std::getenv("TELEFILER_BENCH_DIR");
  if (root && *root) ::setenv("TMPDIR", root, 1);
  testing::TempDir directory("sync-bench");
  std::vector<CardRecord> cards;
  const auto count = static_cast<int>(state.range(0));
  for (int k = 0; k < count; ++k) {
    cards.push_back(BenchCard(k));
    setCardDate(cards.back(), Field::phoneBackDay, {1 + k % 28, 1 + k % 12, 2027});
  }
  CardAppend::open(directory.path()).append(cards);
  SyncRequest request;
  request.cards = directory.path();
  request.folder = directory.path() / "contacts";
  request.tasks = directory.path() / "tasks";
  std::ostringstream out;
  std::ostringstream err;
  if (runSyncOnce(request, out, err) != 0) throw std::runtime_error("the first sync failed: " + err.str());
  for (auto _ : state) {
    out.str("");
    if (runSyncOnce(request, out, err) != 0) throw std::runtime_error("the sync failed: " + err.str());
  }
  if (out.str().find("0 cards written") == std::string::npos ||
      out.str().find("to-dos: 0 made, 0 completed, 0 changed, 0 read back") == std::string::npos)
    throw std::runtime_error("the sync changed something");
  state.counters["cards"] = count;
}
BENCHMARK(NothingChangedWithTasks)->Arg(10'000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace tf::bench

BENCHMARK_MAIN();
