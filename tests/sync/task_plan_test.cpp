// The plan of the to-dos' side, from one card and its to-do as a sync left them, changed on either
// side or both: what it writes, what it does to the card, what it reports, and that the state it
// leaves makes the next sync a quiet one.

#include "sync/task_plan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cards/card_date.h"
#include "interchange/card_texts.h"
#include "interchange/vtodo.h"
#include "support/card_files.h"

namespace tf::testing {
namespace {

// The card the other cases start from. Its phone-back, 5 January 2027, appears as 05/01/27 on the
// card and as 20270105 in the to-do, and the cases' text replacements look for those exact digits.
CardRecord Acme() {
  CardRecord card =
      TypedCard(1, {{Field::company, "Acme"}, {Field::contact, "Ann"}, {Field::telNo, "0113 1"}});
  setCardDate(card, Field::phoneBackDay, {5, 1, 2027});
  return card;
}

// Replaces the first `from` of a text with `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // When `from` is absent the text comes back unchanged and nothing is reported, so a case that
  // depends on its edit having taken hold has to check for it.
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A card file and TASKDIR as a sync left them, the time of the next, and the options it runs with.
struct Sides {
  std::vector<TaskCard> cards = {{"c1", Acme(), 1, 1}};
  std::map<std::string, std::string> files;
  TaskState state;
  TaskOptions options;
  // Today's date matters as well as the time: a to-do completed without a COMPLETED line gives the
  // card this day, 03/01/27, as its Last Phoned.
  TaskClock clock{1798934400, {3, 1, 2027}};  // 03/01/2027 00:00 UTC

  // The time zone is fixed before the first plan, so that a due such as 20270111T090000Z falls on
  // 11 January whatever the machine's own zone.
  Sides() {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    // Runs the first sync, so each case begins with t1.ics written and linked to c1. The default
    // member values, `folder` included, are set before this body runs.
    carryOut(plan());
  }

  // TASKDIR as the last plan read it: its writes refer to the files they replace until carried out.
  mutable std::vector<VdirFile> folder;

  // Plans from the present files, cards and state without changing any of them. An earlier plan
  // has to be carried out before this is called again, because the call empties the `folder` its
  // writes refer to.
  TaskPlan plan() const {
    folder.clear();
    for (const auto& [name, content] : files) {
      folder.emplace_back();
      folder.back().name = name;
      folder.back().content = content;
    }
    // The count starts again with each plan, so names are predictable: the first card's to-do is
    // t1. A second card added later is still expected to get t2, so a name already taken has to be
    // passed over.
    int uuids = 0;
    return planTasks(state, HeldTaskCards(cards), folder, {}, options, clock,
                     [&] { return "t" + std::to_string(++uuids); });
  }

  // Does what the plan says, as the sync's run does: files, then cards, the state last.
  void carryOut(const TaskPlan& plan) {
    // A copy is needed because the plan's state cannot hold the hash of a file whose text is not
    // made yet. The plan itself stays as it was while its links are used to make the contents.
    TaskState next = plan.state;
    for (const TaskWrite& write : plan.writes) {
      const std::string name = taskWriteName(plan, write);
      // A replacement starts from the file's present text, which is how lines the phone added can
      // survive it; a new to-do starts from empty text. `at` throws if the file to be replaced has
      // gone.
      const std::string current = write.replaces ? files.at(name) : "";
      files[name] =
          taskWriteContent(plan, write, plan.state.links.at(write.link), HeldTaskCards(cards), current);
      // Without the hash of what was just written, the state would not match the file, and the
      // next plan could not tell the sync's own write from a change made in the folder.
      next.links.at(write.link).fileHash = contentHash(files[name]);
    }
    for (const TaskRemoval& removal : plan.removals) files.erase(removal.name);
    // Cards are altered after the files, so each content above was made from the card as it stood
    // when planned. A change finds its card by number, not by its place in the list.
    for (const TaskCardChange& change : plan.cardChanges)
      for (TaskCard& card : cards)
        if (card.number == change.number) applyTaskChange(card.card, change);
    state = std::move(next);
  }

