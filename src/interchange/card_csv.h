// Cards as CSV: our own columns on the way out; on the way in our own, Google Contacts' and
// Outlook's columns, matched by name in any order.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "interchange/card_fields.h"
#include "interchange/card_values.h"
#include "text/text_buffer.h"

namespace tf {

// The header line of an export, CRLF included.
std::string csvHeaderLine();

// One card's line: its number, then its texts without fill and its dates as the card shows them.
std::string csvCardLine(const CardRecord& card, std::int32_t number);

// The same line appended to `out`, from the card's record as the file stores it (294 bytes).
void appendCsvCardLine(TextBuffer& out, const std::uint8_t* record, std::int32_t number);

// The columns of a CSV file's header that say where each of a card's texts is.
class CsvColumns {
 public:
  // The columns the header names; nothing when it names none we know.
  static std::optional<CsvColumns> fromHeader(const std::vector<std::string>& header);

  // How many of the header's columns are ones a card's text is read from.
  static std::size_t knownColumns(const std::vector<std::string>& header);

  // The texts one record gives a card, put into `values` (whose strings are reused, not remade).
  void values(const std::vector<std::string>& fields, CardValues& values) const;

 private:
  CsvColumns() = default;

  // A Google phone's columns: its value, its label and its type.
  struct GooglePhone {
    std::size_t value, label, type;
  };

  void placeColumns();
  std::size_t place(const char* name) const;
  // A field's text from our own column, else from the first of its aliases that holds anything.
  std::string_view firstOf(const std::vector<std::string>& fields, std::size_t field) const;
  std::string contactFromParts(const std::vector<std::string>& fields) const;
  void addressFromParts(const std::vector<std::string>& fields, std::vector<std::string>& lines) const;
  void googlePhones(const std::vector<std::string>& fields, CardValues& values) const;

  std::map<std::string, std::size_t> columns_;  // upper-cased name to its place
  // The places found once from the header, so that a record is read by place alone: each card
  // field's own column then its aliases, the parts of a name, of an address, and Google's phones.
  std::vector<std::vector<std::size_t>> fieldColumns_;
  bool ownContact_ = false;
  bool ownAddress_ = false;
  std::vector<std::array<std::size_t, 2>> nameColumns_;
  std::vector<std::size_t> addressColumns_;
  std::vector<GooglePhone> googlePhones_;
};

}  // namespace tf
