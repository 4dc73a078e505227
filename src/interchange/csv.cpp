#include "interchange/csv.h"

#include "text/text_lines.h"

namespace tf {

namespace {

// Reads records line by line, and each line one character at a time; `quoted` is true between an
// opening and a closing quote, where a line end is part of the field.
class CsvParser {
 public:
  CsvParser(std::string_view text, char separator) : rest_(text), separator_(separator) {}

  // The records, up to `limit` of them.
  std::vector<CsvRecord> run(std::size_t limit = static_cast<std::size_t>(-1)) {
    while (!rest_.empty() && records_.size() < limit) {
      const TextLine line = firstLine(rest_);
      rest_.remove_prefix(line.text.size() + line.end.size());
      for (std::size_t i = 0; i < line.text.size(); ++i) step(line.text, i);
      if (quoted_) {
        field_ += line.end;
      } else {
        endRecord();
      }
    }
    if (records_.size() < limit) {
      if (quoted_) record_.unterminated = true;
      endRecord();
    }
    return std::move(records_);
  }

 private:
  // One character of a line at `i`; a doubled quote inside quotes moves past both.
  void step(std::string_view line, std::size_t& i) {
    const char c = line[i];
    if (quoted_) {
      if (c != '"') {
        field_ += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        field_ += '"';
        ++i;
      } else {
        quoted_ = false;
      }
    } else if (c == '"' && field_.empty() && !fieldStarted_) {
      quoted_ = fieldStarted_ = true;
    } else if (c == separator_) {
      endField();
    } else {
      field_ += c;
      fieldStarted_ = true;
    }
  }

  void endField() {
    // A line that holds only commas still has fields, so a record is under way from here on.
    record_.fields.push_back(std::move(field_));
    field_.clear();
    fieldStarted_ = false;
  }

  // A line with nothing at all on it is no record.
  void endRecord() {
    if (fieldStarted_ || !field_.empty() || !record_.fields.empty()) {
      endField();
      records_.push_back(std::move(record_));
    }
    record_ = {};
    field_.clear();
    fieldStarted_ = false;
  }

  std::string_view rest_;  // the lines not read yet
  char separator_;
  bool quoted_ = false;
  bool fieldStarted_ = false;
  std::string field_;
  CsvRecord record_;
  std::vector<CsvRecord> records_;
};

}  // namespace

std::string csvField(std::string_view value) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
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
  return CsvParser(text, separator).run();
}

CsvRecord firstCsvRecord(std::string_view text, char separator) {
  std::vector<CsvRecord> records = CsvParser(text, separator).run(1);
  return records.empty() ? CsvRecord{} : std::move(records.front());
}

}  // namespace tf
