// The records of a file to import, its format read from its content: vCards, or CSV with a header
// row. The file is read as a stream, a piece at a time, so that its size never sets the memory
// taken; a NUL byte, which no text holds, stops the reading where it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "interchange/card_csv.h"
#include "interchange/card_values.h"
#include "interchange/csv.h"
#include "interchange/reused_queue.h"
#include "interchange/vcard.h"

namespace tf {

// One record of the file: the card it makes (sequence 0), or why it makes none.
struct ImportRecord {
  CardRecord card;
  std::string reason;  // why the record cannot be read or makes no card; empty when it makes one
};

// One record may hold at most this many bytes of text: anything longer is no card's record, and
// reading it whole would let one line of a huge file take all memory.
inline constexpr std::size_t kMostRecordBytes = 1 << 20;

class ImportReader {
 public:
  // Fills `buffer` with up to `count` bytes of the file; 0 only at its end.
  using Source = std::function<std::size_t(char* buffer, std::size_t count)>;

  explicit ImportReader(Source source);

  // The next record, which stays as it is until the next call; nothing at the end of the file, or
  // when it cannot be read on (error()).
  const ImportRecord* next();
  // Why the file cannot be read (neither format, not text, a record too long); empty when it can.
  const std::string& error() const { return error_; }
  // "vCard" or "CSV", once the first record has been asked for.
  const char* format() const { return format_; }
  // "Windows-1252" once a CSV has shown itself to be in it; empty for UTF-8.
  const char* charset() const { return windows1252_ ? "Windows-1252" : ""; }
  // The lines before a CSV's header row, passed over.
  std::size_t linesBeforeHeader() const { return linesBeforeHeader_; }

 private:
  bool fill();
  void start();
  void take(std::string_view piece);
  void takeCsvText(std::string_view piece);
  void feedCsv(std::string_view text);
  void readHeader();
  void takeCsv(std::string_view piece);
  void takeVcardText(std::string_view piece);
  void takeVcards();
  void failOnLongRecord(std::size_t held);
  void finish();
  void addCard();
  void refuse(std::string reason);
  void fail(std::string reason);

  Source source_;
  std::string buffer_;           // the room a piece is read into
  std::string_view piece_;       // the piece in hand, in the buffer
  std::uint64_t bytesRead_ = 0;  // before the piece in hand
  std::uint64_t lines_ = 1;      // the line the piece in hand begins on
  bool started_ = false;
  bool ended_ = false;
  const char* format_ = "";
  std::string error_;
  ReusedQueue<ImportRecord> ready_;
  // CSV: its bytes held while its character set is not yet told, its header row until its
  // separator is told, its rows, and the columns its header names.
  std::string undecided_;
  bool charsetDecided_ = false;
  bool windows1252_ = false;
  std::string header_;
  bool separatorTold_ = false;
  CsvStream csv_;
  std::optional<CsvColumns> columns_;
  bool headerRead_ = false;
  std::size_t linesBeforeHeader_ = 0;
  // vCards: the cards as their lines come.
  VcardStream vcards_;
  // The texts of the record under way, on their way into its card.
  CardValues values_;
};

struct ImportFile {
  const char* format = "";   // "vCard" or "CSV"
  const char* charset = "";  // "Windows-1252" when a CSV was read as that; empty for UTF-8
  std::size_t linesBeforeHeader = 0;
  std::vector<ImportRecord> records;
  std::string error;  // why the file is neither; empty when it is one
};

// Reads a whole file's text (UTF-8, with or without a byte-order mark; a CSV also in Windows-1252).
// A file with nothing in it but blanks and line ends, such as the export of an empty card file,
// holds no record.
ImportFile readImportFile(std::string_view content);

}  // namespace tf
