#include "sync/task_plan.h"

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <unordered_map>

#include "cards/card_date.h"
#include "interchange/card_texts.h"
#include "interchange/vtodo.h"
#include "sync/in_order.h"
#include "sync/name_index.h"
#include "sync/sync_state.h"

namespace tf {

namespace {

// How a card's Phone Back stands: empty, a day of the calendar, or something else (a part left
// out, a year with a point), which makes no to-do.
enum class BackKind { none, day, odd };

// A date part's digits, its fill and blanks left out; nothing when it holds anything else.
std::optional<std::string> partDigits(std::string_view part) {
  std::string digits;
  for (const char c : part) {
    if (c == '_' || c == ' ') continue;
    if (c < '0' || c > '9') return std::nullopt;
    digits += c;
  }
  return digits;
}

// How the card's Phone Back stands, and its day when it is one.
BackKind backKind(const CardRecord& card, std::optional<CalendarDate>* day = nullptr) {
  const std::optional<std::string> d = partDigits(card.field(Field::phoneBackDay));
  const std::optional<std::string> m = partDigits(card.field(Field::phoneBackMonth));
  const std::optional<std::string> y = partDigits(card.field(Field::phoneBackYear));
  if (d && m && y && d->empty() && m->empty() && y->empty()) return BackKind::none;
  if (!d || !m || !y || d->empty() || m->empty()) return BackKind::odd;
  const CalendarDate date{std::stoi(*d), std::stoi(*m), yearOfTwoDigits(y->empty() ? 0 : std::stoi(*y))};
  if (!isCalendarDay(date)) return BackKind::odd;
  if (day) *day = date;
  return BackKind::day;
}

// The Phone Back's three parts as stored, what the state remembers.
std::string backText(const CardRecord& card) {
  return std::string(card.field(Field::phoneBackDay)) + std::string(card.field(Field::phoneBackMonth)) +
         std::string(card.field(Field::phoneBackYear));
}

// The texts that are not empty, joined.
std::string joined(const std::vector<std::string>& parts, const char* between) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    out += (out.empty() ? "" : between) + part;
  }
  return out;
}

// The texts a card gives its to-do.
TodoLook lookOf(const CardRecord& card) {
  const std::string company = fieldText(card, Field::company);
  const std::string contact = fieldText(card, Field::contact);
  const std::string tel = fieldText(card, Field::telNo);
  const std::string fax = fieldText(card, Field::faxNo);
  TodoLook look;
  const std::string whom = joined({contact, company}, ", ");
  look.summary = whom.empty() ? "Ring back" : "Ring " + whom;
  look.contact = joined({contact, company, tel}, ", ");
  std::vector<std::string> address;
  for (const Field f :
       {Field::address1, Field::address2, Field::address3, Field::address4, Field::address5, Field::postCode})
    address.push_back(fieldText(card, f));
  const std::string where = joined(address, ", ");
  const std::string notes = fieldText(card, Field::notes);
  look.description =
      joined({tel.empty() ? "" : "Telephone: " + tel, fax.empty() ? "" : "Fax: " + fax,
              where.empty() ? "" : "Address: " + where, notes.empty() ? "" : "Notes: " + notes},
             "\n");
  return look;
}

std::uint64_t lookHash(const TodoLook& look) { return contentHash(look.summary + '\n' + look.contact); }
std::uint64_t aboutHash(const TodoLook& look) { return contentHash(look.description); }

// "card 3 (Acme)": the number after the sync and the company, or the contact when there is none.
std::string cardLabel(const TaskCard& card) {
  std::string name = fieldText(card.card, Field::company);
  if (name.empty()) name = fieldText(card.card, Field::contact);
  return "card " + std::to_string(card.shown) + " (" + name + ")";
}

// What the bytes of a to-do give the plan.
VdirDigest todoDigest(std::string_view content) {
  const TodoFacts facts = readTodo(content);
  return {.uid = facts.uid,
          .card = facts.card,
          .due = dayNumber(facts.due),
          .completed = dayNumber(facts.completedDay),
          .todo = facts.isTodo,
          .done = facts.done};
}

