#include "interchange/vtodo.h"

#include <time.h>

#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "interchange/vcard.h"
#include "text/text_ops.h"

namespace tf {

namespace {

constexpr const char* kProductId = "PRODID:-//Telefiler//Telefiler phone-backs//EN";
constexpr const char* kOurAlarm = "X-TELEFILER-ALARM";

// One content line as read: its bytes as the file holds them (folds and line end included), the
// line unfolded, and its name in upper case.
struct IcalLine {
  std::string_view raw;
  std::string text;
  std::string name;
};

// The content lines of a text, folds joined; CRLF or LF ends a line, a blank line is none.
std::vector<IcalLine> logicalLines(std::string_view text) {
  std::vector<IcalLine> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t newline = text.find('\n', at);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    std::string_view physical = text.substr(at, end - at);
    const std::string_view raw = physical;
    while (!physical.empty() && (physical.back() == '\n' || physical.back() == '\r'))
      physical.remove_suffix(1);
    if (!lines.empty() && !physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
      IcalLine& last = lines.back();
      last.text += physical.substr(1);
      last.raw = std::string_view(last.raw.data(), last.raw.size() + raw.size());
    } else if (!physical.empty()) {
      lines.push_back({raw, std::string(physical), {}});
    }
    at = end;
  }
  for (IcalLine& line : lines)
    line.name = upperCase(std::string_view(line.text).substr(0, line.text.find_first_of(";:")));
  return lines;
}

// A line's value, as written, after the first colon outside quotes.
std::string valueOf(const IcalLine& line) {
  const std::size_t colon = valueColon(line.text);
  return colon == std::string::npos ? std::string() : line.text.substr(colon + 1);
}

// A TEXT value with its escapes undone and its blanks at either end dropped.
std::string textValueOf(const IcalLine& line) {
  return std::string(trimTrailing(trimLeading(vcardUnescape(valueOf(line)))));
}

// The number `count` digits at `at` make.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t k = at; k < at + count; ++k) value = value * 10 + (text[k] - '0');
  return value;
}

// Whether a text is digits only, and not empty.
bool allDigits(std::string_view text) {
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// The UTC second "YYYYMMDDTHHMMSSZ" names.
std::optional<std::int64_t> parseUtcTime(std::string_view text) {
  if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z' || !allDigits(text.substr(0, 8)) ||
      !allDigits(text.substr(9, 6)))
    return std::nullopt;
  struct tm t {};
  t.tm_year = digitsAt(text, 0, 4) - 1900;
  t.tm_mon = digitsAt(text, 4, 2) - 1;
  t.tm_mday = digitsAt(text, 6, 2);
  t.tm_hour = digitsAt(text, 9, 2);
  t.tm_min = digitsAt(text, 11, 2);
  t.tm_sec = digitsAt(text, 13, 2);
  return static_cast<std::int64_t>(::timegm(&t));
}

// The local day a DATE or DATE-TIME value falls on: a UTC time by the local clock, a floating or
// zoned one by its own date.
std::optional<CalendarDate> dayOfValue(std::string_view text) {
  const std::string trimmed = trimTrailing(text);
  const std::string_view value = trimmed;
  if (const std::optional<std::int64_t> utc = parseUtcTime(value)) return localDayOf(*utc);
  if (value.size() > 8 && value[8] != 'T') return std::nullopt;
  return parseIcalDate(value.substr(0, 8));
}

