#include "interchange/card_import.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "interchange/card_vcard.h"
#include "interchange/utf8_text.h"
#include "interchange/vcard.h"
#include "text/byte_lanes.h"
#include "text/text_ops.h"
#include "text/utf8.h"

namespace tf {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kBegin = "BEGIN:VCARD";
constexpr std::size_t kPiece = 1 << 16;

constexpr std::string_view kNeither =
    "neither vCards nor CSV with a header row that names a card's columns (such as Company)";

// The separator of a CSV, told from its header row: of a comma, a semicolon and a tab, the one that
// splits it into the most columns a card's text is read from; a comma when none does. Gives how
// many it names, too.
std::pair<char, std::size_t> csvSeparator(std::string_view header) {
  char best = ',';
  std::size_t most = 0;
  for (const char separator : {',', ';', '\t'}) {
    const std::size_t known = CsvColumns::knownColumns(firstCsvRecord(header, separator).fields());
    if (known > most) best = separator, most = known;
  }
  return {best, most};
}

// The lines among which a CSV's header row is looked for.
constexpr std::size_t kHeaderLines = 10;

// Where the CSV line that begins at `from` ends, past its line end; npos when the text ends first
// (or in a CR that a LF may follow). A quote opens a quoted field only at the start of a field,
// after a comma, a semicolon or a tab, as any of them may be the separator.
std::size_t csvLineEnd(std::string_view text, std::size_t from) {
  bool quoted = false, fieldStart = true;
  for (std::size_t at = from; at < text.size(); ++at) {
    const char c = text[at];
    if (quoted) {
      if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
        ++at;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '\n') {
      return at + 1;
    } else if (c == '\r') {
      if (at + 1 == text.size()) return std::string_view::npos;
      return text[at + 1] == '\n' ? at + 2 : at + 1;
    } else if (c == '"' && fieldStart) {
      quoted = true;
    }
    fieldStart = c == ',' || c == ';' || c == '\t';
  }
  return std::string_view::npos;
}

// Where the first byte above 127 lies; npos when there is none.
std::size_t firstHighByte(std::string_view text) {
  const auto at =
      std::find_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
  return at == text.end() ? std::string_view::npos : static_cast<std::size_t>(at - text.begin());
}

// The line feeds in a text, sixteen bytes at a time: a lane that holds one counts 255 (-1), so each
// lane's count is taken before it can pass 255.
std::uint64_t lineFeeds(std::string_view text) {
  std::uint64_t count = 0;
  std::size_t at = 0;
  constexpr std::size_t kMostRounds = 255;
  while (at + kLanes <= text.size()) {
    Lanes lanes{};
    for (std::size_t round = 0; round < kMostRounds && at + kLanes <= text.size(); ++round, at += kLanes)
      lanes -= static_cast<Lanes>(loadLanes(text.data() + at) == everyLane('\n'));
    for (std::size_t lane = 0; lane < kLanes; ++lane) count += lanes[lane];
  }
  return count + static_cast<std::uint64_t>(std::count(text.begin() + at, text.end(), '\n'));
}

}  // namespace

ImportReader::ImportReader(Source source, std::string charset)
    : source_(std::move(source)), givenCharset_(std::move(charset)), buffer_(kPiece, '\0') {
  if (!givenCharset_.empty()) vcards_.readAsConverted(givenCharset_);
}

// Reads the next piece, in UTF-8, refusing a NUL where it lies; false at the end.
bool ImportReader::fill() {
  bytesRead_ += piece_.size();
  lines_ += lineFeeds(piece_);
  if (!readPiece()) return false;
  const std::size_t nul = piece_.find('\0');
  if (nul != std::string::npos) {
    const auto line = std::to_string(lines_ + lineFeeds(piece_.substr(0, nul)));
    fail(decoder_ ? "not text: a NUL character on line " + line
                  : "not text: a NUL byte at byte " + std::to_string(bytesRead_ + nul + 1) + " (line " +
                        line + ")");
    return false;
  }
  return true;
}

// The next piece of the file as the source gives it, or decoded into UTF-8 when the file is in
// another set; false at the end, or at a byte that is no character of the set.
bool ImportReader::readPiece() {
  while (true) {
    std::size_t size = source_(buffer_.data(), buffer_.size());
    // The set is told from the first four bytes, however few the first pieces hold.
    for (std::size_t more = size; !decoderChosen_ && more > 0 && size < 4; size += more)
      more = source_(buffer_.data() + size, buffer_.size() - size);
    const std::string_view raw(buffer_.data(), size);
    if (!decoderChosen_) chooseDecoder(raw);
    if (!error_.empty()) return false;
    if (!decoder_) {
      piece_ = raw;
      return !raw.empty();
    }
    piece_ = {};
    const std::string& name = decoder_->name();
    if (raw.empty()) {
      if (!decoder_->finish()) fail("not " + name + " text: the file ends inside a character");
      return false;
    }
    decoded_.clear();
    if (!decoder_->decode(raw, decoded_)) {
      fail("not " + name + " text: byte " + std::to_string(decoder_->badByte() + 1) +
           " is no character of it");
      return false;
    }
    piece_ = decoded_;
    if (!piece_.empty()) return true;
  }
}