// A to-do file as the plan sees it: read, or found unchanged (its facts then its link's). A plan
// holds one for every to-do, so what only a file read has is held beside them.
struct TaskFile {
  const VdirFile* file = nullptr;     // as listed; none when found by its link
  const TaskLink* known = nullptr;    // the link it is found unchanged for, or read again beside
  const VdirDigest* read = nullptr;   // what its bytes hold, when read and listed
  const LinkedRead* again = nullptr;  // what they hold, when read again beside its link
  std::uint64_t hash = 0;             // of its bytes, when read and listed
};

// What the plan asks of a to-do: whether it is one, its due and its done-ness.
struct TodoStanding {
  bool isTodo = false;
  std::optional<CalendarDate> due;
  bool done = false;
  std::optional<CalendarDate> completedDay;
};

Spelled nameOf(const TaskFile& task) {
  return task.known ? task.known->file.spelled() : Spelled(task.file->name);
}
const FileStamp& stampOf(const TaskFile& task) {
  return task.again ? task.again->stamp : task.known ? task.known->stamp : task.file->stamp;
}
std::uint64_t hashOf(const TaskFile& task) {
  return task.again ? task.again->hash : task.known ? task.known->fileHash : task.hash;
}
TodoStanding factsOf(const TaskFile& task) {
  if (const LinkedRead* again = task.again)
    return {again->todo, dayOfNumber(again->due), again->done, dayOfNumber(again->completed)};
  if (task.known) return {true, dayOfNumber(task.known->due), task.known->done, std::nullopt};
  if (!task.read) return {};
  const VdirDigest& facts = *task.read;
  return {facts.todo, dayOfNumber(facts.due), facts.done, dayOfNumber(facts.completed)};
}
// A to-do file's UID, and the contact's it names.
Spelled uidOf(const TaskFile& task) {
  if (task.again && task.again->own) return task.again->own->first.spelled();
  return task.known  ? task.known->uid.spelled()
         : task.read ? task.read->uid.spelled()
                     : Spelled(std::string_view());
}
Spelled cardOf(const TaskFile& task) {
  if (task.again && task.again->own) return task.again->own->second.spelled();
  return task.known  ? task.known->card.spelled()
         : task.read ? task.read->card.spelled()
                     : Spelled(std::string_view());
}

class TaskPlanner {
 public:
  TaskPlanner(TaskState& last, const TaskCards& cards, const std::vector<VdirFile>& files,
              const std::vector<LinkedRead>& linkedReads, const TaskOptions& options, const TaskClock& clock,
              const std::function<std::string()>& newUuid)
      : last_(std::move(last)),
        cards_(cards),
        options_(options),
        clock_(clock),
        newUuid_(newUuid),
        linkByName_(last_.links.size(), LinkName{&last_.links}),
        linkByCard_(last_.links.size(), LinkCard{&last_.links}),
        files_(files),
        reused_(last_.links.size(), false) {
    const auto unread = static_cast<std::size_t>(
        std::count_if(last_.links.begin(), last_.links.end(), [](const TaskLink& l) { return l.unread; }));
    taskFiles_.reserve(files.size() + unread + linkedReads.size());
    readTodos_.reserve(files.size());
    for (const VdirFile& file : files) taskFiles_.push_back(taskFileOf(file));
    for (const TaskLink& link : last_.links)
      if (link.unread) taskFiles_.push_back(unchangedFile(link));
    for (const LinkedRead& again : linkedReads) {
      taskFiles_.push_back({nullptr, &last_.links.at(again.link), nullptr, &again, 0});
      last_.links[again.link].readAgain = true;
    }
    for (std::size_t f = 0; f < taskFiles_.size(); ++f) {
      if (taskFiles_[f].file && taskFiles_[f].file->problem != VdirProblem::none)
        unreadable_[std::string(nameOf(taskFiles_[f]))] = taskFiles_[f].file;
      if (factsOf(taskFiles_[f]).isTodo && !cardOf(taskFiles_[f]).empty())
        byCard_.push_back(static_cast<std::uint32_t>(f));
    }
    std::stable_sort(byCard_.begin(), byCard_.end(), [this](std::uint32_t a, std::uint32_t b) {
      return cardOf(taskFiles_[a]) < cardOf(taskFiles_[b]);
    });
  }

