// Any bytes into the interchange. As a file to import (also after the first bytes of UTF-16 of
// either order), as CSV and as vCards (also inside a card and
// under our own header, so that the fuzzer reaches the properties and columns at once) and as the
// text of each field, every reader and the making of a card from what it read run without a crash
// or a sanitizer report, and every card the import made, exported in each format and imported
// again (also in UTF-16), comes back byte for byte. As a card file, every card comes back the same
// way with each text as it was (a NUL, which shows as a blank, as a blank) and each date as card
// entry stores it, or refused by name. As the lines of a to-do, it is read, and a rewrite of it
// reads back as the due and status it set.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "interchange/card_csv.h"
#include "interchange/card_fields.h"
#include "interchange/card_import.h"
#include "interchange/card_values.h"
#include "interchange/card_vcard.h"
#include "interchange/csv.h"
#include "interchange/vcard.h"
#include "interchange/vtodo.h"
#include "text/utf8.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

// Keeps the card that values make, when they make one.
void keep(const tf::CardValues& values, std::vector<tf::CardRecord>& cards) {
  tf::CardOrReason made = tf::cardFromValues(values);
  if (made.reason.empty()) cards.push_back(made.card);
}

// Every reader over one text; the cards made of the records read are added to `cards`.
void readAll(std::string_view text, std::vector<tf::CardRecord>& cards) {
  for (const tf::ImportRecord& record : tf::readImportFile(text).records)
    if (record.reason.empty()) cards.push_back(record.card);
  for (const tf::Vcard& vcard : tf::parseVcards(text)) keep(tf::valuesFromVcard(vcard), cards);
  const std::vector<tf::CsvRecord> rows = tf::parseCsv(text);
  // The rows are the same whatever pieces the text comes in.
  const std::size_t piece = text.empty() ? 1 : 1 + static_cast<unsigned char>(text.back()) % 97;
  tf::CsvStream stream;
  std::vector<tf::CsvRecord> pieced;
  const auto takeReady = [&] {
    for (tf::CsvRecord row; stream.next(row);) pieced.push_back(row);
  };
  for (std::size_t at = 0; at < text.size(); at += piece) {
    stream.feed(text.substr(at, piece));
    takeReady();
  }
  stream.finish();
  takeReady();
  check(pieced.size() == rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k)
    check(pieced[k].fields() == rows[k].fields() && pieced[k].unterminated == rows[k].unterminated);
  if (rows.empty()) return;
  const auto columns = tf::CsvColumns::fromHeader(rows.front().fields());
  tf::CardValues values, spare;
  for (std::size_t k = 1; columns && k < rows.size(); ++k) {
    columns->values(rows[k], values);
    keep(values, cards);
    // A record's card, however it is made, is the card its values make.
    tf::CardRecord card;
    std::string reason;
    const tf::CardOrReason made = tf::cardFromValues(values);
    check(columns->card(rows[k], spare, card, reason) == made.reason.empty());
    check(reason == made.reason && (!reason.empty() || card == made.card));
  }
}

// The text as each field of a contact on its own, kept where the import would take it.
void keepInEachField(std::string_view text, std::vector<tf::CardRecord>& cards) {
  for (const tf::CardField& field : tf::kCardFields) {
    tf::CardValues values;
    tf::valueSlot(values, field) = std::string(text);
    keep(values, cards);
  }
}

enum class Format { csv, vcard4, vcard3 };

// The cards as an export in one format writes them.
std::string exported(const std::vector<tf::CardRecord>& cards, Format format) {
  std::string text = format == Format::csv ? tf::csvHeaderLine() : "";
  for (std::size_t k = 0; k < cards.size(); ++k) {
    if (format == Format::csv) {
      text += tf::csvCardLine(cards[k], static_cast<std::int32_t>(k + 1));
    } else {
      text += tf::vcardOf(cards[k], format == Format::vcard4 ? tf::VcardVersion::v4 : tf::VcardVersion::v3);
    }
  }
  return text;
}

// A UTF-8 text in little-endian UTF-16 with its byte-order mark, as Windows programs write it.
std::string utf16(std::string_view utf8) {
  std::string bytes = "\xFF\xFE";
  const auto unit = [&](char32_t c) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  };
  for (std::size_t at = 0; at < utf8.size();) {
    const std::optional<char32_t> c = tf::nextCodePoint(utf8, at);
    check(c.has_value());
    if (*c >= 0x10000) {
      unit(0xD800 + ((*c - 0x10000) >> 10));
      unit(0xDC00 + ((*c - 0x10000) & 0x3FF));
    } else {
      unit(*c);
    }
  }
  return bytes;
}

