// Cards as CSV: our own columns on the way out; on the way in our own, Google Contacts',
// Outlook's and Thunderbird's columns, matched by name in any order, the layout told by its own.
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
#include "interchange/csv.h"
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
  void values(const CsvRecord& fields, CardValues& values) const;

  // The card one record makes, as makeCard makes it of the record's values, or why it makes none;
  // `values` is room for the texts when they need it.
  bool card(const CsvRecord& fields, CardValues& values, CardRecord& card, std::string& reason) const;

 private:
  CsvColumns() = default;

  // A Google phone's columns: its value, its label and its type.
  struct GooglePhone {
    std::size_t value, label, type;
  };

  void placeColumns();
  std::size_t place(const char* name) const;
  // A field's text from our own column, else from the first of its aliases that holds anything.
  std::string_view firstOf(const CsvRecord& fields, std::size_t field) const;
  std::string_view partOf(const CsvRecord& fields, std::size_t part) const;
  std::string contactFromParts(const CsvRecord& fields) const;
  void findUnread(const std::vector<std::string>& header);
  void leftOut(const CsvRecord& fields, const CardValues& values, std::vector<std::string>& names) const;
  void addressFromParts(const CsvRecord& fields, CardValues& values) const;
  void googlePhones(const CsvRecord& fields, CardValues& values) const;
  bool directCard(const CsvRecord& fields, CardRecord& card) const;

  std::map<std::string, std::size_t> columns_;  // upper-cased name to its place
  unsigned layout_ = 0;                         // the layouts whose columns are read, a bit each
  std::vector<std::string> header_;             // each column's name as the header gives it
  struct Unread {
    std::size_t column;
    std::string name;
  };
  std::vector<Unread> unread_;        // the columns no text of a card is read from
  std::size_t telephoneColumns_ = 0;  // the most columns the telephone or the fax is read from
  // The places found once from the header, so that a record is read by place alone: each card
  // field's own column then its aliases, the parts of a name, of an address, and Google's phones.
  std::vector<std::vector<std::size_t>> fieldColumns_;
  bool ownContact_ = false;
  bool ownAddress_ = false;
  std::vector<std::array<std::size_t, 2>> nameColumns_;
  std::vector<std::size_t> addressColumns_;
  std::vector<std::size_t> homePostCodes_;
  std::vector<GooglePhone> googlePhones_;
  // Whether every text comes whole from a column of its own or an alias, with nothing made of
  // parts: then a record's texts go straight into its card, each field in the order of the record.
  bool direct_ = false;
  struct DirectField {
    std::size_t entry;   // in kCardFields
    std::size_t column;  // its only column in the header; kNoColumn when it has none or several
    FieldLayout layout;
    bool date;
  };
  std::vector<DirectField> directFields_;
};

}  // namespace tf