  // Plans every card's to-do, then the to-dos of cards gone, then the guard.
  TaskPlan plan() {
    // At most a link a card and one for each of the last sync's: room made at once (room not used
    // is never touched).
    order_.reserve(cards_.size() + last_.links.size());
    fresh_.reserve(cards_.size());
    plan_.writes.reserve(cards_.size());
    plan_.now = clock_.now;
    // Of each last link, the place of its file; kNoFile when it is gone.
    std::vector<std::uint32_t> fileAt(last_.links.size(), kNoFile);
    for (std::size_t l = 0; l < last_.links.size(); ++l)
      if (const std::optional<std::size_t> f = findFile(last_.links[l]))
        fileAt[l] = static_cast<std::uint32_t>(*f);
    const auto fileOfLink = [&fileAt](std::size_t l) {
      return fileAt[l] == kNoFile ? std::nullopt : std::optional<std::size_t>(fileAt[l]);
    };
    // Of the cards of one UID, the first has the to-do.
    const NameIndex cardUids(cards_.size(), [this](std::size_t k) { return cards_.uid(k); });
    const auto hasCard = [&cardUids](std::string_view uid) { return !uid.empty() && cardUids.find(uid); };
    // The linked to-dos gone whose cards are there, for the guard; when it holds, the state stays
    // the last one, as it is before the plan changes it in place.
    std::size_t gone = 0;
    for (std::size_t l = 0; l < last_.links.size(); ++l)
      if (hasCard(last_.links[l].card.spelled()) && !fileOfLink(l) &&
          unreadable_.count(last_.links[l].file.str()) == 0)
        ++gone;
    if (guardHolds(gone)) plan_.state = last_;
    for (std::size_t k = 0; k < cards_.size(); ++k) {
      const TaskCard card = cards_.card(k);
      at_ = static_cast<std::uint32_t>(k);
      if (card.uid.empty() || cardUids.find(card.uid) != k) {
        countNoDay(card);
        continue;
      }
      const std::optional<std::size_t> l = linkByCard_.find(card.uid);
      if (!l) {
        planUnlinked(card);
      } else if (!fileOfLink(*l) && refusedUnread(last_.links[*l], cardLabel(card))) {
        continue;
      } else {
        planLinked(card, last_.links[*l], fileOfLink(*l));
      }
    }
    for (std::size_t l = 0; l < last_.links.size(); ++l) {
      if (!hasCard(last_.links[l].card.spelled()) &&
          (fileOfLink(l) || !refusedUnread(last_.links[l], "its card is gone")))
        planDeletedCard(last_.links[l], fileOfLink(l));
    }
    guard(gone);
    if (!plan_.guardHeld) putLinksInOrder();
    return std::move(plan_);
  }

 private:
  // A file's facts: read from its bytes, or, passed over unchanged, those of its link.
  TaskFile taskFileOf(const VdirFile& file) {
    TaskFile task;
    task.file = &file;
    if (file.skipped) {
      const std::optional<std::size_t> l = linkByName_.find(file.name.spelled());
      if (l) task.known = &last_.links[*l];
      return task;
    }
    if (file.problem != VdirProblem::none) return task;
    // Digested as it was read, or digested here (a folder made in memory).
    task.read = file.digest ? &*file.digest : &readTodos_.emplace_back(todoDigest(file.content));
    task.hash = file.digest ? file.hash : contentHash(file.content);
    return task;
  }

  // The file of a link found unchanged, with the facts the link remembers.
  static TaskFile unchangedFile(const TaskLink& link) {
    TaskFile task;
    task.known = &link;
    return task;
  }

  // The to-dos that name a card, in the order of their places.
  std::span<const std::uint32_t> filesOfCard(std::string_view card) const {
    const auto [first, last] = std::equal_range(byCard_.begin(), byCard_.end(), card, ByCard{&taskFiles_});
    return {first, last};
  }
  // Orders the to-dos (by their places) and a card's UID by the card they name.
  struct ByCard {
    const std::vector<TaskFile>* files;
    bool operator()(std::uint32_t f, std::string_view card) const { return cardOf((*files)[f]) < card; }
    bool operator()(std::string_view card, std::uint32_t f) const { return card < cardOf((*files)[f]); }
  };

  // The file of a link: under its name, or under another one with its card and UID (renamed).
  std::optional<std::size_t> findFile(const TaskLink& link) {
    std::optional<std::size_t> renamed;
    for (const std::size_t f : filesOfCard(link.card.spelled())) {
      if (uidOf(taskFiles_[f]) != link.uid) continue;
      if (nameOf(taskFiles_[f]) == link.file) return f;
      if (!renamed) renamed = f;
    }
    return renamed;
  }

