#include "interchange/csv.h"

#include <algorithm>

namespace tf {

CsvStream::CsvStream(char separator) : separator_(separator) {}

void CsvStream::feed(std::string_view text) {
  for (const char c : text) take(c);
}

void CsvStream::finish() {
  if (quoteSeen_) {
    quoteSeen_ = false;
    quoted_ = false;
  }
  if (quoted_) record_.unterminated = true;
  endRecord();
}

bool CsvStream::next(CsvRecord& record) {
  if (ready_.empty()) return false;
  record = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

// One character. Inside quotes a quote is held back until the next character tells a doubled
// quote from a closing one; a line end (CRLF, LF or CR) outside quotes ends the record.
void CsvStream::take(char c) {
  if (afterCarriageReturn_ && c == '\n') {
    afterCarriageReturn_ = false;
    return;
  }
  afterCarriageReturn_ = false;
  if (quoteSeen_) {
    quoteSeen_ = false;
    if (c == '"') {
      append('"');
      return;
    }
    quoted_ = false;
  }
  if (quoted_) {
    if (c == '"') {
      quoteSeen_ = true;
    } else {
      append(c);
    }
  } else if (c == '\r' || c == '\n') {
    afterCarriageReturn_ = c == '\r';
    endRecord();
  } else if (c == '"' && field_.empty() && !fieldStarted_) {
    quoted_ = fieldStarted_ = true;
  } else if (c == separator_) {
    endField();
  } else {
    append(c);
    fieldStarted_ = true;
  }
}

void CsvStream::append(char c) {
  field_ += c;
  ++recordBytes_;
}

void CsvStream::endField() {
  // A line that holds only commas still has fields, so a record is under way from here on.
  record_.fields.push_back(std::move(field_));
  field_.clear();
  fieldStarted_ = false;
  ++recordBytes_;
}

// A line with nothing at all on it is no record.
void CsvStream::endRecord() {
  if (fieldStarted_ || !field_.empty() || !record_.fields.empty()) {
    endField();
    ready_.push_back(std::move(record_));
  }
  record_ = {};
  field_.clear();
  fieldStarted_ = false;
  recordBytes_ = 0;
}

std::string csvField(std::string_view value) {
  if (std::none_of(value.begin(), value.end(), csvQuoted)) return std::string(value);
  std::string out = "\"";
  for (const char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += csvField(fields[i]);
  }
  line += "\r\n";
  return line;
}

std::vector<CsvRecord> parseCsv(std::string_view text, char separator) {
  CsvStream stream(separator);
  stream.feed(text);
  stream.finish();
  std::vector<CsvRecord> records;
  for (CsvRecord record; stream.next(record);) records.push_back(std::move(record));
  return records;
}

CsvRecord firstCsvRecord(std::string_view text, char separator) {
  CsvStream stream(separator);
  stream.feed(text);
  CsvRecord record;
  if (stream.next(record)) return record;
  stream.finish();
  return stream.next(record) ? record : CsvRecord{};
}

}  // namespace tf
