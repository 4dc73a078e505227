// Comma-separated values as spreadsheets and mail programs read and write them: fields quoted when
// they hold a comma, a quote or a line break, inner quotes doubled, CRLF at the end of each line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tf {

// One field, quoted when it holds a comma, a quote, CR or LF.
std::string csvField(std::string_view value);

// A whole line: the fields joined by commas, ended by CRLF.
std::string csvLine(const std::vector<std::string>& fields);

struct CsvRecord {
  std::vector<std::string> fields;
  bool unterminated = false;  // the text ended inside a quoted field
};

// Splits a text into records, its fields between separators (a comma, or the semicolon or tab of
// some spreadsheets). A record ends at CRLF, LF or CR outside quotes; a quoted field may hold any of
// them. Lines with nothing on them are passed over. A quote inside an unquoted field, or after a
// closing quote, is taken as text.
std::vector<CsvRecord> parseCsv(std::string_view text, char separator = ',');

// The first record of a text, as parseCsv reads it; no fields when there is none.
CsvRecord firstCsvRecord(std::string_view text, char separator);

}  // namespace tf