  // A linked to-do that is there but cannot be read (or is no plain file) is no change: reported
  // every time, its link kept as it was.
  bool refusedUnread(const TaskLink& link, const std::string& about) {
    const auto found = unreadable_.find(link.file.str());
    if (found == unreadable_.end()) return false;
    const VdirFile& file = *found->second;
    const std::string reason = file.problem == VdirProblem::notPlain   ? std::string("not a plain file")
                               : file.problem == VdirProblem::tooLarge ? std::string("larger than 16 MiB")
                                                                       : file.problemWords;
    plan_.problems.push_back(file.name + " refused: " + reason + "; " + about + ", left as it was");
    ++plan_.refusals;
    keep(link);
    return true;
  }

  // Counts (and names for --verbose) a card whose Phone Back is no day of the calendar.
  void countNoDay(const TaskCard& card) {
    if (backKind(card.card) != BackKind::odd) return;
    ++plan_.noDay;
    plan_.quiet.push_back(cardLabel(card) + ": its phone back " + dateText(card.card, Field::phoneBackDay) +
                          " is no day of the calendar; no to-do");
  }

  // The link of a card and its to-do as they now stand.
  TaskLink linkFor(const TaskCard& card, const TaskFile& task, const TodoLook& look) const {
    TaskLink link;
    link.card = card.uid;
    link.uid = uidOf(task);
    link.file = nameOf(task);
    link.fileHash = hashOf(task);
    link.stamp = stampOf(task);
    link.back = backText(card.card);
    const TodoStanding facts = factsOf(task);
    link.due = dayNumber(facts.due);
    link.done = facts.done;
    link.look = lookHash(look);
    link.about = aboutHash(look);
    return link;
  }

  // The place in the new state of the link kept next.
  std::uint32_t nextLink() const { return static_cast<std::uint32_t>(order_.size()); }

  // Keeps a link in the new state. One that names a file of a last link with the same UIDs is
  // that link, changed in place (each last link is done with once it is kept): a state of many
  // to-dos is held once. Any other is held beside them until the plan is made.
  void keep(TaskLink link) {
    if (const std::optional<std::size_t> l = linkByName_.find(link.file.spelled())) {
      TaskLink& old = last_.links[*l];
      if (!reused_[*l] && old.card == link.card && old.uid == link.uid) {
        reused_[*l] = true;
        link.card.swap(old.card);
        link.uid.swap(old.uid);
        link.file.swap(old.file);
        old = std::move(link);
        order_.push_back(static_cast<std::uint32_t>(*l));
        return;
      }
    }
    order_.push_back(kFresh | static_cast<std::uint32_t>(fresh_.size()));
    fresh_.push_back(std::move(link));
  }

  // The new state's links in the order they were kept, moved within one vector rather than copied.
  void putLinksInOrder() {
    plan_.state.links = joinedInOrder(last_.links, fresh_, order_.size(), [this](std::size_t i) {
      return std::pair{(order_[i] & kFresh) != 0, static_cast<std::size_t>(order_[i] & ~kFresh)};
    });
    for (TaskLink& link : plan_.state.links) link.unread = link.readAgain = false;
  }

  // Makes a new to-do, under a name no file has (checked against the files, not the other new
  // to-dos: their UIDs are random), for a card's phone-back day.
  void newTodo(const TaskCard& card, const CalendarDate& day) {
    std::string uid = newUuid_();
    while (nameTaken(uid + ".ics")) uid = newUuid_();
    const TodoLook look = lookOf(card.card);
    TodoWrite write;
    write.uid = uid;
    write.card = card.uid;
    write.look = look;
    write.description = true;
    write.due = day;
    write.status = TodoWrite::Status::open;
    write.now = clock_.now;
    write.alarmAt = alarmAt(day);
    std::string name = uid + ".ics";
    TaskLink link{.card = card.uid,
                  .uid = uid,
                  .file = name,
                  .back = backText(card.card),
                  .look = lookHash(look),
                  .about = aboutHash(look),
                  .due = dayNumber(day)};
    plan_.writes.push_back({nextLink(), at_, setsOf(write), false, TaskSaid::made});
    keep(std::move(link));
    ++plan_.made;
  }

