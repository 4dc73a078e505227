#include "interchange/card_import.h"

#include <algorithm>
#include <cstring>

#include "interchange/card_vcard.h"
#include "interchange/vcard.h"
#include "text/text_ops.h"

namespace tf {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kBegin = "BEGIN:VCARD";
constexpr std::size_t kPiece = 1 << 16;

bool isMarker(std::string_view line, std::string_view marker) {
  return upperCase(trimTrailing(line)) == marker;
}

// A row of the CSV whose every column is empty: a blank line, as a spreadsheet writes one.
bool blankRow(const CsvRecord& row) {
  return std::all_of(row.fields.begin(), row.fields.end(),
                     [](const std::string& field) { return field.empty(); });
}

}  // namespace

ImportReader::ImportReader(Source source) : source_(std::move(source)) {}

// Reads the next piece into buffer_, refusing a NUL byte where it lies; false at the end.
bool ImportReader::fill() {
  bytesRead_ += buffer_.size();
  lines_ += static_cast<std::uint64_t>(std::count(buffer_.begin(), buffer_.end(), '\n'));
  buffer_.resize(kPiece);
  buffer_.resize(source_(buffer_.data(), kPiece));
  const std::size_t nul = buffer_.find('\0');
  if (nul != std::string::npos) {
    const auto line =
        lines_ + static_cast<std::uint64_t>(std::count(buffer_.begin(), buffer_.begin() + nul, '\n'));
    fail("not text: a NUL byte at byte " + std::to_string(bytesRead_ + nul + 1) + " (line " +
         std::to_string(line) + ")");
    return false;
  }
  return !buffer_.empty();
}

// Reads until the format shows: past a byte-order mark and blank lines, the first word tells
// vCards from CSV.
void ImportReader::start() {
  started_ = true;
  std::string head;
  while (true) {
    const std::size_t first = head.find_first_not_of(kBlanks);
    if (first != std::string::npos && head.size() - first >= kBegin.size()) break;
    if (!fill()) break;
    head += buffer_;
  }
  if (!error_.empty()) return;
  std::string_view text = head;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const std::size_t first = text.find_first_not_of(kBlanks);
  const bool vcard =
      first != std::string_view::npos && upperCase(text.substr(first, kBegin.size())) == kBegin;
  format_ = vcard ? "vCard" : "CSV";
  take(text);
}

void ImportReader::take(std::string_view piece) {
  if (format_ == std::string_view("CSV")) {
    takeCsv(piece);
  } else {
    takeVcardText(piece);
  }
}

// Feeds the rows a piece at a time: the first row is the header, a blank row is no record.
void ImportReader::takeCsv(std::string_view piece) {
  csv_.feed(piece);
  for (CsvRecord row; error_.empty() && csv_.next(row);) {
    if (!headerRead_) {
      headerRead_ = true;
      columns_ = CsvColumns::fromHeader(row.fields);
      if (!columns_)
        fail("neither vCards nor CSV with a header row that names a card's columns (such as Company)");
    } else if (row.unterminated) {
      ready_.push_back({{}, "the file ends inside a quoted field"});
    } else if (!blankRow(row)) {
      ready_.push_back({columns_->values(row.fields), {}});
    }
  }
  if (csv_.recordBytes() > kMostRecordBytes)
    fail("a record longer than " + std::to_string(kMostRecordBytes) + " bytes near line " +
         std::to_string(lines_));
}

// Splits the text into physical lines; text outside a card is passed over.
void ImportReader::takeVcardText(std::string_view piece) {
  for (const char c : piece) {
    if (afterCarriageReturn_ && c == '\n') {
      afterCarriageReturn_ = false;
      continue;
    }
    afterCarriageReturn_ = c == '\r';
    if (c == '\r' || c == '\n') {
      endVcardLine();
    } else {
      line_ += c;
    }
  }
  if (line_.size() + block_.size() > kMostRecordBytes)
    fail("a record longer than " + std::to_string(kMostRecordBytes) + " bytes near line " +
         std::to_string(lines_));
}

// One physical line: a card runs from its BEGIN to the END that matches it, a card inside another
// (a 2.1 AGENT) with it.
void ImportReader::endVcardLine() {
  const bool continuation = !line_.empty() && (line_[0] == ' ' || line_[0] == '\t');
  if (!continuation && isMarker(line_, kBegin)) ++depth_;
  if (depth_ > 0) block_.append(line_).append("\r\n");
  if (!continuation && depth_ > 0 && isMarker(line_, "END:VCARD") && --depth_ == 0) endVcardBlock();
  line_.clear();
}

void ImportReader::endVcardBlock() {
  for (const Vcard& vcard : parseVcards(block_)) {
    if (!vcard.error.empty()) {
      ready_.push_back({{}, vcard.error});
    } else {
      ready_.push_back({valuesFromVcard(vcard), {}});
    }
  }
  block_.clear();
}

// The end of the file: the record under way is the last.
void ImportReader::finish() {
  ended_ = true;
  if (!error_.empty()) return;
  if (format_ == std::string_view("CSV")) {
    csv_.finish();
    takeCsv({});
    if (!headerRead_)
      fail("neither vCards nor CSV with a header row that names a card's columns (such as Company)");
  } else {
    if (!line_.empty()) endVcardLine();
    if (depth_ > 0) endVcardBlock();
  }
}

void ImportReader::fail(std::string reason) {
  if (error_.empty()) error_ = std::move(reason);
  ready_.clear();
}

bool ImportReader::next(ImportRecord& record) {
  if (!started_) start();
  while (ready_.empty() && error_.empty() && !ended_) {
    if (fill()) {
      take(buffer_);
    } else {
      finish();
    }
  }
  if (!error_.empty() || ready_.empty()) return false;
  record = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

ImportFile readImportFile(std::string_view content) {
  std::size_t at = 0;
  ImportReader reader([&](char* buffer, std::size_t count) {
    const std::size_t taken = std::min(count, content.size() - at);
    std::memcpy(buffer, content.data() + at, taken);
    at += taken;
    return taken;
  });
  ImportFile file;
  for (ImportRecord record; reader.next(record);) file.records.push_back(std::move(record));
  file.format = reader.format();
  file.error = reader.error();
  if (!file.error.empty()) file.records.clear();
  return file;
}

}  // namespace tf