// The set the file is read in, from its first bytes: the one named; else UTF-16, told by its
// byte-order mark (FF FE little-endian, FE FF big-endian) or, without one, by the NUL byte of its
// first ASCII character ("00 42" a big-endian "B"); else none, for UTF-8.
void ImportReader::chooseDecoder(std::string_view head) {
  decoderChosen_ = true;
  std::string name = givenCharset_;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(head[k]); };
  // Two ASCII characters, each with its NUL byte, as a file begins ("BE", a header's first letters).
  const auto ascii = [&](std::size_t nul, std::size_t other) {
    return head.size() >= 4 && byte(nul) == 0 && byte(nul + 2) == 0 && byte(other) != 0 &&
           byte(other) < 0x80 && byte(other + 2) != 0 && byte(other + 2) < 0x80;
  };
  if (name.empty() && head.size() >= 2) {
    if ((byte(0) == 0xFF && byte(1) == 0xFE) || ascii(1, 0)) {
      name = "UTF-16LE";
    } else if ((byte(0) == 0xFE && byte(1) == 0xFF) || ascii(0, 1)) {
      name = "UTF-16BE";
    }
  }
  if (name.empty()) return;
  decoder_ = CharsetDecoder::open(name);
  if (!decoder_) return fail("the character set " + name + " is not known");
  charsetDecided_ = true;  // no guess of Windows-1252
}

// Reads until the format shows: past a byte-order mark and blank lines, the first word tells
// vCards from CSV.
void ImportReader::start() {
  started_ = true;
  std::string head;
  const auto past = [&] {
    std::string_view text = head;
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text;
  };
  while (true) {
    const std::size_t first = past().find_first_not_of(kBlanks);
    if (first != std::string::npos && past().size() - first >= kBegin.size() &&
        head.size() >= kByteOrderMark.size())
      break;
    if (!fill()) break;
    head += piece_;
  }
  if (!error_.empty()) return;
  const std::string_view text = past();
  const std::size_t first = text.find_first_not_of(kBlanks);
  // A file of nothing but blanks, as the vCard export of an empty card file is, holds no card.
  const bool vcard =
      first == std::string_view::npos || upperCase(text.substr(first, kBegin.size())) == kBegin;
  format_ = vcard ? "vCard" : "CSV";
  take(text);
}

void ImportReader::take(std::string_view piece) {
  if (format_ == std::string_view("CSV")) {
    takeCsvText(piece);
  } else {
    takeVcardText(piece);
  }
}

// A CSV's bytes as they come. Outlook writes the user's code page, not UTF-8: at the first byte
// above 127, a byte that does not begin a UTF-8 character makes the whole file Windows-1252. The
// bytes from that one on are held until the character is whole or the file ends.
void ImportReader::takeCsvText(std::string_view piece) {
  if (charsetDecided_) {
    feedCsv(windows1252_ ? *charsetToUtf8(piece, "Windows-1252") : std::string(piece));
    return;
  }
  undecided_ += piece;
  std::size_t at = firstHighByte(undecided_);
  if (at == std::string::npos || (undecided_.size() - at < 4 && !ended_)) {
    const std::size_t ready = std::min(at, undecided_.size());
    feedCsv(std::string_view(undecided_).substr(0, ready));
    undecided_.erase(0, ready);
    return;
  }
  charsetDecided_ = true;
  windows1252_ = !nextCodePoint(undecided_, at);
  const std::string held = std::move(undecided_);
  undecided_.clear();
  takeCsvText(held);
}

// Text in UTF-8: the header row is held until it is whole, so that its separator can be told.
void ImportReader::feedCsv(std::string_view text) {
  if (separatorTold_) {
    takeCsv(text);
    return;
  }
  header_ += text;
  readHeader();
}

