/*
 * Turns the links of the to-do state into lines of tab-separated text and back. Writing goes
 * through `writeTaskStateText`, which hands out one line at a time; the whole text and the
 * fingerprint are both built on it, so they agree on the bytes. Reading goes through
 * `TaskStateReader`: `feed` cuts the pieces into lines, `takeLine` checks the header and then
 * parses a link from each line, and `finish` must come last to take an unended line and give the
 * result. The first damaged line ends the reading, and no part of the state is then returned.
 */
#include "sync/task_state.h"

#include <charconv>

#include "interchange/vtodo.h"

namespace tf {

namespace {

constexpr std::string_view kHeader = "telefiler-tasks 1";
// The writer's line, the count checked in `linkOf` and the indexes used there must change
// together.
constexpr std::size_t kFields = 17;

// A field with "%", tab and line ends percent-encoded, so that no field holds a separator.
std::string encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned, because a negative `char` shifted right would index before `kHex`. A tab (9)
    // becomes "%09", and "%" itself becomes "%25", so decoding is unambiguous.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '%' || c == '\t' || c == '\n' || c == '\r' || c == '\0') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// The value of a hexadecimal digit; -1 for any other character.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A field with its percent-encoding undone; nothing when it is damaged.
std::optional<std::string> decoded(std::string_view text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '%') {
      out += text[k];
      continue;
    }
    // Two digits must follow: in "%4", k + 2 is 2 and the size is 2, so the field is damaged.
    if (k + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[k + 1]);
    const int low = hexValue(text[k + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    k += 2;
  }
  return out;
}

template <typename T>
// Reads a whole field as a number.
bool numberOf(std::string_view text, T& value, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // An empty field, an overflow or anything left after the digits ("12x") fails.
  return error == std::errc{} && end == text.data() + text.size();
}

// A number in hexadecimal.
std::string hex(std::uint64_t value) {
  // 64 bits take at most 16 hexadecimal digits; `to_chars` writes no terminator, so the string is
  // made from the end it returns.
  char text[17];
  const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
  return std::string(text, end);
}

// A line's fields, split at tabs.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  // The views point into `line` and last only as long as it does. An empty line gives one empty
  // field, not none.
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) return fields;
    at = tab + 1;
  }
}

// A file name that stays in TASKDIR: no folder in it, not "." or "..".
bool staysInFolder(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// One link of a line; nothing when the line is damaged.
std::optional<TaskLink> linkOf(std::string_view line) {
  const std::vector<std::string_view> f = fieldsOf(line);
  if (f.size() != kFields) return std::nullopt;
  TaskLink link;
  std::optional<std::string> card = decoded(f[0]), uid = decoded(f[1]), file = decoded(f[2]),
                             back = decoded(f[5]);
  // The name is checked after decoding, since "%2F" would otherwise bring in a slash unseen.
  if (!card || !uid || !file || !back || !staysInFolder(*file)) return std::nullopt;
  link.card = std::move(*card);
  link.uid = std::move(*uid);
  link.file = std::move(*file);
  link.back = std::move(*back);
  link.due = dayNumber(parseIcalDate(f[6]));  // anything but a day is none
  int done = 0;
  const bool numbers =
      numberOf(f[3], link.fileHash, 16) && numberOf(f[4], link.aside, 16) && numberOf(f[7], done) &&
      numberOf(f[8], link.look, 16) && numberOf(f[9], link.about, 16) && numberOf(f[10], link.stamp.inode) &&
      numberOf(f[11], link.stamp.size) && numberOf(f[12], link.stamp.modifiedSeconds) &&
      numberOf(f[13], link.stamp.modifiedNanoseconds) && numberOf(f[14], link.stamp.changedSeconds) &&
      numberOf(f[15], link.stamp.changedNanoseconds) && numberOf(f[16], link.stamp.device);
  if (!numbers || (done != 0 && done != 1)) return std::nullopt;
  link.done = done == 1;
  return link;
}

}  // namespace

// 3 January 2027 becomes 2027 * 10000 + 1 * 100 + 3 = 20270103, so later days are larger numbers.
std::int32_t dayNumber(const std::optional<CalendarDate>& day) {
  return day ? day->year * 10000 + day->month * 100 + day->day : 0;
}