// "YYYYMMDDTHHMMSSZ" of a UTC second.
std::string utcText(std::int64_t second) {
  const auto time = static_cast<time_t>(second);
  struct tm t {};
  ::gmtime_r(&time, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

// The CONTACT line that links a to-do with its contact.
std::string contactLine(const std::string& card, const std::string& contact) {
  return "CONTACT;ALTREP=\"urn:uuid:" + percentEncoded(card) + "\":" + vcardEscape(contact);
}

// Whether a CONTACT line is the link this program wrote.
bool isOurContact(const IcalLine& line) { return line.text.find("ALTREP=\"urn:uuid:") != std::string::npos; }

// Our alarm's lines: a display at the given second, marked as ours.
std::vector<std::string> alarmLines(const TodoWrite& write) {
  const std::string summary = write.look ? write.look->summary : std::string("Ring back");
  return {"BEGIN:VALARM",
          "ACTION:DISPLAY",
          "DESCRIPTION:" + vcardEscape(summary),
          "TRIGGER;VALUE=DATE-TIME:" + utcText(*write.alarmAt),
          std::string(kOurAlarm) + ":TRUE",
          "END:VALARM"};
}

// The properties a write sets, by name, each with its new lines (none: removed).
std::map<std::string, std::vector<std::string>> propertiesOf(const TodoWrite& write, int sequence) {
  std::map<std::string, std::vector<std::string>> set;
  set["DTSTAMP"] = {"DTSTAMP:" + utcText(write.now)};
  set["LAST-MODIFIED"] = {"LAST-MODIFIED:" + utcText(write.now)};
  set["SEQUENCE"] = {"SEQUENCE:" + std::to_string(sequence)};
  if (write.look && write.names) {
    set["SUMMARY"] = {"SUMMARY:" + vcardEscape(write.look->summary)};
    set["CONTACT"] = {contactLine(write.card, write.look->contact)};
    set["X-TELEFILER-CARD"] = {"X-TELEFILER-CARD:" + vcardEscape(write.card)};
  }
  if (write.look && write.description) {
    set["DESCRIPTION"] = {};
    if (!write.look->description.empty())
      set["DESCRIPTION"].push_back("DESCRIPTION:" + vcardEscape(write.look->description));
  }
  if (write.due) set["DUE"] = {"DUE;VALUE=DATE:" + icalDate(*write.due)};
  if (write.status == TodoWrite::Status::open) {
    set["STATUS"] = {"STATUS:NEEDS-ACTION"};
    set["COMPLETED"] = {};
    set["PERCENT-COMPLETE"] = {};
  } else if (write.status == TodoWrite::Status::complete) {
    set["STATUS"] = {"STATUS:COMPLETED"};
    set["COMPLETED"] = {"COMPLETED:" + utcText(write.completedAt)};
    set["PERCENT-COMPLETE"] = {"PERCENT-COMPLETE:100"};
  }
  return set;
}

// Rewrites one file: the lines of its VTODO that `set` names replaced where the first of them
// stood (the rest where its properties end), our old alarm dropped when the due moves.
class TodoRewriter {
 public:
  TodoRewriter(const TodoWrite& write, std::map<std::string, std::vector<std::string>> set)
      : write_(write), set_(std::move(set)) {}

  // The file's lines, those the write owns replaced.
  std::string rewrite(const std::vector<IcalLine>& lines) {
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const IcalLine& line = lines[k];
      if (depth_ == 2 && inTodo_ && line.name == "BEGIN") {
        if (!ended_) endProperties();
        if (dropsAlarmAt(lines, k)) {
          k = endOfComponent(lines, k);
          continue;
        }
      }
      if (line.name == "BEGIN") {
        if (depth_ == 1 && upperCase(valueOf(line)) == "VTODO") inTodo_ = true;
        ++depth_;
      } else if (line.name == "END") {
        if (depth_ == 2 && inTodo_) endTodo();
        --depth_;
      } else if (depth_ == 2 && inTodo_ && !ended_ && replaces(line)) {
        if (done_.insert(line.name).second) put(set_[line.name]);
        continue;
      }
      out_ += line.raw;
      if (!line.raw.ends_with('\n')) out_ += "\r\n";
    }
    return std::move(out_);
  }

 private:
  // Whether a line of the VTODO is one the write replaces (a CONTACT only when it is our link).
  bool replaces(const IcalLine& line) const {
    if (set_.count(line.name) == 0) return false;
    return line.name != "CONTACT" || isOurContact(line);
  }

  // Whether the component beginning at `k` is our alarm, to go now that the due moves.
  bool dropsAlarmAt(const std::vector<IcalLine>& lines, std::size_t k) const {
    if (!write_.due || upperCase(valueOf(lines[k])) != "VALARM") return false;
    for (std::size_t j = k + 1; j < lines.size() && lines[j].name != "END"; ++j)
      if (lines[j].name == kOurAlarm) return true;
    return false;
  }

  // The line that ends the component beginning at `k`.
  static std::size_t endOfComponent(const std::vector<IcalLine>& lines, std::size_t k) {
    int depth = 0;
    for (; k < lines.size(); ++k) {
      if (lines[k].name == "BEGIN") ++depth;
      if (lines[k].name == "END" && --depth == 0) return k;
    }
    return lines.size();
  }

  // Writes content lines, folded and ended by CRLF.
  void put(const std::vector<std::string>& contents) {
    for (const std::string& content : contents) out_ += vcardLine(content);
  }

  // Writes the properties set that the file did not have, where its properties end.
  void endProperties() {
    for (const auto& [name, contents] : set_)
      if (done_.insert(name).second) put(contents);
    ended_ = true;
  }

  // Ends the VTODO: the properties not yet written, then our alarm.
  void endTodo() {
    if (!ended_) endProperties();
    if (write_.alarmAt) put(alarmLines(write_));
    inTodo_ = false;
  }

  const TodoWrite& write_;
  std::map<std::string, std::vector<std::string>> set_;
  std::set<std::string> done_;
  std::string out_;
  int depth_ = 0;
  bool inTodo_ = false;
  bool ended_ = false;
};

}  // namespace