// The header row is the first line when it names a column a card's text is read from, else the
// first of the first ten lines that names two (a file that begins with a paragraph of notes, as
// LinkedIn's does); the lines before it, empty ones too, are passed over. Once it is whole (or the
// file has ended), the rows are read from it on with the separator it shows.
void ImportReader::readHeader() {
  std::size_t at = 0;
  for (std::size_t line = 0; line < kHeaderLines && at <= header_.size(); ++line) {
    const std::size_t end = csvLineEnd(header_, at);
    if (end == std::string::npos && !ended_) {
      failOnLongRecord(header_.size());
      return;
    }
    const std::string_view text = std::string_view(header_).substr(at, end - at);
    const auto [separator, known] = csvSeparator(text);
    if (known >= (line == 0 ? 1u : 2u)) {
      separatorTold_ = true;
      linesBeforeHeader_ = static_cast<std::size_t>(std::count(header_.begin(), header_.begin() + at, '\n'));
      for (std::size_t k = 0; k < at; ++k)
        linesBeforeHeader_ += header_[k] == '\r' && header_[k + 1] != '\n' ? 1 : 0;
      csv_ = CsvStream(separator);
      const std::string header = header_.substr(at);
      header_.clear();
      takeCsv(header);
      return;
    }
    if (end == std::string::npos) break;
    at = end;
  }
  separatorTold_ = true;
  fail(std::string(kNeither));
}

// Feeds the rows a piece at a time: the first row is the header, a blank row is no record.
void ImportReader::takeCsv(std::string_view piece) {
  csv_.feed(piece);
  while (error_.empty()) {
    const CsvRecord* row = csv_.take();
    if (row == nullptr) break;
    if (!headerRead_) {
      headerRead_ = true;
      columns_ = CsvColumns::fromHeader(row->fields());
      if (!columns_) fail(std::string(kNeither));
    } else if (row->unterminated) {
      refuse("the file ends inside a quoted field");
    } else if (!row->blank()) {  // a row of empty columns is a blank line, as spreadsheets write one
      ImportRecord& record = ready_.push();
      columns_->card(*row, values_, record.card, record.reason);
      record.leftOut = values_.leftOut;
    }
  }
  failOnLongRecord(csv_.recordBytes());
}

// A record that grows past the largest a card's can be stops the reading.
void ImportReader::failOnLongRecord(std::size_t held) {
  if (held > kMostRecordBytes)
    fail("a record longer than " + std::to_string(kMostRecordBytes) + " bytes near line " +
         std::to_string(lines_));
}

// The vCards as their lines come; text outside a card is passed over.
void ImportReader::takeVcardText(std::string_view piece) {
  vcards_.feed(piece);
  takeVcards();
  failOnLongRecord(vcards_.heldBytes());
}

void ImportReader::takeVcards() {
  for (Vcard vcard; vcards_.next(vcard);) {
    if (!vcard.error.empty()) {
      refuse(vcard.error);
    } else {
      values_ = valuesFromVcard(vcard);
      addCard();
    }
  }
}

// The end of the file: the record under way is the last.
void ImportReader::finish() {
  ended_ = true;
  if (!error_.empty()) return;
  if (format_ == std::string_view("CSV")) {
    if (!charsetDecided_) takeCsvText({});
    if (!separatorTold_ && error_.empty()) readHeader();
    csv_.finish();
    takeCsv({});
    if (!headerRead_) fail(std::string(kNeither));
  } else {
    vcards_.finish();
    takeVcards();
  }
}

// The card of the texts read, or why they make none, in its place among the others.
void ImportReader::addCard() {
  ImportRecord& record = ready_.push();
  makeCard(values_, record.card, record.reason);
  record.leftOut = values_.leftOut;
}

// A record that cannot be read, in its place among the others.
void ImportReader::refuse(std::string reason) {
  ImportRecord& record = ready_.push();
  record.card = {};
  record.reason = std::move(reason);
  record.leftOut.clear();
}

void ImportReader::fail(std::string reason) {
  if (error_.empty()) error_ = std::move(reason);
  ready_.clear();
}

const ImportRecord* ImportReader::next() {
  if (!started_) start();
  while (ready_.empty() && error_.empty() && !ended_) {
    if (fill()) {
      take(piece_);
    } else {
      finish();
    }
  }
  return error_.empty() ? ready_.take() : nullptr;
}

ImportFile readImportFile(std::string_view content, const std::string& charset) {
  std::size_t at = 0;
  ImportReader reader(
      [&](char* buffer, std::size_t count) {
        const std::size_t taken = std::min(count, content.size() - at);
        std::memcpy(buffer, content.data() + at, taken);
        at += taken;
        return taken;
      },
      charset);
  ImportFile file;
  while (const ImportRecord* record = reader.next()) file.records.push_back(*record);
  file.format = reader.format();
  file.charset = reader.charset();
  file.linesBeforeHeader = reader.linesBeforeHeader();
  file.error = reader.error();
  if (!file.error.empty()) file.records.clear();
  return file;
}

}  // namespace tf
