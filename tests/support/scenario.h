// Scenario tests: the whole program on the fake terminal in a temporary directory, keys in,
// screens and card-file bytes out.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cards/card_record.h"
#include "console/fake_terminal.h"
#include "console/text_screen.h"
#include "shell/main_menu.h"

namespace tf::testing {

// A fresh directory, removed with everything in it when the test ends.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "telefiler-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const char* name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A card as the editors leave it: each typed text followed by "_" up to its field's width.
inline CardRecord TypedCard(std::int32_t sequence,
                            std::initializer_list<std::pair<Field, std::string>> typed) {
  CardRecord card = blankCard();
  card.sequence = sequence;
  for (const auto& [field, text] : typed) {
    std::string value = text;
    value.resize(layoutOf(field).width, '_');
    card.setField(field, value);
  }
  return card;
}

inline void WriteCards(const std::filesystem::path& path, const std::vector<CardRecord>& cards) {
  std::vector<std::uint8_t> bytes;
  for (const CardRecord& card : cards) {
    const auto record = encodeCard(card);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  WriteBytes(path, bytes);
}

inline std::vector<CardRecord> ReadCards(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  std::vector<CardRecord> cards;
  for (std::size_t offset = 0; offset + kRecordSize <= bytes.size(); offset += kRecordSize) {
    cards.push_back(decodeCard(bytes.data() + offset));
  }
  return cards;
}

// The 25 rows of a screen as text, one line each.
inline std::string ScreenText(const TextScreen& screen) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += screen.rowText(row) + "\n";
  return text;
}

// One letter per cell of a row: "b" for white on blue, "k" for white on black, "?" for any other pair.
inline std::string ColourRow(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    const Colours c = screen.at(row, column).colours;
    if (c == Colours{7, 1}) {
      text += 'b';
    } else if (c == Colours{7, 0}) {
      text += 'k';
    } else {
      text += '?';
    }
  }
  return text;
}

inline std::string ColourText(const TextScreen& screen) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += ColourRow(screen, row) + "\n";
  return text;
}

// The program run on a script of keys in a temporary directory.
struct Scenario {
  TempDir dir;
  FakeTerminal terminal;
  int exitStatus = -1;
  bool scriptRanOut = false;

  std::filesystem::path cardFile() const { return dir / "tfc1"; }

  // Runs the program until it ends or its script runs out; the last frame is terminal.lastFrame.
  Scenario& run() {
    try {
      exitStatus = RunTelefiler(terminal, dir.path());
    } catch (const ScriptExhausted&) {
      scriptRanOut = true;
    }
    return *this;
  }
  const TextScreen& screen() const { return terminal.lastFrame; }
  std::string row(int r) const { return screen().rowText(r); }
  // The text of a row from a column, `length` characters long.
  std::string text(int r, int column, std::size_t length) const { return row(r).substr(column - 1, length); }
};

}  // namespace tf::testing
