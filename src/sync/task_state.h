// What the sync of the to-dos remembers between runs, in one file in TASKDIR: for each card's
// to-do, the contact it belongs to, its UID and file, and what the card and the to-do said at the
// last sync, so that a change on either side is told from one on both.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/ident.h"
#include "sync/vdir.h"
#include "text/calendar_date.h"

namespace tf {

// Begins with a dot and does not end in ".ics", so vdirsyncer and todoman pass over it.
inline constexpr const char* kTaskStateFileName = ".telefiler-tasks";

struct TaskLink {
  Ident card{};                // the contact's UID (X-TELEFILER-CARD)
  Ident uid{};                 // the to-do's UID
  Ident file{};                // its name in TASKDIR
  std::uint64_t fileHash = 0;  // of its bytes at the last sync
  FileStamp stamp{};           // its figures as it held those bytes; no inode when unknown
  Ident back{};                // the card's Phone Back parts as stored at the last sync
  std::uint64_t look = 0;      // a hash of the SUMMARY and CONTACT the card gave it
  std::uint64_t about = 0;     // a hash of the DESCRIPTION the card gave it
  std::uint64_t aside = 0;     // the hash of the file last reported set aside; 0 when none
  std::int32_t due = 0;        // the to-do's DUE day at the last sync, YYYYMMDD; 0 when none
  bool done = false;           // the to-do was done at the last sync
  // Found by this sync with the figures of `stamp`, and so not read (nor listed); not stored.
  bool unread = false;
  // Read again by this sync and held beside the link, not listed; not stored.
  bool readAgain = false;
  bool operator==(const TaskLink& other) const;  // all but `unread` and `readAgain`
};

static_assert(sizeof(TaskLink) <= 184);

// A day as the state holds it, YYYYMMDD in one number; 0 for none.
std::int32_t dayNumber(const std::optional<CalendarDate>& day);
std::optional<CalendarDate> dayOfNumber(std::int32_t number);

struct TaskState {
  std::vector<TaskLink> links;
  bool operator==(const TaskState&) const = default;
};

// The state as its file holds it: a first line that names the format, then one line per link.
std::string taskStateText(const TaskState& state);
// The same given a line at a time to `put`, for a state of any size.
void writeTaskStateText(const TaskState& state, const std::function<void(std::string_view)>& put);

// A figure of the state as its file would hold it: two states of one figure write the same file.
std::uint64_t taskStateFingerprint(const TaskState& state);

// The state a text holds; nothing, with `error` saying why, when it is damaged or newer.
std::optional<TaskState> parseTaskState(std::string_view text, std::string& error);

// The same for a text fed a piece at a time, each line taken as it is complete: the state's file
// is never held whole.
class TaskStateReader {
 public:
  // Makes room for the links of that many lines at once.
  void expect(std::size_t lines) { state_.links.reserve(lines); }
  void feed(std::string_view piece);
  // The state once the text has all been fed; nothing, with `error` saying why, as parseTaskState.
  std::optional<TaskState> finish(std::string& error);

 private:
  void takeLine(std::string_view line);

  std::string partial_;  // the start of a line not yet complete
  std::size_t lines_ = 0;
  std::string error_;
  TaskState state_;
};

}  // namespace tf
