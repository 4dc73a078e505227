// Any bytes as a card file: it opens, every card reads, and a compaction leaves the cards that stay
// numbered 1, 2, 3... by place, without a crash, a hang or a stray file.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/card_file.h"
#include "support/temp_dir.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = ::write(fd, data + done, size - done);
    if (put <= 0) abort();
    done += static_cast<std::size_t>(put);
  }
  ::close(fd);
}

void Check(bool holds) {
  if (!holds) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One scratch directory for the whole run, removed when the fuzzer ends.
  static const tf::testing::TempDir dir("fuzz");
  WriteFile(dir.path() / tf::kCardFileName, data, size);
  tf::CardStore store;
  store.directory = dir.path();
  tf::OpenCardFile(store);
  const std::int32_t count = store.cardCount;
  Check(static_cast<std::size_t>(count) * tf::kRecordSize <= size + tf::kRecordSize / 2);
  // Both scan orders see the same cards.
  std::vector<tf::CardRecord> cards(static_cast<std::size_t>(count));
  for (std::int32_t n = count; n >= 1; --n) {
    tf::ReadCard(store, n);
    cards[static_cast<std::size_t>(n - 1)] = store.cardBuffer;
  }
  for (std::int32_t n = 1; n <= count; ++n) {
    tf::ReadCard(store, n);
    Check(store.cardBuffer == cards[static_cast<std::size_t>(n - 1)]);
  }
  if (count == 0) return 0;
  const std::int32_t k = 1 + data[0] % count;
  std::vector<tf::CardRecord> kept;
  for (std::int32_t n = 1; n <= count; ++n) {
    tf::CardRecord card = cards[static_cast<std::size_t>(n - 1)];
    if (n == k || card.sequence <= 0) continue;
    card.sequence = static_cast<std::int32_t>(kept.size() + 1);
    kept.push_back(card);
  }
  tf::CompactCardFile(store, k);
  Check(store.cardCount == static_cast<std::int32_t>(kept.size()));
  Check(std::filesystem::file_size(dir.path() / tf::kCardFileName) == kept.size() * tf::kRecordSize);
  Check(!std::filesystem::exists(std::filesystem::symlink_status(dir.path() / tf::kTemporaryFileName)));
  for (std::int32_t n = 1; n <= store.cardCount; ++n) {
    tf::ReadCard(store, n);
    Check(store.cardBuffer == kept[static_cast<std::size_t>(n - 1)]);
  }
  return 0;
}
