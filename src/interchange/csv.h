// Comma-separated values as spreadsheets and mail programs read and write them: fields quoted when
// they hold a comma, a quote or a line break, inner quotes doubled, CRLF at the end of each line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/reused_queue.h"

namespace tf {

// Whether a field that holds this character is written in quotes: a comma, a quote, CR or LF.
constexpr bool csvQuoted(char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

// One field, quoted when it holds a character csvQuoted names, its quotes then doubled.
std::string csvField(std::string_view value);

// A whole line: the fields joined by commas, ended by CRLF.
std::string csvLine(const std::vector<std::string>& fields);

// One record: its fields' texts in one string, so that reading a record fills one string however
// many fields it has. Sixteen NUL bytes follow the last field, so that any field can be read
// sixteen bytes at a time to its very end.
struct CsvRecord {
  static constexpr std::size_t kPadding = 16;
  struct Span {
    std::size_t begin, end;
  };

  std::string text;
  std::vector<Span> spans;    // where each field's text is in `text`
  bool unterminated = false;  // the text ended inside a quoted field

  std::size_t size() const { return spans.size(); }
  std::string_view field(std::size_t k) const {
    return std::string_view(text).substr(spans[k].begin, spans[k].end - spans[k].begin);
  }
  // Whether every field is empty.
  bool blank() const;
  // Every field's text as a string of its own.
  std::vector<std::string> fields() const;
};

// Records read from a text given a piece at a time, so that a file of any size is read in bounded
// memory: the records each piece completes are ready to be taken before the next piece comes.
class CsvStream {
 public:
  // Fields end at `separator`: a comma, or the semicolon or tab of some spreadsheets.
  explicit CsvStream(char separator = ',');
  // Reads a piece of the text.
  void feed(std::string_view text);
  // Ends the text: the last record, ended or not, is ready.
  void finish();
  // Takes the next record that is ready; false when none is. The record given back is kept for a
  // later one, so a caller that passes the same record each time reads without new allocations.
  bool next(CsvRecord& record);
  // Takes the next record that is ready where it lies, with no copy; nothing when none is. It holds
  // what it holds until the next piece is fed.
  const CsvRecord* take() { return ready_.take(); }
  // The bytes of the record under way, for a reader that bounds a record's size.
  std::size_t recordBytes() const { return record_.text.size(); }

 private:
  // Where the reader is in the grammar: one state that the path of 64-byte blocks (outside quotes)
  // and the path of runs and single characters (inside quotes) both read and leave. At the start
  // of a field nothing of it has been read; in a field, unquoted text or a quoted part already
  // closed; in a quoted field, up to its closing quote; past a quote inside quotes, not yet told a
  // doubled quote from the closing one; past a CR that ended a record, whose LF may come next.
  enum class State { startField, inField, inQuotedField, quoteInQuotedField, afterCarriageReturn };

  std::size_t feedUnquoted(std::string_view text);
  std::size_t feedQuoted(std::string_view text);
  std::size_t feedAfterQuote(std::string_view text);
  std::uint64_t stopBits(std::string_view text, std::size_t block) const;
  bool fieldStarted() const;
  bool fieldEmpty() const;
  void endField();
  void endRecord();

  char separator_;
  State state_ = State::startField;
  // The record under way, whose fields in `spans` are done and whose field under way begins at
  // fieldBegin_; its string, and those of the records ready, are cleared and filled again, never
  // remade.
  CsvRecord record_;
  std::size_t fieldBegin_ = 0;
  ReusedQueue<CsvRecord> ready_;
};

// Splits a text into records, its fields between separators. A record ends at CRLF, LF or CR
// outside quotes; a quoted field may hold any of them. Lines with nothing on them are passed over. A
// quote inside an unquoted field, or after a closing quote, is taken as text.
std::vector<CsvRecord> parseCsv(std::string_view text, char separator = ',');

// The first record of a text, as parseCsv reads it; no fields when there is none.
CsvRecord firstCsvRecord(std::string_view text, char separator);

}  // namespace tf