  // Whether a file of that name is there: read, or found unchanged.
  bool nameTaken(std::string_view name) {
    if (!names_) names_.emplace(files_.size(), FileName{&files_});  // once a new to-do is made
    if (names_->find(name)) return true;
    const std::optional<std::size_t> l = linkByName_.find(name);
    return l && (last_.links[*l].unread || last_.links[*l].readAgain);
  }

  // A write as it is held until its file is written: what its link and card give is taken from
  // them again then.
  static TodoSets setsOf(const TodoWrite& write) {
    return {write.completedAt, write.alarmAt.value_or(0), dayNumber(write.due),
            write.status,      write.alarmAt.has_value(), write.names,
            write.description};
  }

  // The UTC second of the alarm --remind gives a to-do due that day; nothing without it.
  std::optional<std::int64_t> alarmAt(const CalendarDate& day) const {
    if (!options_.remind) return std::nullopt;
    return localSecond(day, *options_.remind / 60, *options_.remind % 60);
  }

  // Rewrites a linked to-do from the card: `write` says what changes; the look follows the card.
  void rewrite(const TaskCard& card, const TaskLink& last, TodoWrite write, TaskSaid said, TaskLink link) {
    const TodoLook look = lookOf(card.card);
    write.card = card.uid;
    write.now = clock_.now;
    write.look = look;
    write.names = lookHash(look) != last.look;
    write.description = aboutHash(look) != last.about;
    ++(write.status == TodoWrite::Status::complete ? plan_.completed : plan_.changed);
    link.fileHash = 0;  // known once it is written
    link.look = lookHash(look);
    link.about = aboutHash(look);
    plan_.writes.push_back({nextLink(), at_, setsOf(write), true, said});
    keep(std::move(link));
  }

  // Whether the look of the to-do lags behind the card's.
  static bool lookLags(const TaskCard& card, const TaskLink& last) {
    const TodoLook look = lookOf(card.card);
    return lookHash(look) != last.look || aboutHash(look) != last.about;
  }

  // A card without a link: a to-do made for it, or one of its own found and brought in step.
  void planUnlinked(const TaskCard& card) {
    std::optional<CalendarDate> day;
    const BackKind kind = backKind(card.card, &day);
    if (kind == BackKind::odd) return countNoDay(card);
    const std::span<const std::uint32_t> found = filesOfCard(card.uid);
    if (found.empty()) {
      if (kind == BackKind::day) newTodo(card, *day);
      return;
    }
    // A to-do of this card without a link (a sync stopped before its state, or a state lost):
    // linked again, and brought to what the card says.
    const TaskFile& task = taskFiles_[found.front()];
    TaskLink link = linkFor(card, task, lookOf(card.card));
    TaskLink none = link;
    none.look = none.about = 0;
    if (kind == BackKind::day && (factsOf(task).done || factsOf(task).due != day)) {
      link.due = dayNumber(day);
      link.done = false;
      return rewrite(card, none, openWrite(*day), TaskSaid::due, std::move(link));
    }
    if (kind == BackKind::none && !factsOf(task).done) {
      link.done = true;
      return rewrite(card, none, completeWrite(card), TaskSaid::completed, std::move(link));
    }
    keep(std::move(link));
  }

  // The write that opens a to-do due that day (reopening a done one).
  TodoWrite openWrite(const CalendarDate& day) const {
    TodoWrite write;
    write.due = day;
    write.status = TodoWrite::Status::open;
    write.alarmAt = alarmAt(day);
    return write;
  }

  // Completed at noon of the card's Last Phoned day when that is a day, else now.
  TodoWrite completeWrite(const TaskCard& card) const {
    TodoWrite write;
    write.status = TodoWrite::Status::complete;
    write.completedAt = clock_.now;
    CardRecord phoned = card.card;
    for (const Field f : {Field::phoneBackDay, Field::phoneBackMonth, Field::phoneBackYear})
      phoned.setField(f, card.card.field(static_cast<Field>(static_cast<int>(f) - 3)));
    std::optional<CalendarDate> day;
    if (backKind(phoned, &day) == BackKind::day) write.completedAt = localSecond(*day, 12, 0);
    return write;
  }

