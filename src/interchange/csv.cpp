#include "interchange/csv.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "text/byte_lanes.h"

namespace tf {

CsvStream::CsvStream(char separator) : separator_(separator) {}

// Outside quotes a piece is taken a block of 64 bytes at a time, from one character that means
// something to the next; inside quotes a run at a time, up to the next quote, which goes through
// take() with the other characters whose meaning depends on what came before.
void CsvStream::feed(std::string_view text) {
  while (!text.empty()) {
    if (!quoted_ && !quoteSeen_ && !afterCarriageReturn_) {
      text.remove_prefix(feedUnquoted(text));
      if (text.empty()) return;
    }
    if (quoted_ && !quoteSeen_) {
      const void* quote = std::memchr(text.data(), '"', text.size());
      const std::size_t run =
          quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - text.data()) : text.size();
      append(text.substr(0, run));
      text.remove_prefix(run);
      if (text.empty()) return;
    }
    take(text.front());
    text.remove_prefix(1);
  }
}

// A bit for each of 64 bytes from `block` on that is a quote, the separator or a line end; bytes
// past the end of the text are none.
std::uint64_t CsvStream::stopBits(std::string_view text, std::size_t block) const {
  constexpr std::size_t kBlock = 64;
  char tail[kBlock];
  const char* bytes = text.data() + block;
  if (text.size() - block < kBlock) {
    std::memset(tail, 0, kBlock);
    std::memcpy(tail, bytes, text.size() - block);
    bytes = tail;
  }
  const Lanes quote = everyLane('"'), separator = everyLane(static_cast<std::uint8_t>(separator_));
  const Lanes carriageReturn = everyLane('\r'), lineFeed = everyLane('\n');
  std::uint64_t bits = 0;
  for (std::size_t lane = 0; lane < kBlock; lane += kLanes) {
    const Lanes piece = loadLanes(bytes + lane);
    const auto stop =
        (piece == quote) | (piece == separator) | (piece == carriageReturn) | (piece == lineFeed);
    bits |= static_cast<std::uint64_t>(laneBits(stop)) << lane;
  }
  return bits;
}

// Unquoted fields, taken as they stand: their bytes go into the record whole, separators and all,
// and each separator or line end only marks where a field ends. Stops at a quote that opens a
// field, or at a CR that ends the text; gives how many bytes it took.
std::size_t CsvStream::feedUnquoted(std::string_view text) {
  std::size_t pending = 0;  // the first byte not yet in the record
  const auto placeOf = [&](std::size_t at) { return record_.text.size() + (at - pending); };
  const auto flush = [&](std::size_t upTo) {
    record_.text.append(text.data() + pending, upTo - pending);
    pending = upTo;
  };
  std::size_t lineFeedAfterCarriageReturn = std::string_view::npos;
  for (std::size_t block = 0; block < text.size(); block += 64) {
    for (std::uint64_t stops = stopBits(text, block); stops != 0; stops &= stops - 1) {
      const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(stops));
      const char c = text[at];
      if (c == separator_) {
        const std::size_t end = placeOf(at);
        record_.spans.push_back({fieldBegin_, end});
        fieldBegin_ = end + 1;
        fieldStarted_ = false;
      } else if (c == '\n' && at == lineFeedAfterCarriageReturn) {
        pending = at + 1;  // the LF of a CRLF
      } else if (c == '\n' || c == '\r') {
        flush(at);
        pending = at + 1;
        endRecord();
        if (c == '\r' && at + 1 == text.size()) {
          afterCarriageReturn_ = true;
          return text.size();
        }
        if (c == '\r') lineFeedAfterCarriageReturn = at + 1;
      } else if (!fieldStarted_ && placeOf(at) == fieldBegin_) {
        flush(at);  // a quote that opens a field; one anywhere else is text
        quoted_ = fieldStarted_ = true;
        return at + 1;
      }
    }
  }
  flush(text.size());
  if (!fieldEmpty()) fieldStarted_ = true;
  return text.size();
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
  } else if (c == '"' && fieldEmpty() && !fieldStarted_) {
    quoted_ = fieldStarted_ = true;
  } else if (c == separator_) {
    endField();
  } else {
    append({&c, 1});
    fieldStarted_ = true;
  }
}

// Whether the field under way holds no text yet.
bool CsvStream::fieldEmpty() const { return record_.text.size() == fieldBegin_; }

void CsvStream::append(std::string_view run) { record_.text += run; }

void CsvStream::endField() {
  // A line that holds only commas still has fields, so a record is under way from here on.
  record_.spans.push_back({fieldBegin_, record_.text.size()});
  fieldBegin_ = record_.text.size();
  fieldStarted_ = false;
}

// A line with nothing at all on it is no record. The record ended changes places with a slot of
// the queue, whose strings the next record reuses.
void CsvStream::endRecord() {
  if (fieldStarted_ || !fieldEmpty() || !record_.spans.empty()) {
    endField();
    record_.text.append(CsvRecord::kPadding, '\0');
    CsvRecord& slot = ready_.push();
    record_.text.swap(slot.text);
    record_.spans.swap(slot.spans);
    slot.unterminated = record_.unterminated;
  }
  record_.unterminated = false;
  record_.text.clear();
  record_.spans.clear();
  fieldBegin_ = 0;
  fieldStarted_ = false;
}

bool CsvRecord::blank() const {
  return std::all_of(spans.begin(), spans.end(), [](const Span& span) { return span.begin == span.end; });
}

std::vector<std::string> CsvRecord::fields() const {
  std::vector<std::string> all;
  for (std::size_t k = 0; k < size(); ++k) all.emplace_back(field(k));
  return all;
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
