// Cards as CSV: our own columns on the way out; on the way in our own, Google Contacts' and
// Outlook's columns, matched by name in any order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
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

  // The texts one record gives a card.
  CardValues values(const std::vector<std::string>& fields) const;

 private:
  bool has(const char* name) const;
  std::string get(const std::vector<std::string>& fields, const char* name) const;
  // A field's text from our own column, else from the first of its aliases that holds anything.
  std::string firstOf(const std::vector<std::string>& fields, const CardField& field) const;
  std::string contactFromParts(const std::vector<std::string>& fields) const;
  std::vector<std::string> addressFromParts(const std::vector<std::string>& fields) const;
  void googlePhones(const std::vector<std::string>& fields, CardValues& values) const;

  std::map<std::string, std::size_t> columns_;  // upper-cased name to its place
};

}  // namespace tf
