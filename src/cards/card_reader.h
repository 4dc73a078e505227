// A card file read from start to end by a program that only reads it: opened read-only, never
// created, never locked, so it works beside a copy of the screen that holds the file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "cards/card_record.h"
#include "cards/record_file.h"

namespace tf {

class CardReader {
 public:
  // Opens the card file for reading only; nothing when there is no file of that name. Any other
  // failure, or a name that is not a plain file, throws FileError.
  static std::optional<CardReader> open(const std::filesystem::path& path,
                                        const SystemCalls& calls = realSystemCalls());

  // The whole records the file held when it was opened: a save under way may have left a part of
  // a record at the end, and that part is no card yet.
  std::int32_t cardCount() const { return cardCount_; }
  // Reads the next card into `card`; false after the last. The cards come in file order.
  bool next(CardRecord& card);
  // The record number of the card next() gave last, from 1.
  std::int32_t cardNumber() const { return cardNumber_; }
  // Whether a file of this status is the card file itself (the same device and inode), under
  // whatever name it was found.
  bool isFile(const struct stat& status) const { return status.st_dev == device_ && status.st_ino == inode_; }

  // The records that follow the last card given, as the file stores them, in one piece: whole
  // records only, at most a read-ahead block of them; empty after the last. The first of them is
  // card `first`, and cardNumber() becomes the last. The bytes stay until the next read.
  struct Records {
    std::int32_t first = 0;
    std::span<const std::uint8_t> bytes;
  };
  Records nextRecords();

 private:
  CardReader(Descriptor fd, std::filesystem::path path, std::int32_t cardCount, const struct stat& status);
  void loadBlock();

  Descriptor fd_;
  std::filesystem::path path_;
  std::int32_t cardCount_ = 0;
  std::int32_t cardNumber_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  // Records are read a block at a time: [blockFirst_, blockFirst_ + blockCards_) are in block_.
  std::vector<std::uint8_t> block_;
  std::int32_t blockFirst_ = 1;
  std::int32_t blockCards_ = 0;
};

}  // namespace tf
