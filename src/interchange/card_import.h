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
#include "interchange/utf8_text.h"
#include "interchange/vcard.h"

namespace tf {

// One record of the file: the card it makes (sequence 0), or why it makes none.
struct ImportRecord {
  CardRecord card;
  std::string reason;  // why the record cannot be read or makes no card; empty when it makes one
  std::vector<std::string> leftOut;  // what the record holds that its card cannot, as CardValues names it
};

// One record may hold at most this many bytes of text: anything longer is no card's record, and
// reading it whole would let one line of a huge file take all memory.
inline constexpr std::size_t kMostRecordBytes = 1 << 20;

class ImportReader {
 public:
  // Fills `buffer` with up to `count` bytes of the file; 0 only at its end.
  using Source = std::function<std::size_t(char* buffer, std::size_t count)>;

  // A file read in `charset` when one is named (any set iconv knows), overriding what the file
  // says and the Windows-1252 guess for CSV; otherwise UTF-16 told by its byte-order mark or its
  // NUL bytes, or UTF-8, or a CSV in Windows-1252.
  explicit ImportReader(Source source, std::string charset = {});

  // The next record, which stays as it is until the next call; nothing at the end of the file, or
  // when it cannot be read on (error()).
  const ImportRecord* next();
  // Why the file cannot be read (neither format, not text, a record too long); empty when it can.
  const std::string& error() const { return error_; }
  // "vCard" or "CSV", once the first record has been asked for.
  const char* format() const { return format_; }
  // The character set the file is read in: the one named, "UTF-16LE" or "UTF-16BE" once the file
  // has shown itself to be in it, "Windows-1252" once a CSV has; empty for UTF-8.
  const char* charset() const {
    return decoder_ ? decoder_->name().c_str() : windows1252_ ? "Windows-1252" : "";
  }
  // The lines before a CSV's header row, passed over.
  std::size_t linesBeforeHeader() const { return linesBeforeHeader_; }

 private:
  bool fill();
  bool readPiece();
  void chooseDecoder(std::string_view head);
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
  std::string givenCharset_;
  bool decoderChosen_ = false;
  std::optional<CharsetDecoder> decoder_;  // the file's set into UTF-8, when it is not in UTF-8
  std::string decoded_;                    // the piece in hand in UTF-8, when it is decoded
  std::string buffer_;                     // the room a piece is read into
  std::string_view piece_;                 // the piece in hand, in the buffer
  std::uint64_t bytesRead_ = 0;            // before the piece in hand
  std::uint64_t lines_ = 1;                // the line the piece in hand begins on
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
  const char* format = "";  // "vCard" or "CSV"
  std::string charset;      // the set the file was read in, as ImportReader::charset() names it
  std::size_t linesBeforeHeader = 0;
  std::vector<ImportRecord> records;
  std::string error;  // why the file is neither; empty when it is one
};

// Reads a whole file's text (UTF-8, with or without a byte-order mark; UTF-16; a CSV also in
// Windows-1252; in `charset` when one is named). A file with nothing in it but blanks and line
// ends, such as the export of an empty card file, holds no record.
ImportFile readImportFile(std::string_view content, const std::string& charset = {});

}  // namespace tf