TodoFacts readTodo(std::string_view text) {
  TodoFacts facts;
  int todos = 0;
  int depth = 0;
  bool inTodo = false;
  bool calendar = false;
  for (const IcalLine& line : logicalLines(text)) {
    if (line.name == "BEGIN") {
      const std::string what = upperCase(valueOf(line));
      if (depth == 0) calendar = what == "VCALENDAR";
      if (depth == 1 && what == "VTODO") ++todos, inTodo = true;
      ++depth;
      continue;
    }
    if (line.name == "END") {
      if (depth == 2) inTodo = false;
      --depth;
      continue;
    }
    if (depth != 2 || !inTodo) continue;
    if (line.name == "UID") facts.uid = textValueOf(line);
    if (line.name == "X-TELEFILER-CARD") facts.card = textValueOf(line);
    if (line.name == "DUE") facts.due = dayOfValue(valueOf(line));
    if (line.name == "STATUS" && upperCase(textValueOf(line)) == "COMPLETED") facts.done = true;
    if (line.name == "PERCENT-COMPLETE" && textValueOf(line) == "100") facts.done = true;
    if (line.name == "COMPLETED") {
      facts.done = true;
      facts.completedDay = dayOfValue(valueOf(line));
    }
  }
  facts.isTodo = calendar && todos == 1 && depth == 0;
  return facts;
}

std::string newTodoText(const TodoWrite& write) {
  std::map<std::string, std::vector<std::string>> set = propertiesOf(write, 0);
  std::string out = vcardLine("BEGIN:VCALENDAR") + vcardLine("VERSION:2.0") + vcardLine(kProductId) +
                    vcardLine("BEGIN:VTODO") + vcardLine("UID:" + vcardEscape(write.uid)) +
                    vcardLine("CREATED:" + utcText(write.now));
  for (const char* name : {"DTSTAMP", "LAST-MODIFIED", "SEQUENCE", "SUMMARY", "DESCRIPTION", "CONTACT",
                           "X-TELEFILER-CARD", "DUE", "STATUS", "COMPLETED", "PERCENT-COMPLETE"})
    for (const std::string& content : set[name]) out += vcardLine(content);
  if (write.alarmAt)
    for (const std::string& content : alarmLines(write)) out += vcardLine(content);
  return out + vcardLine("END:VTODO") + vcardLine("END:VCALENDAR");
}

std::string rewrittenTodoText(std::string_view text, const TodoWrite& write) {
  const std::vector<IcalLine> lines = logicalLines(text);
  int sequence = 0;
  int depth = 0;
  for (const IcalLine& line : lines) {
    if (line.name == "BEGIN") ++depth;
    if (line.name == "END") --depth;
    if (depth == 2 && line.name == "SEQUENCE") sequence = static_cast<int>(numericValue(textValueOf(line)));
  }
  return TodoRewriter(write, propertiesOf(write, sequence + 1)).rewrite(lines);
}

std::string icalDate(const CalendarDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d", date.year % 10000, date.month % 100, date.day % 100);
  return text;
}

std::optional<CalendarDate> parseIcalDate(std::string_view text) {
  if (text.size() != 8 || !allDigits(text)) return std::nullopt;
  const CalendarDate date{digitsAt(text, 6, 2), digitsAt(text, 4, 2), digitsAt(text, 0, 4)};
  if (!isCalendarDay(date)) return std::nullopt;
  return date;
}

std::int64_t localSecond(const CalendarDate& day, int hour, int minute) {
  struct tm t {};
  t.tm_year = day.year - 1900;
  t.tm_mon = day.month - 1;
  t.tm_mday = day.day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return static_cast<std::int64_t>(::mktime(&t));
}

CalendarDate localDayOf(std::int64_t utcSecond) {
  const auto time = static_cast<time_t>(utcSecond);
  struct tm t {};
  ::localtime_r(&time, &t);
  return CalendarDate{t.tm_mday, t.tm_mon + 1, t.tm_year + 1900};
}

std::string percentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                       c == ':' || c == '@';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace tf