// What an import makes of an export: a card or the reason for each record, one record per card.
std::vector<tf::CardOrReason> imported(const std::vector<tf::CardRecord>& cards, Format format) {
  // An export of no card at all as vCards is an empty file, which the import does not take.
  if (cards.empty() && format != Format::csv) return {};
  const tf::ImportFile file = tf::readImportFile(exported(cards, format));
  check(file.error.empty());
  check(file.records.size() == cards.size());
  std::vector<tf::CardOrReason> made;
  for (const tf::ImportRecord& record : file.records) made.push_back({record.card, record.reason});
  // The same export in UTF-16 makes the same cards.
  const tf::ImportFile wide = tf::readImportFile(utf16(exported(cards, format)));
  check(wide.error.empty() && wide.records.size() == file.records.size());
  for (std::size_t k = 0; k < wide.records.size(); ++k)
    check(wide.records[k].card == file.records[k].card && wide.records[k].reason == file.records[k].reason);
  return made;
}

// A text field as it comes back: a NUL is exported as the blank it shows as.
std::string returned(std::string_view stored) {
  std::string text(stored);
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text;
}

bool isDatePart(tf::Field field) { return tf::layoutOf(field).datePart != tf::DatePart::none; }

// A refusal may only be of a date, which card entry would not have stored as it stands.
bool refusesADate(const std::string& reason) {
  for (const tf::CardField& field : tf::kCardFields)
    if (tf::isDate(field) && reason.starts_with(field.refusalName)) return true;
  return false;
}

// Cards an import made come back byte for byte.
void exactRoundTrip(const std::vector<tf::CardRecord>& cards, Format format) {
  const std::vector<tf::CardOrReason> back = imported(cards, format);
  for (std::size_t k = 0; k < cards.size(); ++k) {
    check(back[k].reason.empty());
    check(back[k].card.text == cards[k].text);
  }
}

// Cards of any card file come back with their texts as they were and their dates, unless refused,
// as card entry stores them: in the form a second round trip leaves as it is.
void roundTrip(const std::vector<tf::CardRecord>& cards, Format format) {
  const std::vector<tf::CardOrReason> first = imported(cards, format);
  std::vector<tf::CardRecord> made;
  for (std::size_t k = 0; k < cards.size(); ++k) {
    if (!first[k].reason.empty()) {
      check(refusesADate(first[k].reason));
      continue;
    }
    for (const tf::FieldLayout& layout : tf::kFields)
      if (!isDatePart(layout.field))
        check(first[k].card.field(layout.field) == returned(cards[k].field(layout.field)));
    made.push_back(first[k].card);
  }
  exactRoundTrip(made, format);
}

}  // namespace

// Any lines inside a to-do: read, and rewritten (reopened with a new due), the rewrite reads back as
// set.
void rewriteTodo(std::string_view bytes) {
  const std::string text = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:f\r\nX-TELEFILER-CARD:c\r\n" +
                           std::string(bytes) + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  if (!tf::readTodo(text).isTodo) return;
  tf::TodoWrite write;
  write.card = "c";
  write.look = tf::TodoLook{"Ring Ann, Acme", "Ann, Acme", "Telephone: 1"};
  write.due = tf::CalendarDate{17, 1, 2027};
  write.status = tf::TodoWrite::Status::open;
  const tf::TodoFacts facts = tf::readTodo(tf::rewrittenTodoText(text, write));
  check(facts.isTodo && facts.card == "c" && facts.due == write.due && !facts.done);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<tf::CardRecord> read;
  readAll(bytes, read);
  readAll("BEGIN:VCARD\r\n" + std::string(bytes) + "\r\nEND:VCARD\r\n", read);
  readAll(tf::csvHeaderLine() + std::string(bytes), read);
  // As UTF-16 of either order, with a byte-order mark and without one.
  using namespace std::string_view_literals;
  for (const std::string_view start : {"\xFF\xFE"sv, "\xFE\xFF"sv, "B\0E\0"sv, "\0B\0E"sv})
    readAll(std::string(start) + std::string(bytes), read);
  keepInEachField(bytes, read);
  rewriteTodo(bytes);

  std::vector<tf::CardRecord> cards;
  for (std::size_t at = 0; at + tf::kRecordSize <= size; at += tf::kRecordSize)
    cards.push_back(tf::decodeCard(data + at));
  for (const Format format : {Format::csv, Format::vcard4, Format::vcard3}) {
    roundTrip(cards, format);
    exactRoundTrip(read, format);
  }
  return 0;
}
