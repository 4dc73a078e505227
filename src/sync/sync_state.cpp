#include "sync/sync_state.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <span>

#include "text/text_ops.h"

namespace tf {

namespace {

constexpr std::string_view kHeader = "telefiler sync state ";

// Bytes other than printable ASCII, and the backslash and tab, as \xHH: the state stays one line
// per link whatever a name or a card holds.
void appendEscaped(std::string& out, std::string_view bytes) {
  std::size_t plain = 0;  // the start of the run of bytes that stand as they are
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const auto u = static_cast<unsigned char>(bytes[k]);
    if (u >= 32 && u < 127 && u != '\\') continue;
    out.append(bytes.substr(plain, k - plain));
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char escape[4] = {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
    out.append(escape, 4);
    plain = k + 1;
  }
  out.append(bytes.substr(plain));
}

std::optional<std::string> unescaped(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 3 >= text.size()) return std::nullopt;
    if (text[i + 1] != 'x' || hexDigitValue(text[i + 2]) < 0 || hexDigitValue(text[i + 3]) < 0)
      return std::nullopt;
    out += static_cast<char>(hexDigitValue(text[i + 2]) * 16 + hexDigitValue(text[i + 3]));
    i += 3;
  }
  return out;
}

// The parts of a line between separators, up to as many as `parts` holds; gives how many there
// are (one more than fit when there are more).
template <std::size_t N>
std::size_t split(std::string_view line, char separator, std::array<std::string_view, N>& parts) {
  std::size_t count = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == separator) {
      if (count == N) return N + 1;
      parts[count++] = line.substr(start, i - start);
      start = i + 1;
    }
  }
  return count;
}

// A name the folder can hold as one of its own entries: a path, "." or ".." would lead the sync
// to a file outside it, or to the folder itself.
bool entryName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The figures that tell a file unchanged without reading it: its size, its times of modification
// and of change (seconds and nanoseconds) and its inode; "-" for each when they are not known.
void appendNumber(std::string& text, std::uint64_t number) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  text.append(digits, end);
}

// A time as "seconds.nanoseconds", the nanoseconds in nine digits.
void appendTime(std::string& text, std::int64_t seconds, std::int64_t nanoseconds) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, seconds);
  text.append(digits, end);
  char fraction[10] = {'.', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
  for (int k = 9; k > 0 && nanoseconds > 0; --k, nanoseconds /= 10)
    fraction[k] = static_cast<char>('0' + nanoseconds % 10);
  text.append(fraction, sizeof fraction);
}

void appendStamp(std::string& text, const FileStamp& stamp) {
  if (stamp.inode == 0) {
    text += "-\t-\t-\t-\t";
    return;
  }
  appendNumber(text, static_cast<std::uint64_t>(stamp.size));
  text += '\t';
  appendTime(text, stamp.modifiedSeconds, stamp.modifiedNanoseconds);
  text += '\t';
  appendTime(text, stamp.changedSeconds, stamp.changedNanoseconds);
  text += '\t';
  appendNumber(text, stamp.inode);
  text += '\t';
}

template <typename Number>
bool parseNumber(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// A time as "seconds.nanoseconds".
bool parseTime(std::string_view text, std::int64_t& seconds, std::int32_t& nanoseconds) {
  const std::size_t point = text.find('.');
  return point != std::string_view::npos && parseNumber(text.substr(0, point), seconds) &&
         text.size() - point - 1 == 9 && parseNumber(text.substr(point + 1), nanoseconds);
}

bool parseStamp(std::span<const std::string_view> fields, FileStamp& stamp) {
  if (fields[0] == "-" && fields[1] == "-" && fields[2] == "-" && fields[3] == "-") return true;
  return parseNumber(fields[0], stamp.size) &&
         parseTime(fields[1], stamp.modifiedSeconds, stamp.modifiedNanoseconds) &&
         parseTime(fields[2], stamp.changedSeconds, stamp.changedNanoseconds) &&
         parseNumber(fields[3], stamp.inode) && stamp.inode != 0;
}

void appendLine(std::string& text, char kind, const SyncLink& link, const CardText* card) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  char hash[16];
  for (int k = 0; k < 16; ++k) hash[k] = kHexDigits[(link.fileHash >> (60 - 4 * k)) & 15];
  text += kind;
  text += '\t';
  text.append(hash, sizeof hash);
  text += '\t';
  appendEscaped(text, link.file.spelled());
  text += '\t';
  appendStamp(text, link.stamp);
  appendEscaped(text, link.uid.spelled());
  text += '\t';
  if (card) appendEscaped(text, std::string_view(card->data(), card->size()));
  text += '\n';
}

