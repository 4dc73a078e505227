#include "interchange/csv.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tf {

CsvStream::CsvStream(char separator) : separator_(separator) {
  for (const char c : {'"', separator, '\r', '\n'}) stops_[static_cast<unsigned char>(c)] = true;
}

// A piece is taken a run at a time: the characters up to the next one that means something are
// appended whole, and that one goes through take().
void CsvStream::feed(std::string_view text) {
  while (!text.empty()) {
    const std::size_t run = plainRun(text);
    if (run > 0) {
      append(text.substr(0, run));
      fieldStarted_ = true;
      text.remove_prefix(run);
    }
    if (text.empty()) return;
    take(text.front());
    text.remove_prefix(1);
  }
}

// How many of the text's first characters are only text of the field under way: none while a quote
// or a CR is held back; inside quotes, those up to a quote; outside, those up to a quote, the
// separator or a line end.
std::size_t CsvStream::plainRun(std::string_view text) const {
  if (quoteSeen_ || afterCarriageReturn_) return 0;
  std::size_t n = 0;
  if (quoted_) {
    const void* quote = std::memchr(text.data(), '"', text.size());
    return quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - text.data()) : text.size();
  }
  while (n < text.size() && !stops_[static_cast<unsigned char>(text[n])]) ++n;
  return n;
}

void CsvStream::finish() {
  if (quoteSeen_) {
    quoteSeen_ = false;
    quoted_ = false;
  }
  if (quoted_) record_.unterminated = true;
  endRecord();
}

bool CsvStream::next(CsvRecord& record) { return ready_.pop(record); }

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
      append("\"");
      return;
    }
    quoted_ = false;
  }
  if (quoted_) {
    if (c == '"') {
      quoteSeen_ = true;
    } else {
      append({&c, 1});
    }
  } else if (c == '\r' || c == '\n') {
    afterCarriageReturn_ = c == '\r';
    endRecord();
  } else if (c == '"' && field().empty() && !fieldStarted_) {
    quoted_ = fieldStarted_ = true;
  } else if (c == separator_) {
    endField();
  } else {
    append({&c, 1});
    fieldStarted_ = true;
  }
}

// The field under way, in the record under way.
std::string& CsvStream::field() {
  std::vector<std::string>& fields = record_.fields;
  if (fields.size() <= fieldCount_) fields.emplace_back();
  return fields[fieldCount_];
}

void CsvStream::append(std::string_view run) {
  field() += run;
  recordBytes_ += run.size();
}

void CsvStream::endField() {
  // A line that holds only commas still has fields, so a record is under way from here on.
  field();
  ++fieldCount_;
  std::vector<std::string>& fields = record_.fields;
  if (fieldCount_ < fields.size()) fields[fieldCount_].clear();
  fieldStarted_ = false;
  ++recordBytes_;
}

// A line with nothing at all on it is no record. The record ended changes places with a slot of
// the queue, whose strings the next record reuses.
void CsvStream::endRecord() {
  if (fieldStarted_ || !field().empty() || fieldCount_ > 0) {
    endField();
    record_.fields.resize(fieldCount_);
    std::swap(record_, ready_.push());
  }
  record_.unterminated = false;
  if (!record_.fields.empty()) record_.fields.front().clear();
  fieldCount_ = 0;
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