  // A linked card: which side changed since the last sync, and what follows from it.
  void planLinked(const TaskCard& card, const TaskLink& last, std::optional<std::size_t> at) {
    std::optional<CalendarDate> day;
    const BackKind kind = backKind(card.card, &day);
    if (kind == BackKind::odd) countNoDay(card);
    const bool here = backText(card.card) != last.back;
    if (!at) return planRemovedThere(card, last, kind, day, here);
    const TaskFile& task = taskFiles_[*at];
    const bool there = hashOf(task) != last.fileHash &&
                       (dayNumber(factsOf(task).due) != last.due || factsOf(task).done != last.done);
    const bool agree = kind == BackKind::day    ? !factsOf(task).done && factsOf(task).due == day
                       : kind == BackKind::none ? factsOf(task).done
                                                : true;
    if (!there && (!here || agree)) return planLook(card, task, last);
    if (!here && card.number != 0) return planFromTodo(card, task, last);
    if (!there || card.number == 0) return planFromCard(card, task, last, kind, day);
    if (agree) return planLook(card, task, last);
    if (options_.prefer == Prefer::cards) return planFromCard(card, task, last, kind, day);
    if (options_.prefer == Prefer::folder) return planFromTodo(card, task, last);
    conflict(card, std::string(nameOf(task)),
             "the to-do's " + std::string(factsOf(task).done ? "done" : "due moved") + " there");
    keep(last);
  }

  // Reports a phone-back changed on both sides.
  void conflict(const TaskCard& card, const std::string& file, const std::string& there) {
    plan_.problems.push_back("conflict: " + cardLabel(card) + " and " + file +
                             ": the card's phone back changed here, " + there +
                             "; both left as they are (--prefer cards or --prefer folder settles it)");
    ++plan_.conflicts;
  }

  // Neither the phone-back nor the to-do's due or done-ness changed: the link follows the file's
  // bytes, and the to-do its card's names and numbers.
  void planLook(const TaskCard& card, const TaskFile& task, const TaskLink& last) {
    TaskLink link = linkFor(card, task, lookOf(card.card));
    link.aside = last.aside;
    if (!lookLags(card, last)) return keep(std::move(link));
    rewrite(card, last, TodoWrite{}, TaskSaid::names, std::move(link));
  }

  // The card's side taken: the to-do moved, reopened or completed as its Phone Back says.
  void planFromCard(const TaskCard& card, const TaskFile& task, const TaskLink& last, BackKind kind,
                    const std::optional<CalendarDate>& day) {
    TaskLink link = linkFor(card, task, lookOf(card.card));
    if (kind == BackKind::day && (factsOf(task).done || factsOf(task).due != day)) {
      link.due = dayNumber(day);
      link.done = false;
      const TaskSaid said = factsOf(task).done ? TaskSaid::reopened : TaskSaid::moved;
      return rewrite(card, last, openWrite(*day), said, std::move(link));
    }
    if (kind == BackKind::none && !factsOf(task).done) {
      link.done = true;
      return rewrite(card, last, completeWrite(card), TaskSaid::completed, std::move(link));
    }
    planLook(card, task, last);
  }

  // Plans a change of the card from its to-do, and the Phone Back its link then remembers.
  void changeCard(const TaskCard& card, TaskCardChange change, TaskLink& link) {
    change.number = card.number;
    CardRecord after = card.card;
    applyTaskChange(after, change);
    link.back = backText(after);
    plan_.cardChanges.push_back(std::move(change));
    ++plan_.readBack;
  }

  // The to-do's side taken: done, a due moved or reopened there changes the card.
  void planFromTodo(const TaskCard& card, const TaskFile& task, const TaskLink& last) {
    TaskLink link = linkFor(card, task, lookOf(card.card));
    link.look = last.look;
    link.about = last.about;
    const std::string from = " from " + std::string(nameOf(task));
    if (factsOf(task).done && !last.done) {
      const CalendarDate day = factsOf(task).completedDay.value_or(clock_.today);
      changeCard(
          card,
          {0, TaskCardChange::Kind::called, day, cardLabel(card) + " called " + dayMonthYear(day) + from},
          link);
    } else if (factsOf(task).due && !factsOf(task).done) {
      const CalendarDate due = *factsOf(task).due;
      if (due.year < 1969 || isAfterLastTwoDigitDay(due)) return setAside(card, task, last, due);
      changeCard(
          card,
          {0, TaskCardChange::Kind::back, due, cardLabel(card) + " phone back " + dayMonthYear(due) + from},
          link);
    }
    if (!lookLags(card, last)) return keep(std::move(link));
    rewrite(card, last, TodoWrite{}, TaskSaid::names, std::move(link));
  }

