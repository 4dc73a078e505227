// A phone-back as a to-do: one VCALENDAR holding one VTODO, as CalDAV task lists, vdirsyncer and
// todoman keep it (RFC 5545: CRLF, lines folded at 75 octets, TEXT escaped). A to-do is read for
// what the card needs of it, and rewritten line for line: only the properties the card gives are
// replaced, so the categories, priority, alarms and X-properties another program added stay.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/calendar_date.h"

namespace tf {

// What a to-do file says for the card it is linked with.
struct TodoFacts {
  bool isTodo = false;                       // a VCALENDAR with exactly one VTODO
  std::string uid;                           // its UID
  std::string card;                          // X-TELEFILER-CARD: the contact's UID; empty for the user's own
  std::optional<CalendarDate> due;           // the local day of its DUE
  bool done = false;                         // STATUS:COMPLETED, a COMPLETED or PERCENT-COMPLETE:100
  std::optional<CalendarDate> completedDay;  // the local day of its COMPLETED
};

// Reads a to-do's facts; `isTodo` is false for anything but one VTODO in a VCALENDAR.
TodoFacts readTodo(std::string_view text);

// The texts a card gives its to-do, unescaped.
struct TodoLook {
  std::string summary;      // "Ring CONTACT, COMPANY"
  std::string contact;      // "contact, company, telephone"
  std::string description;  // telephone, fax, address and notes, one to a line
};

// What one write of a to-do sets; what it leaves unset stays as the file has it.
struct TodoWrite {
  enum class Status { keep, open, complete };
  std::string uid;                  // for a new to-do
  std::string card;                 // the contact's UID
  std::optional<TodoLook> look;     // the card's texts (an alarm's words come from its summary)
  bool names = true;                // SUMMARY, CONTACT and X-TELEFILER-CARD rewritten from `look`
  bool description = false;         // DESCRIPTION rewritten from `look` too
  std::optional<CalendarDate> due;  // DUE set to this day
  Status status = Status::keep;
  std::int64_t completedAt = 0;         // UTC seconds of COMPLETED, for complete
  std::optional<std::int64_t> alarmAt;  // one VALARM of ours at this UTC second
  std::int64_t now = 0;                 // UTC seconds of DTSTAMP, LAST-MODIFIED (and CREATED)
};

// A new to-do file: every property of `write` (its look, due and status are all given).
std::string newTodoText(const TodoWrite& write);

// The file `text` with the properties `write` sets replaced (DTSTAMP, LAST-MODIFIED and SEQUENCE
// always), every other line kept as it is.
std::string rewrittenTodoText(std::string_view text, const TodoWrite& write);

// "YYYYMMDD" of a day.
std::string icalDate(const CalendarDate& date);
// The day "YYYYMMDD" names; nothing for anything else.
std::optional<CalendarDate> parseIcalDate(std::string_view text);

// The UTC second of a local time of a day, and the local day of a UTC second.
std::int64_t localSecond(const CalendarDate& day, int hour, int minute);
CalendarDate localDayOf(std::int64_t utcSecond);

// A text with the characters a URI may not hold percent-encoded ("a b" is "a%20b").
std::string percentEncoded(std::string_view text);

}  // namespace tf