// Undoes `dayNumber`, day first: 20270103 gives 3, then 202701 % 100 = 1, then 2027.
std::optional<CalendarDate> dayOfNumber(std::int32_t number) {
  if (number == 0) return std::nullopt;
  return CalendarDate{number % 100, number / 100 % 100, number / 10000};
}

// `TaskState`'s defaulted comparison comes here for each link, so a newly stored field has to be
// added by hand.
bool TaskLink::operator==(const TaskLink& other) const {
  return card == other.card && uid == other.uid && file == other.file && fileHash == other.fileHash &&
         stamp == other.stamp && back == other.back && due == other.due && done == other.done &&
         look == other.look && about == other.about && aside == other.aside;
}

// `line` is reused for each link, so `put` must use or copy its view before it returns.
void writeTaskStateText(const TaskState& state, const std::function<void(std::string_view)>& put) {
  put(std::string(kHeader) + '\n');
  std::string line;
  for (const TaskLink& l : state.links) {
    const FileStamp& s = l.stamp;
    line = encoded(l.card.spelled()) + '\t' + encoded(l.uid.spelled()) + '\t' + encoded(l.file.spelled()) +
           '\t' + hex(l.fileHash) + '\t' + hex(l.aside) + '\t' + encoded(l.back.spelled()) + '\t' +
           (l.due == 0 ? std::string() : icalDate(*dayOfNumber(l.due))) + '\t' + (l.done ? "1" : "0") + '\t' +
           hex(l.look) + '\t' + hex(l.about) + '\t' + std::to_string(s.inode) + '\t' +
           std::to_string(s.size) + '\t' + std::to_string(s.modifiedSeconds) + '\t' +
           std::to_string(s.modifiedNanoseconds) + '\t' + std::to_string(s.changedSeconds) + '\t' +
           std::to_string(s.changedNanoseconds) + '\t' + std::to_string(s.device) + '\n';
    put(line);
  }
}

std::uint64_t taskStateFingerprint(const TaskState& state) {
  std::uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a over the file's bytes
  writeTaskStateText(state, [&hash](std::string_view piece) {
    // The hash carries on from piece to piece, so where the text is cut makes no difference; the
    // product wraps at 64 bits.
    for (const char c : piece) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  });
  return hash;
}

std::string taskStateText(const TaskState& state) {
  std::string text;
  writeTaskStateText(state, [&text](std::string_view piece) { text += piece; });
  return text;
}

// Fed "ab" and then "c\nd", it takes the line "abc" and holds "d" until more comes or `finish` is
// called. After an error the rest is ignored.
void TaskStateReader::feed(std::string_view piece) {
  while (!piece.empty() && error_.empty()) {
    const std::size_t end = piece.find('\n');
    if (end == std::string_view::npos) {
      partial_ += piece;
      return;
    }
    if (partial_.empty()) {
      takeLine(piece.substr(0, end));
    } else {
      partial_ += piece.substr(0, end);
      takeLine(partial_);
      partial_.clear();
    }
    piece.remove_prefix(end + 1);
  }
}

void TaskStateReader::takeLine(std::string_view line) {
  if (++lines_ == 1) {
    if (line != kHeader)
      error_ = line.starts_with("telefiler-tasks ") ? "written by a newer telefiler" : "not a to-do state";
    return;
  }
  // A blank line is damaged too, having one field instead of 17.
  std::optional<TaskLink> link = linkOf(line);
  if (!link) {
    error_ = "line " + std::to_string(lines_) + " is damaged";
    return;
  }
  state_.links.push_back(std::move(*link));
}

std::optional<TaskState> TaskStateReader::finish(std::string& error) {
  // A last line without its line end is a line all the same; a text with no line at all has no
  // header.
  if (error_.empty() && (!partial_.empty() || lines_ == 0)) {
    // Empty text arrives here as an empty first line, and fails the header check.
    const std::string last = std::move(partial_);
    takeLine(last);
  }
  if (!error_.empty()) {
    error = error_;
    return std::nullopt;
  }
  // The links are moved out, so a reader serves for one text only.
  return std::move(state_);
}

std::optional<TaskState> parseTaskState(std::string_view text, std::string& error) {
  TaskStateReader reader;
  reader.feed(text);
  return reader.finish(error);
}

}  // namespace tf