  // A due a card's two-digit year cannot hold: reported the first time, then only counted, while
  // the file stays as it is; the card and the link stay as they were.
  void setAside(const TaskCard& card, const TaskFile& task, const TaskLink& last, const CalendarDate& due) {
    TaskLink link = last;
    const std::string line = std::string(nameOf(task)) + " set aside: its due " + dayMonthFullYear(due) +
                             " cannot be held in a two-digit year (01/01/1969 to 31/12/2068); " +
                             cardLabel(card) + " stays as it was";
    if (last.aside == hashOf(task)) {
      ++plan_.setAside;
      plan_.quiet.push_back(line);
    } else {
      plan_.problems.push_back(line);
      ++plan_.refusals;
    }
    link.aside = hashOf(task);
    keep(std::move(link));
  }

  // A linked to-do gone from TASKDIR: the card's Phone Back cleared, unless it changed here too.
  void planRemovedThere(const TaskCard& card, const TaskLink& last, BackKind kind,
                        const std::optional<CalendarDate>& day, bool here) {
    if (kind != BackKind::day) return;
    if (last.done || card.number == 0) return newTodo(card, *day);
    if (here && options_.prefer != Prefer::folder) {
      if (options_.prefer == Prefer::cards) return newTodo(card, *day);
      conflict(card, last.file, "the to-do removed there");
      return keep(last);
    }
    TaskLink gone;
    changeCard(card,
               {0,
                TaskCardChange::Kind::cleared,
                {},
                cardLabel(card) + " phone back cleared: " + last.file + " is gone from the task list"},
               gone);
  }

  // A card gone: its to-do removed.
  void planDeletedCard(const TaskLink& last, std::optional<std::size_t> at) {
    if (!at) return;
    const TaskFile& task = taskFiles_[*at];
    plan_.removals.push_back({std::string(nameOf(task)),
                              std::string(nameOf(task)) + " removed: its card is gone", stampOf(task), last});
    ++plan_.removed;
  }

  // Every linked to-do gone, or more than half of more than five, looks like an emptied task list:
  // the whole sync stops until --force-delete.
  bool guardHolds(std::size_t gone) const {
    const std::size_t of = last_.links.size();
    return !options_.forceDelete && gone > 0 && (gone == of || (of > 5 && 2 * gone > of));
  }

  void guard(std::size_t gone) {
    const std::size_t of = last_.links.size();
    if (!guardHolds(gone)) return;
    plan_.problems.push_back(std::to_string(gone) + " of " + std::to_string(of) +
                             " to-dos gone from the task list (a failed server sync?); nothing written on "
                             "either side (--force-delete goes ahead)");
    plan_.guardHeld = true;
    plan_.writes.clear();
    plan_.removals.clear();
    plan_.cardChanges.clear();
    // plan_.state is the last state, as it was before the plan began to change it.
  }

  TaskState last_;  // the links kept change in place, and become the new state
  const TaskCards& cards_;
  std::uint32_t at_ = 0;  // the place of the card being planned
  const TaskOptions& options_;
  const TaskClock& clock_;
  const std::function<std::string()>& newUuid_;
  struct LinkName {
    const std::vector<TaskLink>* links;
    Spelled operator()(std::size_t k) const { return (*links)[k].file.spelled(); }
  };
  struct LinkCard {
    const std::vector<TaskLink>* links;
    Spelled operator()(std::size_t k) const { return (*links)[k].card.spelled(); }
  };
  struct FileName {
    const std::vector<VdirFile>* files;
    Spelled operator()(std::size_t k) const { return (*files)[k].name.spelled(); }
  };
  NameIndex<LinkName> linkByName_;
  NameIndex<LinkCard> linkByCard_;  // of a card's links, its first
  const std::vector<VdirFile>& files_;
  std::optional<NameIndex<FileName>> names_;  // the files there, indexed once asked for
  std::vector<TaskFile> taskFiles_;
  std::vector<VdirDigest> readTodos_;  // of the files read, room made for them all at once
  // The to-dos there that name a card, in the order of its UID (and of their places).
  std::vector<std::uint32_t> byCard_;
  std::unordered_map<std::string, const VdirFile*> unreadable_;  // files there that cannot be read (few)
  static constexpr std::uint32_t kFresh = 0x80000000;
  static constexpr std::uint32_t kNoFile = 0xFFFFFFFF;
  std::vector<bool> reused_;          // by last link: it is a link of the new state
  std::vector<std::uint32_t> order_;  // the new state's links: a last link's place, or kFresh | one of fresh_
  std::vector<TaskLink> fresh_;       // links kept that are none of the last ones
  TaskPlan plan_;
};

}  // namespace