// A card's text as the state holds it, unescaped in place of a copy; false when it is damaged or
// not of a card's length.
bool unescapeCard(std::string_view text, CardText& card) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t escape = std::min(text.find('\\', i), text.size());
    if (n + (escape - i) > kTextSize) return false;
    std::memcpy(card.data() + n, text.data() + i, escape - i);  // a run that stands as it is
    n += escape - i;
    i = escape;
    if (i == text.size()) break;
    if (n == kTextSize || i + 3 >= text.size() || text[i + 1] != 'x') return false;
    const int high = hexDigitValue(text[i + 2]);
    const int low = hexDigitValue(text[i + 3]);
    if (high < 0 || low < 0) return false;
    card[n++] = static_cast<char>(high * 16 + low);
    i += 4;
  }
  return n == kTextSize;
}

// Mixes a number into a running figure.
void mixNumber(std::uint64_t& figure, std::uint64_t value) {
  figure = (figure ^ value) * 0xFF51AFD7ED558CCDull;
  figure ^= figure >> 32;
}

// Mixes a text into a running figure, eight bytes at a time, then its length, so that "ab","c"
// and "a","bc" differ.
void mix(std::uint64_t& figure, std::string_view bytes) {
  std::size_t k = 0;
  for (; k + 8 <= bytes.size(); k += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + k, 8);
    mixNumber(figure, word);
  }
  std::uint64_t rest = 0;
  std::memcpy(&rest, bytes.data() + k, bytes.size() - k);
  mixNumber(figure, rest);
  mixNumber(figure, bytes.size());
}

bool parseHash(std::string_view hex, std::uint64_t& hash) {
  if (hex.size() != 16) return false;
  hash = 0;
  for (const char c : hex) {
    if (hexDigitValue(c) < 0) return false;
    hash = hash * 16 + static_cast<std::uint64_t>(hexDigitValue(c));
  }
  return true;
}

// The version a first line names; 0 when it is no state's first line.
int versionOf(std::string_view line) {
  if (!line.starts_with(kHeader)) return 0;
  line.remove_prefix(kHeader.size());
  int version = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), version);
  return error == std::errc() && end == line.data() + line.size() && version > 0 ? version : 0;
}

}  // namespace

std::uint64_t contentHash(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // The cast keeps bytes above 127 from being sign-extended across the whole hash. The
    // multiplication wraps modulo 2^64, as FNV-1a intends. Any change to this loop makes the
    // hashes already saved in state files stop matching.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// Eight bytes at a time, each word mixed in by a multiply (the card's text is never stored by its
// hash, so this is free to be fast rather than the files' FNV-1a).
std::uint64_t cardHash(const CardText& text) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
  std::size_t k = 0;
  for (; k + 8 <= text.size(); k += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + k, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  std::uint64_t rest = 0;
  std::memcpy(&rest, text.data() + k, text.size() - k);
  hash = (hash ^ rest) * 0xC4CEB9FE1A85EC53ull;
  return hash ^ (hash >> 29);
}

// One line a link: its tag (C a card, K a kept file, S a file set aside), the file's hash and
// name, its figures (size, times, inode), its UID, then the card's text (empty for a file set
// aside).
std::uint64_t stateFingerprint(const SyncState& state) {
  std::uint64_t figure = 14695981039346656037ull;
  for (const auto& [tag, links] :
       {std::pair{'C', &state.cards}, {'K', &state.kept}, {'S', &state.setAside}}) {
    mixNumber(figure, static_cast<std::uint64_t>(tag) << 32 | links->size());
    for (const SyncLink& link : *links) {
      mix(figure, link.file.spelled());
      mix(figure, link.uid.spelled());
      mixNumber(figure, link.fileHash);
      mixNumber(figure, link.cardHash);
      const FileStamp& s = link.stamp;
      for (const std::int64_t value :
           std::initializer_list<std::int64_t>{static_cast<std::int64_t>(s.inode), s.size, s.modifiedSeconds,
                                               s.modifiedNanoseconds, s.changedSeconds, s.changedNanoseconds})
        mixNumber(figure, s.inode == 0 ? 0 : static_cast<std::uint64_t>(value));
    }
  }
  return figure;
}

void writeStateText(const SyncState& state, const std::function<CardText(const SyncLink&)>& textOf,
                    const std::function<void(std::string_view)>& put) {
  std::string text = std::string(kHeader) + std::to_string(kStateVersion) + '\n';
  const auto flush = [&](bool always) {
    if (always || text.size() >= (std::size_t{1} << 20)) {
      put(text);
      text.clear();
    }
  };
  for (const SyncLink& link : state.cards) {
    const CardText card = textOf(link);
    appendLine(text, 'C', link, &card);
    flush(false);
  }
  for (const SyncLink& link : state.kept) {
    const CardText card = textOf(link);
    appendLine(text, 'K', link, &card);
    flush(false);
  }
  for (const SyncLink& link : state.setAside) {
    appendLine(text, 'S', link, nullptr);
    flush(false);
  }
  flush(true);
}

std::string stateText(const SyncState& state, const std::function<CardText(const SyncLink&)>& textOf) {
  std::string text;
  writeStateText(state, textOf, [&](std::string_view piece) { text.append(piece); });
  return text;
}

std::optional<CardText> stateCardText(std::string_view escaped) {
  CardText card{};
  if (!unescapeCard(escaped, card)) return std::nullopt;
  return card;
}

// A card's line holds its text, at least a card's length, and its other fields.
void StateReader::expect(std::uint64_t bytes) { state_.cards.reserve(bytes / (kTextSize + 30)); }

void StateReader::feed(std::string_view text) {
  while (!text.empty() && error_.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      if (partial_.empty()) start_ = fed_;
      partial_.append(text);
      fed_ += text.size();
      return;
    }
    if (partial_.empty()) {
      start_ = fed_;
      takeLine(text.substr(0, end));
    } else {
      partial_.append(text.substr(0, end));
      takeLine(partial_);
      partial_.clear();
    }
    fed_ += end + 1;
    text.remove_prefix(end + 1);
  }
}

