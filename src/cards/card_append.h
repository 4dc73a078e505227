// The card file as an import meets it: opened or created as the screen does, locked without
// waiting, counted by the start-up rule, and appended to in one step that is undone on failure.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "cards/record_file.h"

namespace tf {

class CardAppend {
 public:
  // Opens "tfc1" in the directory, creating it empty when missing, and takes its lock without
  // waiting. Throws FileError ("Permission denied") when a copy of the screen holds it.
  static CardAppend open(const std::filesystem::path& directory,
                         const SystemCalls& calls = realSystemCalls());
  // The same for a check, which writes nothing: a missing "tfc1" is not created and gives nothing
  // (an import would find it empty). The lock is still tried, so a check meets what an import would.
  static std::optional<CardAppend> openForCheck(const std::filesystem::path& directory,
                                                const SystemCalls& calls = realSystemCalls());

  // The cards before the import: the length divided by 294, rounded to the nearest, a half to even.
  std::int32_t cardCount() const { return cardCount_; }
  // Calls `visit` with each card before the import, in order, with its number.
  void forEachCard(const std::function<void(std::int32_t number, const CardRecord& card)>& visit) const;
  // Appends the cards after the last one, numbering them on from it, in one write, and makes them
  // durable. On any failure "tfc1" is put back as it was (length and bytes) before the FileError
  // goes on.
  void append(std::vector<CardRecord> cards);

 private:
  CardAppend(Descriptor fd, std::filesystem::path path, off_t length);
  void readAll(std::uint8_t* buffer, std::size_t count, off_t offset) const;
  void writeAll(const std::vector<std::uint8_t>& bytes, off_t offset) const;
  void putBack(const std::vector<std::uint8_t>& tail) const noexcept;

  Descriptor fd_;
  std::filesystem::path path_;
  off_t length_ = 0;  // the file's length when it was opened
  std::int32_t cardCount_ = 0;
};

}  // namespace tf
