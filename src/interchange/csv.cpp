#include "interchange/csv.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "text/byte_lanes.h"

namespace tf {

CsvStream::CsvStream(char separator) : separator_(separator) {}

// Each state reads as much as it can at once: outside quotes 64 bytes at a time, from one
// character that means something to the next; inside quotes a run up to the next quote; past a
// quote inside quotes the one character that tells what the quote was.
void CsvStream::feed(std::string_view text) {
  while (!text.empty()) {
    switch (state_) {
      case State::startField:
      case State::inField:
      case State::afterCarriageReturn:
        text.remove_prefix(feedUnquoted(text));
        break;
      case State::inQuotedField:
        text.remove_prefix(feedQuoted(text));
        break;
      case State::quoteInQuotedField:
        text.remove_prefix(feedAfterQuote(text));
        break;
    }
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
// and each separator or line end only marks where a field ends. The state is kept at each of
// those characters; between them a field's text is told by where it ends, not byte by byte.
// Stops after a quote that opens a field (one anywhere else is text); gives how many bytes it took.
std::size_t CsvStream::feedUnquoted(std::string_view text) {
  std::size_t pending = 0;  // the first byte not yet in the record
  const auto placeOf = [&](std::size_t at) { return record_.text.size() + (at - pending); };
  const auto flush = [&](std::size_t upTo) {
    record_.text.append(text.data() + pending, upTo - pending);
    pending = upTo;
  };
  for (std::size_t block = 0; block < text.size(); block += 64) {
    for (std::uint64_t stops = stopBits(text, block); stops != 0; stops &= stops - 1) {
      const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(stops));
      const char c = text[at];
      if (c == separator_) {
        const std::size_t end = placeOf(at);
        record_.spans.push_back({fieldBegin_, end});
        fieldBegin_ = end + 1;
        state_ = State::startField;
      } else if (c == '\n' && state_ == State::afterCarriageReturn && at == pending) {
        pending = at + 1;  // the LF of a CRLF
        state_ = State::startField;
      } else if (c == '\n' || c == '\r') {
        flush(at);
        pending = at + 1;
        endRecord();
        if (c == '\r') state_ = State::afterCarriageReturn;
      } else if (state_ != State::inField && placeOf(at) == fieldBegin_) {
        flush(at);
        state_ = State::inQuotedField;
        return at + 1;
      }
    }
  }
  flush(text.size());
  if (!fieldEmpty()) state_ = State::inField;
  return text.size();
}

// A quoted field's text up to its next quote, taken as one run; gives how many bytes it took.
std::size_t CsvStream::feedQuoted(std::string_view text) {
  const void* quote = std::memchr(text.data(), '"', text.size());
  if (!quote) {
    record_.text += text;
    return text.size();
  }
  const auto run = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
  record_.text.append(text.data(), run);
  state_ = State::quoteInQuotedField;
  return run + 1;
}

// After a quote inside quotes: a second quote is one quote of the text; anything else shows the
// first closed the quoted part, and is read as what follows it (a separator, a line end, or text).
std::size_t CsvStream::feedAfterQuote(std::string_view text) {
  if (text.front() == '"') {
    record_.text += '"';
    state_ = State::inQuotedField;
    return 1;
  }
  state_ = State::inField;
  return 0;
}

void CsvStream::finish() {
  if (state_ == State::quoteInQuotedField) state_ = State::inField;
  if (state_ == State::inQuotedField) record_.unterminated = true;
  endRecord();
}

bool CsvStream::next(CsvRecord& record) { return ready_.pop(record); }

// Whether a field is under way: text read, or a quote that opened it (an empty quoted field is a
// field all the same).
bool CsvStream::fieldStarted() const {
  return state_ == State::inField || state_ == State::inQuotedField || state_ == State::quoteInQuotedField;
}

// Whether the field under way holds no text yet.
bool CsvStream::fieldEmpty() const { return record_.text.size() == fieldBegin_; }

void CsvStream::endField() {
  // A line that holds only commas still has fields, so a record is under way from here on.
  record_.spans.push_back({fieldBegin_, record_.text.size()});
  fieldBegin_ = record_.text.size();
  state_ = State::startField;
}

// A line with nothing at all on it is no record. The record ended changes places with a slot of
// the queue, whose strings the next record reuses.
void CsvStream::endRecord() {
  if (fieldStarted() || !fieldEmpty() || !record_.spans.empty()) {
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
  state_ = State::startField;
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