// The first line names the version; a version 1 line has no UID.
void StateReader::takeLine(std::string_view line) {
  ++lines_;
  const auto damaged = [this] { return "line " + std::to_string(lines_) + " is damaged"; };
  if (lines_ == 1) {
    version_ = versionOf(line);
    if (version_ == 0) error_ = damaged();
    if (version_ > kStateVersion)
      error_ = "made by a newer Telefiler (version " + std::to_string(version_) +
               " of the state); this one reads version " + std::to_string(kStateVersion);
    return;
  }
  std::array<std::string_view, 9> parts;
  const std::size_t fields = version_ == 1 ? 4 : version_ == 2 ? 5 : 9;
  SyncLink link;
  if (split(line, '\t', parts) != fields || parts[0].size() != 1 || !parseHash(parts[1], link.fileHash) ||
      (version_ >= 3 && !parseStamp(std::span(parts).subspan(3, 4), link.stamp))) {
    error_ = damaged();
    return;
  }
  const char kind = parts[0][0];
  const std::optional<std::string> file = unescaped(parts[2]);
  const std::optional<std::string> uid = version_ == 1 ? std::string() : unescaped(parts[fields - 2]);
  CardText card{};
  const std::string_view cardField = parts[fields - 1];
  const bool cardFits = kind == 'S' ? cardField.empty() : unescapeCard(cardField, card);
  if (!file || !uid || !cardFits || (kind != 'C' && kind != 'K' && kind != 'S')) {
    error_ = damaged();
    return;
  }
  if (!entryName(*file)) {
    error_ = "line " + std::to_string(lines_) + " names a file that cannot be in the folder";
    return;
  }
  link.file = *file;
  link.uid = *uid;
  if (kind != 'S') {
    link.cardHash = cardHash(card);
    const auto offset = start_ + static_cast<std::uint64_t>(cardField.data() - line.data());
    link.text = {CardRef::From::last, statePlace(offset, cardField.size())};
  }
  (kind == 'C' ? state_.cards : kind == 'K' ? state_.kept : state_.setAside).push_back(std::move(link));
}

std::optional<SyncState> StateReader::finish(std::string& error) {
  if (error_.empty() && !partial_.empty()) {
    takeLine(partial_);
    partial_.clear();
  }
  if (error_.empty() && lines_ == 0) error_ = "it is empty";
  if (!error_.empty()) {
    error = error_;
    return std::nullopt;
  }
  return std::move(state_);
}

std::optional<SyncState> parseState(std::string_view text, std::string& error) {
  StateReader reader;
  reader.feed(text);
  return reader.finish(error);
}

}  // namespace tf