  // The counts and problems of the returned plan stay good, but its writes should not be turned
  // into text once another plan has been made.
  TaskPlan sync() {
    TaskPlan made = plan();
    carryOut(made);
    return made;
  }

  // The first file in name order, so it means the card's to-do just where there is one file. The
  // map must not be empty.
  std::string& todo() { return files.begin()->second; }
  std::string back() const { return dateText(cards[0].card, Field::phoneBackDay); }
  std::string phoned() const { return dateText(cards[0].card, Field::lastPhonedDay); }
};

TEST(TaskPlan, TheFirstSyncMakesOneTodoAndTheNextIsQuiet) {
  Sides sides;
  ASSERT_EQ(sides.files.size(), 1u);
  EXPECT_EQ(sides.files.begin()->first, "t1.ics");
  const TodoFacts facts = readTodo(sides.todo());
  EXPECT_EQ(facts.card, "c1");
  EXPECT_EQ(facts.due, (CalendarDate{5, 1, 2027}));
  const TaskPlan again = sides.sync();
  EXPECT_TRUE(again.writes.empty());
  EXPECT_TRUE(again.cardChanges.empty());
  EXPECT_EQ(again.state, sides.state);
}

// The new state has one link for each card's to-do, however the cards moved: links kept from the
// last sync in another order, a card gone (its to-do removed), a new card (a new to-do); the next
// sync is quiet.
TEST(TaskPlan, TheStateFollowsTheCardsWhateverTheirOrder) {
  const auto card = [](const std::string& company, int day) {
    CardRecord made = TypedCard(1, {{Field::company, company}});
    setCardDate(made, Field::phoneBackDay, {day, 1, 2027});
    return made;
  };
  Sides sides;
  // c1 keeps the link made by the constructor and the other three are new, which makes four files.
  // All four records are typed with the same sequence, so the ids c1 to c4 tell them apart.
  sides.cards = {{"c1", card("Acme", 5), 1, 1},
                 {"c2", card("Bolt", 6), 2, 2},
                 {"c3", card("Crane", 7), 3, 3},
                 {"c4", card("Dune", 8), 4, 4}};
  sides.sync();
  ASSERT_EQ(sides.files.size(), 4u);
  const std::vector<TaskCard> before = sides.cards;
  // Built from a copy, since the list being replaced is also the source. The order becomes c4, c1,
  // c5, c3, so no kept card but c1's stand-by neighbours can be matched by position alone.
  sides.cards = {before[3], before[0], {"c5", card("Elm", 9), 0, 4}, before[2]};  // Bolt deleted
  for (std::size_t k = 0; k < sides.cards.size(); ++k)
    sides.cards[k].shown = static_cast<std::int32_t>(k + 1);
  const TaskPlan plan = sides.sync();
  EXPECT_EQ(plan.made, 1u);
  EXPECT_EQ(plan.removed, 1u);
  ASSERT_EQ(sides.state.links.size(), 4u);
  // The links are expected in the order of the cards now, not in the order the last state had
  // them.
  const char* const cards[] = {"c4", "c1", "c5", "c3"};
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const TaskLink& link = sides.state.links[k];
    EXPECT_EQ(link.card, cards[k]);
    ASSERT_TRUE(sides.files.count(link.file));
    const TodoFacts facts = readTodo(sides.files.at(link.file));
    EXPECT_EQ(facts.card, link.card);
    EXPECT_EQ(facts.uid, link.uid);
    // The link keeps its due as a day number, turned back into a date here to compare it with the
    // one in the file.
    EXPECT_EQ(facts.due, dayOfNumber(link.due));
  }
  const TaskPlan again = sides.sync();
  EXPECT_TRUE(again.writes.empty());
  EXPECT_TRUE(again.removals.empty());
  EXPECT_EQ(again.state, sides.state);
}

// Each write's line for --verbose and --dry-run, made from the write and its card when printed.
TEST(TaskPlan, EachWriteIsToldByItsLine) {
  const auto backOn = [](Sides& s) { setCardDate(s.cards[0].card, Field::phoneBackDay, {9, 1, 2027}); };
  struct {
    const char* name;
    std::function<void(Sides&)> change;
    std::string line;
  } cases[] = {
      {"a new card",
       [](Sides& s) {
         CardRecord bolt = TypedCard(2, {{Field::company, "Bolt"}});
         setCardDate(bolt, Field::phoneBackDay, {6, 1, 2027});
         s.cards.push_back({"c2", bolt, 2, 2});
       },
       "t2.ics written for card 2 (Bolt): due 06/01/27"},
      {"the phone-back moved", backOn, "t1.ics rewritten from card 1 (Acme): due moved to 09/01/27"},
      {"the phone-back cleared", [](Sides& s) { clearCardDate(s.cards[0].card, Field::phoneBackDay); },
       "t1.ics rewritten from card 1 (Acme): completed"},
      {"done there, moved here, the cards preferred",
       [&](Sides& s) {
         backOn(s);
         s.todo() = Replaced(s.todo(), "STATUS:NEEDS-ACTION", "STATUS:COMPLETED");
         // Without a preference, a phone-back moved here and a to-do done there would be a
         // conflict. Preferring the cards turns it into one write that reopens the to-do.
         s.options.prefer = Prefer::cards;
       },
       "t1.ics rewritten from card 1 (Acme): reopened, due 09/01/27"},
      {"the company renamed", [](Sides& s) { s.cards[0].card.setField(Field::company, "Acme Ltd"); },
       "t1.ics rewritten from card 1 (Acme Ltd): its names and numbers"},
      {"no state, the phone-back moved",
       [&](Sides& s) {
         // With no state the to-do is still found to be the card's, so t1.ics is rewritten, not
         // made a second time. There is no earlier due to compare with, so the line says "due",
         // not "due moved to".
         backOn(s);
         s.state = {};
       },
       "t1.ics rewritten from card 1 (Acme): due 09/01/27"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sides sides;
    c.change(sides);
    // Planned but not carried out, since the line is made from the write and the card as they
    // stand before the sync's run.
    const TaskPlan plan = sides.plan();
    ASSERT_EQ(plan.writes.size(), 1u);
    EXPECT_EQ(taskWriteLine(plan, plan.writes[0], HeldTaskCards(sides.cards)), c.line);
  }
}

TEST(TaskPlan, EachChangeOnEitherSideOrBoth) {
  const auto backOn = [](CalendarDate day) {
    return [day](Sides& s) { setCardDate(s.cards[0].card, Field::phoneBackDay, day); };
  };
  // The COMPLETED day is 2 January, a day before the clock's, so a Last Phoned of 02/01/27 shows
  // that the day came from the to-do and not from today.
  const auto doneThere = [](Sides& s) {
    s.todo() = Replaced(s.todo(), "STATUS:NEEDS-ACTION", "STATUS:COMPLETED\r\nCOMPLETED:20270102T100000Z");
  };
  const auto dueThere = [](const std::string& day) {
    return [day](Sides& s) { s.todo() = Replaced(s.todo(), "DUE;VALUE=DATE:20270105", "DUE:" + day); };
  };
  const std::function<void(Sides&)> nothing = [](Sides&) {};
  struct {
    const char* name;
    std::function<void(Sides&)> here;
    std::function<void(Sides&)> there;
    Prefer prefer;
    std::size_t conflicts;
    std::string back;    // the card's Phone Back after the sync
    std::string phoned;  // its Last Phoned
    // Written as eight digits, year first. A completed to-do keeps its due, so the done cases
    // still expect 20270105 although the card's Phone Back is blank.
    std::string due;     // the to-do's due after the sync
    bool done;
  } cases[] = {
      {"nothing", nothing, nothing, Prefer::none, 0, "05/01/27", "__/__/__", "20270105", false},
      {"the phone-back moved here", backOn({9, 1, 2027}), nothing, Prefer::none, 0, "09/01/27", "__/__/__",
       "20270109", false},
      {"called here without a phone-back",
       [](Sides& s) {
         setCardDate(s.cards[0].card, Field::lastPhonedDay, {3, 1, 2027});
         clearCardDate(s.cards[0].card, Field::phoneBackDay);
       },
       nothing, Prefer::none, 0, "__/__/__", "03/01/27", "20270105", true},
      {"done there", nothing, doneThere, Prefer::none, 0, "__/__/__", "02/01/27", "20270105", true},
      {"the due moved there, a time of day", nothing, dueThere("20270111T090000Z"), Prefer::none, 0,
       "11/01/27", "__/__/__", "20270111", false},
      {"both moved alike", backOn({11, 1, 2027}), dueThere("20270111"), Prefer::none, 0, "11/01/27",
       "__/__/__", "20270111", false},
      {"both moved apart", backOn({9, 1, 2027}), dueThere("20270111"), Prefer::none, 1, "09/01/27",
       "__/__/__", "20270111", false},
      {"both moved, the cards preferred", backOn({9, 1, 2027}), dueThere("20270111"), Prefer::cards, 0,
       "09/01/27", "__/__/__", "20270109", false},
      {"both moved, the folder preferred", backOn({9, 1, 2027}), dueThere("20270111"), Prefer::folder, 0,
       "11/01/27", "__/__/__", "20270111", false},
      {"moved here, done there", backOn({9, 1, 2027}), doneThere, Prefer::none, 1, "09/01/27", "__/__/__",
       "20270105", true},
      {"rewritten there with the same due and done-ness", nothing,
       [](Sides& s) { s.todo() = Replaced(s.todo(), "SEQUENCE:0", "SEQUENCE:7\r\nCATEGORIES:calls"); },
       Prefer::none, 0, "05/01/27", "__/__/__", "20270105", false},
      {"renamed there", nothing,
       [](Sides& s) {
         s.files["server-name.ics"] = s.todo();
         s.files.erase("t1.ics");
       },
       Prefer::none, 0, "05/01/27", "__/__/__", "20270105", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sides sides;
    sides.options.prefer = c.prefer;
    c.here(sides);
    c.there(sides);
    // Taken after the case's edits, so the comparison below shows what the sync wrote and not what
    // the case changed.
    const std::map<std::string, std::string> before = sides.files;
    const TaskPlan plan = sides.sync();
    EXPECT_EQ(plan.conflicts, c.conflicts);
    EXPECT_EQ(sides.back(), c.back);
    EXPECT_EQ(sides.phoned(), c.phoned);
    ASSERT_EQ(sides.files.size(), 1u);
    const TodoFacts facts = readTodo(sides.todo());
    EXPECT_EQ(facts.due ? icalDate(*facts.due) : "", c.due);
    EXPECT_EQ(facts.done, c.done);
    // Picks out the cases "nothing", "rewritten there" and "renamed there". A raised SEQUENCE, an
    // added CATEGORIES line or a new file name must not provoke a write.
    if (c.conflicts == 0 && plan.cardChanges.empty() && c.back == "05/01/27") {
      EXPECT_EQ(sides.files, before) << "no change of due or done-ness writes nothing";
    }
    // An open conflict leaves each side with its own value, for example 09/01/27 on the card and
    // 20270111 in the to-do, so a quiet next sync is expected just of the settled cases.
    if (c.conflicts == 0) {
      const TaskPlan next = sides.sync();
      EXPECT_TRUE(next.writes.empty());
      EXPECT_TRUE(next.cardChanges.empty());
      EXPECT_EQ(next.conflicts, 0u);
    }
  }
}

TEST(TaskPlan, TheCardsNamesRewriteTheSummaryAndItsNumbersTheDescription) {
  Sides sides;
  sides.todo() = Replaced(sides.todo(), "DESCRIPTION:Telephone: 0113 1", "DESCRIPTION:ask for Ann's deputy");
  // Makes sure the replacement found its text; otherwise the later checks would be about a
  // description that was never changed.
  ASSERT_NE(sides.todo().find("ask for Ann's deputy"), std::string::npos);
  sides.cards[0].card.setField(Field::company, "Acme Group");
  EXPECT_EQ(sides.sync().changed, 1u);
  // The comma is escaped with a backslash, as iCalendar text requires; the C++ literal doubles it.
  EXPECT_NE(sides.todo().find("SUMMARY:Ring Ann\\, Acme Group\r\n"), std::string::npos) << sides.todo();
  EXPECT_NE(sides.todo().find("DESCRIPTION:ask for Ann's deputy"), std::string::npos)
      << "the phone's own words stay";
  setCardDate(sides.cards[0].card, Field::phoneBackDay, {9, 1, 2027});
  sides.sync();
  EXPECT_NE(sides.todo().find("DESCRIPTION:ask for Ann's deputy"), std::string::npos)
      << "a due moved keeps them too";
  // The description is made from the numbers, so a new number replaces the phone's own words,
  // which a new company name and a moved due left alone.
  sides.cards[0].card.setField(Field::telNo, "0113 2");
  sides.sync();
  EXPECT_NE(sides.todo().find("DESCRIPTION:Telephone: 0113 2\r\n"), std::string::npos) << sides.todo();
  EXPECT_TRUE(sides.sync().writes.empty());
}

TEST(TaskPlan, AReopenedTodoSetsPhoneBackAndACompletedOneIsReopenedByTheCard) {
  Sides sides;
  // No COMPLETED line is added, so Last Phoned has to come from the clock: 03/01/27.
  sides.todo() = Replaced(sides.todo(), "STATUS:NEEDS-ACTION", "STATUS:COMPLETED\r\nPERCENT-COMPLETE:100");
  sides.sync();
  ASSERT_EQ(sides.back(), "__/__/__");
  ASSERT_EQ(sides.phoned(), "03/01/27");
  // The PERCENT-COMPLETE line is reused to carry the new due of 20 January. The old DUE line is
  // then removed, line end included, so that the to-do has a single due.
  sides.todo() = Replaced(Replaced(sides.todo(), "STATUS:COMPLETED", "STATUS:NEEDS-ACTION"),
                          "PERCENT-COMPLETE:100", "DUE;VALUE=DATE:20270120");
  sides.todo() = Replaced(sides.todo(), "DUE;VALUE=DATE:20270105\r\n", "");
  EXPECT_EQ(sides.sync().readBack, 1u);
  EXPECT_EQ(sides.back(), "20/01/27");
  // Completed again by the card, then reopened by it with a reminder.
  clearCardDate(sides.cards[0].card, Field::phoneBackDay);
  EXPECT_EQ(sides.sync().completed, 1u);
  EXPECT_TRUE(readTodo(sides.todo()).done);
  setCardDate(sides.cards[0].card, Field::phoneBackDay, {25, 1, 2027});
  // Minutes after midnight: 9 * 60 is 540, so the reminder is at 09:00 on the due day, written as
  // 20270125T090000Z because the zone is UTC.
  sides.options.remind = 9 * 60;
  sides.sync();
  EXPECT_FALSE(readTodo(sides.todo()).done);
  EXPECT_NE(sides.todo().find("TRIGGER;VALUE=DATE-TIME:20270125T090000Z"), std::string::npos);
}

TEST(TaskPlan, RemovalsOnEitherSideTheUsersOwnAndADueNoCardHolds) {
  {
    SCOPED_TRACE("removed there: Phone Back cleared, Last Phoned kept");
    Sides sides;
    sides.files.clear();
    sides.options.forceDelete = true;  // the only to-do gone is an emptied task list otherwise
    sides.sync();
    EXPECT_EQ(sides.back(), "__/__/__");
    // A removed to-do is not a completed one: the reminder goes from the card, but no call is
    // recorded.
    EXPECT_EQ(sides.phoned(), "__/__/__");
    EXPECT_TRUE(sides.state.links.empty());
  }
  {
    SCOPED_TRACE("the card deleted: its to-do removed; the user's own left");
    Sides sides;
    // Nothing in this to-do ties it to a card, so it has to outlast the removal of c1's, byte for
    // byte.
    const std::string mine =
        "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:m\r\nDUE:20270101\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    sides.files["mine.ics"] = mine;
    sides.cards.clear();
    const TaskPlan plan = sides.sync();
    EXPECT_EQ(plan.removed, 1u);
    EXPECT_EQ(sides.files, (std::map<std::string, std::string>{{"mine.ics", mine}}));
  }
  {
    SCOPED_TRACE("a due past 2068: reported once, then only counted");
    Sides sides;
    sides.todo() = Replaced(sides.todo(), "DUE;VALUE=DATE:20270105", "DUE;VALUE=DATE:20690105");
    const TaskPlan first = sides.sync();
    EXPECT_EQ(first.refusals, 1u);
    ASSERT_EQ(first.problems.size(), 1u);
    EXPECT_NE(first.problems[0].find("t1.ics set aside: its due 05/01/2069"), std::string::npos);
    EXPECT_EQ(sides.back(), "05/01/27");
    // The file still holds the refused due. That it is counted and not reported again depends on
    // the state the first sync left.
    const TaskPlan second = sides.sync();
    EXPECT_EQ(second.refusals, 0u);
    EXPECT_EQ(second.setAside, 1u);
  }
  {
    SCOPED_TRACE("a phone-back that is no calendar day has no to-do");
    Sides sides;
    sides.cards.push_back(
        {"c2", TypedCard(2, {{Field::company, "Bolt"}, {Field::phoneBackMonth, "__"}}), 2, 2});
    // Day and year are filled while the month stays blank, so the date is neither empty nor a real
    // day. It is counted in `noDay` and no file is made.
    sides.cards[1].card.setField(Field::phoneBackDay, "10");
    sides.cards[1].card.setField(Field::phoneBackYear, "92");
    const TaskPlan plan = sides.sync();
    EXPECT_EQ(plan.noDay, 1u);
    EXPECT_EQ(sides.files.size(), 1u);
  }
}

TEST(TaskPlan, AnEmptiedTaskListHoldsEverythingUntilForceDelete) {
  Sides sides;
  // Adds c2 to c6, due 12 to 16 January (10 + k), which makes six to-dos with Acme's.
  for (int k = 2; k <= 6; ++k) {
    CardRecord card = TypedCard(k, {{Field::company, "Firm " + std::to_string(k)}});
    setCardDate(card, Field::phoneBackDay, {static_cast<int>(10 + k), 1, 2027});
    sides.cards.push_back({"c" + std::to_string(k), card, k, k});
  }
  sides.sync();
  ASSERT_EQ(sides.files.size(), 6u);
  // Keeps the first two files by name, so four of the six are gone.
  std::map<std::string, std::string> left;
  for (const auto& [name, content] : sides.files)
    if (left.size() < 2) left[name] = content;
  sides.files = left;
  // A change on the cards' side as well, so the empty lists below show that the guard holds back
  // both directions and not just the four removals.
  setCardDate(sides.cards[1].card, Field::phoneBackDay, {28, 1, 2027});
  const TaskState state = sides.state;
  const TaskPlan held = sides.plan();
  EXPECT_TRUE(held.guardHeld);
  EXPECT_TRUE(held.writes.empty());
  EXPECT_TRUE(held.cardChanges.empty());
  EXPECT_EQ(held.state, state);
  ASSERT_EQ(held.problems.size(), 1u);
  // The first 40 characters end just inside the bracket: they fix the counts, 4 of 6, and leave
  // the rest of the wording free.
  EXPECT_EQ(held.problems[0].substr(0, 40), "4 of 6 to-dos gone from the task list (a");
  sides.options.forceDelete = true;
  const TaskPlan forced = sides.sync();
  // Each of the four missing to-dos is now read back as a removal, and the two files kept account
  // for the two links left.
  EXPECT_EQ(forced.readBack, 4u);
  EXPECT_EQ(sides.state.links.size(), 2u);
}

}  // namespace
}  // namespace tf::testing
