// The plan of the to-dos' side of one sync: from the last sync's to-do state, the cards as the
// contacts' sync leaves them (each with its contact's UID) and TASKDIR's files, what to write or
// remove in TASKDIR, what the phone's done and due change on the cards, the conflicts and the
// guard, and the state that then holds. Nothing here touches a file.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "interchange/vtodo.h"
#include "sync/sync_plan.h"
#include "sync/task_state.h"
#include "sync/vdir.h"
#include "text/calendar_date.h"

namespace tf {

// A card after the contacts' sync.
struct TaskCard {
  std::string uid;          // its contact's UID in DIR; empty when its file has none
  CardRecord card;          // as the contacts' sync leaves it
  std::int32_t number = 0;  // its number before the sync; 0 for a card this sync adds
  std::int32_t shown = 0;   // its number after the sync, for the reports
};

// The cards after the contacts' sync, each made when the plan comes to it: a card file of any
// size costs the to-dos a few bytes a card.
class TaskCards {
 public:
  virtual ~TaskCards() = default;
  virtual std::size_t size() const = 0;
  virtual TaskCard card(std::size_t k) const = 0;
  // Card k's UID, which stays where it is while the plan is made.
  virtual Spelled uid(std::size_t k) const = 0;
  // Card k's record alone: what its to-do's texts are made from, also once the plan is carried
  // out in part.
  virtual CardRecord record(std::size_t k) const = 0;
};

// Cards held in memory.
class HeldTaskCards final : public TaskCards {
 public:
  explicit HeldTaskCards(const std::vector<TaskCard>& cards) : cards_(cards) {}
  std::size_t size() const override { return cards_.size(); }
  TaskCard card(std::size_t k) const override { return cards_[k]; }
  Spelled uid(std::size_t k) const override { return Spelled(cards_[k].uid); }
  CardRecord record(std::size_t k) const override { return cards_[k].card; }

 private:
  const std::vector<TaskCard>& cards_;
};

struct TaskOptions {
  Prefer prefer = Prefer::none;
  bool forceDelete = false;
  std::optional<int> remind;  // minutes after midnight of each new or reopened to-do's alarm
};

// The moment of the sync: its UTC second and its local day.
struct TaskClock {
  std::int64_t now = 0;
  CalendarDate today;
};

// What a write of a to-do sets, less what its link and card give: the UIDs (the to-do's and the
// contact's) and the card's texts.
struct TodoSets {
  std::int64_t completedAt = 0;
  std::int64_t alarmAt = 0;  // when `alarm`
  std::int32_t due = 0;      // YYYYMMDD; 0: DUE left as it is
  TodoWrite::Status status = TodoWrite::Status::keep;
  bool alarm = false;
  bool names = true;
  bool description = false;
};

// A to-do to be written. Its bytes are made when it is written (`taskWriteContent`), from its
// card's texts and the file it replaces as it is then, so that many to-dos are not held at once.
// Its name is its link's; the link has the file's hash once it is written.
// What a write does, for its line of --verbose and --dry-run (made as it is printed).
enum class TaskSaid : std::uint8_t { made, due, completed, reopened, moved, names };

struct TaskWrite {
  std::uint32_t link = 0;  // the link it makes, in the state's links
  std::uint32_t card = 0;  // the card whose texts it takes, by its place in the plan's cards
  TodoSets todo{};
  // It rewrites a file the sync found, whose figures its link holds until it is written; else a
  // new name.
  bool replaces = false;
  TaskSaid said = TaskSaid::made;
};

struct TaskRemoval {
  std::string name;
  std::string change;
  FileStamp read;  // the file as the sync found it
  TaskLink link;   // kept in the state when the file changed meanwhile
};

// What a to-do done, moved, reopened or removed on the phone does to its card.
struct TaskCardChange {
  enum class Kind { called, back, cleared };
  std::int32_t number = 0;  // the card's number before the sync
  Kind kind = Kind::cleared;
  CalendarDate day;  // Last Phoned for called, Phone Back for back
  std::string change;
};

// The card as the change leaves it: called sets Last Phoned and clears Phone Back, as `called`
// without --back does; back sets Phone Back; cleared clears it.
void applyTaskChange(CardRecord& card, const TaskCardChange& change);

struct TaskPlan {
  std::vector<TaskWrite> writes;
  std::int64_t now = 0;  // the UTC second of the sync: the writes' DTSTAMP
  std::vector<TaskRemoval> removals;
  std::vector<TaskCardChange> cardChanges;
  std::vector<std::string> problems;  // conflicts, refusals and the guard, one line each
  std::vector<std::string> quiet;  // to-dos set aside before and cards without a calendar day: for --verbose
  std::size_t made = 0;
  std::size_t completed = 0;
  std::size_t changed = 0;
  std::size_t readBack = 0;
  std::size_t removed = 0;
  std::size_t conflicts = 0;
  std::size_t refusals = 0;
  std::size_t setAside = 0;  // to-dos whose due a card cannot hold, reported before
  std::size_t noDay = 0;     // cards whose Phone Back is no day of the calendar
  bool guardHeld = false;
  TaskState state;  // once the plan is carried out
};

// The Phone Back a card holds as a day of the calendar (its two-digit year as `called` reads it);
// nothing when it is empty or no such day.
std::optional<CalendarDate> phoneBackDay(const CardRecord& card);

// Takes from a to-do file read whole what the plan needs and lets its bytes go.
void digestTodoFile(VdirFile& file);

// A linked to-do read again (its figures changed since the last sync) and held beside its link,
// not listed: a task list whose every to-do changed costs no more than the facts that changed.
struct LinkedRead {
  FileStamp stamp{};
  std::uint64_t hash = 0;      // of its bytes
  std::uint32_t link = 0;      // its link, by its place in the last state's links
  std::int32_t due = 0;        // YYYYMMDD; 0 for none
  std::int32_t completed = 0;  // the day of its COMPLETED, the same way
  bool todo = false;           // its bytes are one to-do
  bool done = false;
  // Its UID and the contact's it names, when either is not its link's.
  std::unique_ptr<std::pair<Ident, Ident>> own;
};

// What a file read of the link at `l` holds.
LinkedRead readLinkedTodo(const VdirFile& file, std::size_t l, const TaskLink& link);

// The bytes of a write, from the link it makes and its card as `cards` (those the plan was made
// from) give it: a new to-do, or `current`, the file it replaces as it is now, rewritten.
std::string taskWriteContent(const TaskPlan& plan, const TaskWrite& write, const TaskLink& link,
                             const TaskCards& cards, std::string_view current = {});

// The name of the file a write writes, once the plan is made.
std::string taskWriteName(const TaskPlan& plan, const TaskWrite& write);

// A write's line for --verbose and --dry-run, made from the write and its card in `cards` (those
// the plan was made from), before the plan is carried out.
std::string taskWriteLine(const TaskPlan& plan, const TaskWrite& write, const TaskCards& cards);

// Plans the to-dos' side. `newUuid` gives the UID of each new to-do. `files` are those read (or
// that could not be): a linked to-do found unchanged is marked `unread` on its link instead, and
// one read again may be held in `linkedReads`.
TaskPlan planTasks(TaskState last, const TaskCards& cards, const std::vector<VdirFile>& files,
                   const std::vector<LinkedRead>& linkedReads, const TaskOptions& options,
                   const TaskClock& clock, const std::function<std::string()>& newUuid);

}  // namespace tf
