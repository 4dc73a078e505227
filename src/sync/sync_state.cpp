/*
 * Turns the sync state into text and back, and hashes file contents. stateText writes the header,
 * then one tab-separated line per link through lineOf and escaped; parseState undoes this through
 * split, parseLine and unescaped. Reading is strict: one bad line refuses the whole text, and the
 * links read before it are dropped. The two directions must change together, or a state just
 * written is refused by the next run.
 */
#include "sync/sync_state.h"

#include <algorithm>
#include <cstdio>

#include "text/text_ops.h"

namespace tf {

namespace {

constexpr std::string_view kHeader = "telefiler sync state 1";

// Bytes other than printable ASCII, and the backslash and tab, as \xHH: the state stays one line
// per link whatever a name or a card holds.
std::string escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // char may be signed. Without the cast a byte such as 0xE9 would reach snprintf as a negative
    // int, FFFFFFE9, and be cut to \xFF by the small buffer.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && c != '\\') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Three characters must follow the backslash. A text of just \x41 passes, as 0 + 3 is less
    // than 4, and gives "A"; a cut \x4 is refused.
    if (i + 3 >= text.size()) return std::nullopt;
    if (text[i + 1] != 'x' || hexDigitValue(text[i + 2]) < 0 || hexDigitValue(text[i + 3]) < 0)
      return std::nullopt;
    out += static_cast<char>(hexDigitValue(text[i + 2]) * 16 + hexDigitValue(text[i + 3]));
    i += 3;
  }
  return out;
}

std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    // The extra pass at line.size() closes the last part, so n separators give n + 1 parts, empty
    // ones included. The parts are views into the line and live only as long as its text.
    if (i == line.size() || line[i] == separator) {
      parts.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string lineOf(char kind, const SyncLink& link) {
  char hash[17];
  // Padded with zeros to the 16 digits parseLine insists on: 255 becomes 00000000000000ff.
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(link.fileHash));
  return std::string(1, kind) + '\t' + hash + '\t' + escaped(link.file) + '\t' +
         escaped(std::string_view(link.card.data(), link.card.size())) + '\n';
}

// One line: C (a card) or K (a kept file), the hash, the file's name, the card's text.
bool parseLine(std::string_view line, SyncState& state) {
  const std::vector<std::string_view> parts = split(line, '\t');
  if (parts.size() != 4 || parts[0].size() != 1 || parts[1].size() != 16) return false;
  SyncLink link;
  for (const char c : parts[1]) {
    if (hexDigitValue(c) < 0) return false;
    // Sixteen digits of four bits each fill the 64 bits exactly, so nothing is shifted out.
    link.fileHash = link.fileHash * 16 + static_cast<std::uint64_t>(hexDigitValue(c));
  }
  const std::optional<std::string> file = unescaped(parts[2]);
  const std::optional<std::string> card = unescaped(parts[3]);
  // The name is later joined to the folder's path, and a slash could lead it elsewhere. The card's
  // length is checked because std::copy below has no bounds check of its own.
  if (!file || file->empty() || file->find('/') != std::string::npos || !card || card->size() != kTextSize)
    return false;
  link.file = *file;
  std::copy(card->begin(), card->end(), link.card.begin());
  if (parts[0] == "C") {
    state.cards.push_back(std::move(link));
  } else if (parts[0] == "K") {
    state.kept.push_back(std::move(link));
  } else {
    return false;
  }
  return true;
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

std::string stateText(const SyncState& state) {
  std::string text = std::string(kHeader) + '\n';
  for (const SyncLink& link : state.cards) text += lineOf('C', link);
  for (const SyncLink& link : state.kept) text += lineOf('K', link);
  return text;
}

std::optional<SyncState> parseState(std::string_view text, std::string& error) {
  SyncState state;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its line end. An empty line, though, fails in parseLine, as it splits
    // into one part and not four.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    ++number;
    if (number == 1 ? line != kHeader : !parseLine(line, state)) {
      error = "line " + std::to_string(number) + " is damaged";
      return std::nullopt;
    }
    start = end + 1;
  }
  if (number == 0) {
    error = "it is empty";
    return std::nullopt;
  }
  return state;
}

}  // namespace tf