LinkedRead readLinkedTodo(const VdirFile& file, std::size_t l, const TaskLink& link) {
  const TodoFacts facts = readTodo(file.content);
  LinkedRead again{.stamp = file.stamp,
                   .hash = file.hash,
                   .link = static_cast<std::uint32_t>(l),
                   .due = dayNumber(facts.due),
                   .completed = dayNumber(facts.completedDay),
                   .todo = facts.isTodo,
                   .done = facts.done,
                   .own = nullptr};
  if (!(link.uid == facts.uid) || !(link.card == facts.card))
    again.own = std::make_unique<std::pair<Ident, Ident>>(facts.uid, facts.card);
  return again;
}

void digestTodoFile(VdirFile& file) {
  file.digest = todoDigest(file.content);
  std::string().swap(file.content);
}

std::string taskWriteContent(const TaskPlan& plan, const TaskWrite& write, const TaskLink& link,
                             const TaskCards& cards, std::string_view current) {
  const TodoSets& sets = write.todo;
  TodoWrite todo;
  todo.names = sets.names;
  todo.description = sets.description;
  todo.due = dayOfNumber(sets.due);
  todo.status = sets.status;
  todo.completedAt = sets.completedAt;
  if (sets.alarm) todo.alarmAt = sets.alarmAt;
  todo.now = plan.now;
  if (!write.replaces) todo.uid = link.uid;
  todo.card = link.card;
  todo.look = lookOf(cards.record(write.card));
  return write.replaces ? rewrittenTodoText(current, todo) : newTodoText(todo);
}

std::string taskWriteLine(const TaskPlan& plan, const TaskWrite& write, const TaskCards& cards) {
  const std::string name = taskWriteName(plan, write);
  const std::string label = cardLabel(cards.card(write.card));
  const std::optional<CalendarDate> due = dayOfNumber(write.todo.due);
  const std::string day = due ? dayMonthYear(*due) : std::string();
  if (write.said == TaskSaid::made) return name + " written for " + label + ": due " + day;
  std::string what = "its names and numbers";
  if (write.said == TaskSaid::due) what = "due " + day;
  if (write.said == TaskSaid::completed) what = "completed";
  if (write.said == TaskSaid::reopened) what = "reopened, due " + day;
  if (write.said == TaskSaid::moved) what = "due moved to " + day;
  return name + " rewritten from " + label + ": " + what;
}

std::string taskWriteName(const TaskPlan& plan, const TaskWrite& write) {
  return plan.state.links.at(write.link).file.str();
}

void applyTaskChange(CardRecord& card, const TaskCardChange& change) {
  switch (change.kind) {
    case TaskCardChange::Kind::called:
      setCardDate(card, Field::lastPhonedDay, change.day);
      clearCardDate(card, Field::phoneBackDay);
      return;
    case TaskCardChange::Kind::back:
      setCardDate(card, Field::phoneBackDay, change.day);
      return;
    case TaskCardChange::Kind::cleared:
      clearCardDate(card, Field::phoneBackDay);
      return;
  }
}

std::optional<CalendarDate> phoneBackDay(const CardRecord& card) {
  std::optional<CalendarDate> day;
  backKind(card, &day);
  return day;
}

TaskPlan planTasks(TaskState last, const TaskCards& cards, const std::vector<VdirFile>& files,
                   const std::vector<LinkedRead>& linkedReads, const TaskOptions& options,
                   const TaskClock& clock, const std::function<std::string()>& newUuid) {
  return TaskPlanner(last, cards, files, linkedReads, options, clock, newUuid).plan();
}

}  // namespace tf
