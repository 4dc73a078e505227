// Card files for tests: cards as the editors leave them, and tfc1 bytes written and read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cards/card_record.h"

namespace tf::testing {

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file's bytes as text, and a text written as a file's bytes.
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A text as the editors leave it in a field: followed by "_" up to the width.
inline std::string Typed(std::string_view text, std::size_t width) {
  std::string value(text);
  value.resize(width, '_');
  return value;
}

// A card as the editors leave it: each typed text followed by "_" up to its field's width.
inline CardRecord TypedCard(std::int32_t sequence,
                            std::initializer_list<std::pair<Field, std::string>> typed) {
  CardRecord card = blankCard();
  card.sequence = sequence;
  for (const auto& [field, text] : typed) card.setField(field, Typed(text, layoutOf(field).width));
  return card;
}

// Cards numbered from 1 with these companies, every other field untouched.
inline std::vector<CardRecord> CompanyCards(const std::vector<std::string>& companies) {
  std::vector<CardRecord> cards;
  for (const std::string& company : companies) {
    cards.push_back(TypedCard(static_cast<std::int32_t>(cards.size() + 1), {{Field::company, company}}));
  }
  return cards;
}

// The bytes of a card file holding these cards.
inline std::vector<std::uint8_t> CardBytes(const std::vector<CardRecord>& cards) {
  std::vector<std::uint8_t> bytes;
  for (const CardRecord& card : cards) {
    const auto record = encodeCard(card);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

inline void WriteCards(const std::filesystem::path& path, const std::vector<CardRecord>& cards) {
  WriteBytes(path, CardBytes(cards));
}

inline std::vector<CardRecord> ReadCards(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  std::vector<CardRecord> cards;
  for (std::size_t offset = 0; offset + kRecordSize <= bytes.size(); offset += kRecordSize) {
    cards.push_back(decodeCard(bytes.data() + offset));
  }
  return cards;
}

}  // namespace tf::testing
