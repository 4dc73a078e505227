#include "interchange/csv.h"

namespace tf {

namespace {

// Reads records one character at a time; `quoted` is true between an opening and a closing quote.
class CsvParser {
 public:
  explicit CsvParser(std::string_view text) : text_(text) {}

  std::vector<CsvRecord> run() {
    while (i_ < text_.size()) step();
    if (quoted_) record_.unterminated = true;
    endRecord();
    return std::move(records_);
  }

 private:
  void step() {
    const char c = text_[i_++];
    if (quoted_) {
      if (c != '"') {
        field_ += c;
      } else if (i_ < text_.size() && text_[i_] == '"') {
        field_ += '"';
        ++i_;
      } else {
        quoted_ = false;
      }
    } else if (c == '"' && field_.empty() && !fieldStarted_) {
      quoted_ = fieldStarted_ = true;
    } else if (c == ',') {
      endField();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i_ < text_.size() && text_[i_] == '\n') ++i_;
      endRecord();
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

  std::string_view text_;
  std::size_t i_ = 0;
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

std::vector<CsvRecord> parseCsv(std::string_view text) { return CsvParser(text).run(); }

}  // namespace tf
