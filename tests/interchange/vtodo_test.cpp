// A phone-back's to-do as RFC 5545 text: what is read from the files phones and todoman write, the
// lines written (folded, escaped), and a rewrite that keeps every line it does not own.

#include "interchange/vtodo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tf::testing {
namespace {

// The local time zone of these tests: one an hour east of UTC, so that a UTC time near midnight
// falls on the next local day.
class VtodoTest : public ::testing::Test {
 protected:
  // POSIX counts TZ offsets westward, so the minus sign in "CET-1" puts local time one hour ahead
  // of UTC. The string names no summer time, so that hour holds all year. tzset makes the C
  // library take up the changed variable.
  void SetUp() override {
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
  }
  // The environment belongs to the whole process, so the zone set for one test would otherwise
  // carry over into tests outside this fixture.
  void TearDown() override {
    ::unsetenv("TZ");
    ::tzset();
  }
};

// The given lines go in just before END:VTODO, and each must bring its own CRLF. Because they are
// pasted in as they stand, a caller can also close the to-do and begin a second one, as the "two
// to-dos" case does.
std::string Todo(const std::string& lines) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VTODO\r\nUID:t1\r\n"
         "X-TELEFILER-CARD:c1\r\n" +
         lines + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

// With local time at UTC+1, 20270105T233000Z is 00:30 on the 6th, so the due day becomes 6
// January. The same clock time with a TZID keeps the 5th, with no conversion. A day that does not
// exist, 30 February, leaves the due empty but the text is still a to-do.
TEST_F(VtodoTest, ReadsTheDueAndTheDoneOfWhatClientsWrite) {
  struct {
    const char* name;
    std::string text;
    bool isTodo;
    std::optional<CalendarDate> due;
    bool done;
    std::optional<CalendarDate> completed;
  } cases[] = {
      {"a date",
       Todo("DUE;VALUE=DATE:20270105\r\nSTATUS:NEEDS-ACTION\r\n"),
       true,
       CalendarDate{5, 1, 2027},
       false,
       {}},
      {"a UTC time on the next local day",
       Todo("DUE:20270105T233000Z\r\n"),
       true,
       CalendarDate{6, 1, 2027},
       false,
       {}},
      {"a zoned time by its own date",
       Todo("DUE;TZID=Europe/London:20270105T233000\r\n"),
       true,
       CalendarDate{5, 1, 2027},
       false,
       {}},
      {"done by status",
       Todo("DUE;VALUE=DATE:20270105\r\nSTATUS:COMPLETED\r\n"),
       true,
       CalendarDate{5, 1, 2027},
       true,
       {}},
      {"done by percent", Todo("PERCENT-COMPLETE:100\r\n"), true, {}, true, {}},
      {"done by its time, a local day",
       Todo("COMPLETED:20270102T233000Z\r\n"),
       true,
       {},
       true,
       CalendarDate{3, 1, 2027}},
      {"line feeds only, a folded due",
       "BEGIN:VCALENDAR\nBEGIN:VTODO\nUID:t1\nDUE;VALUE=DATE:2027\n 0105\nEND:VTODO\n"
       "END:VCALENDAR\n",
       true,
       CalendarDate{5, 1, 2027},
       false,
       {}},
      {"an alarm's lines are not the to-do's",
       Todo("BEGIN:VALARM\r\nDUE:20270101\r\nEND:VALARM\r\n"),
       true,
       {},
       false,
       {}},
      {"no such day", Todo("DUE;VALUE=DATE:20270230\r\n"), true, {}, false, {}},
      {"two to-dos", Todo("END:VTODO\r\nBEGIN:VTODO\r\nUID:t2\r\n"), false, {}, false, {}},
      {"an event",
       "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       false,
       {},
       false,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TodoFacts facts = readTodo(c.text);
    EXPECT_EQ(facts.isTodo, c.isTodo);
    // For a text that is not a single to-do only isTodo is checked; the other facts are left open.
    if (!c.isTodo) continue;
    EXPECT_EQ(facts.uid, "t1");
    EXPECT_EQ(facts.due, c.due);
    EXPECT_EQ(facts.done, c.done);
    EXPECT_EQ(facts.completedDay, c.completed);
  }
  EXPECT_EQ(readTodo(Todo("")).card, "c1");
  EXPECT_EQ(readTodo("BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:mine\r\nEND:VTODO\r\nEND:VCALENDAR\r\n").card,
            "");
}

// The values are picked to strain the writer: a quote and a slash in the card, a line feed in the
// description, and in the summary two-byte letters, a comma, a semicolon, a backslash and enough
// length to need a fold.
TodoWrite NewWrite() {
  TodoWrite write;
  write.uid = "u 1";
  write.card = "card/\"1\"";
  write.look = TodoLook{"Ring Zoë Å, Acme; Sons\\Daughters, and a long name that goes past the fold",
                        "Zoë Å, Acme", "Telephone: 0113\nNotes: a, b"};
  // The rewrite test leaves this flag alone and expects the phone's own DESCRIPTION to stay.
  write.description = true;
  write.due = CalendarDate{5, 1, 2027};
  write.status = TodoWrite::Status::open;
  write.now = 1798934400;  // 03/01/2027 00:00 UTC
  return write;
}

TEST_F(VtodoTest, ANewTodoIsFoldedEscapedAndReadBack) {
  const std::string text = newTodoText(NewWrite());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends in CRLF";
    EXPECT_LE(end - at, 75u) << text.substr(at, end - at);
    // A bare line feed here would mean that the one in the description was written raw and not as
    // a backslash and an n.
    EXPECT_EQ(text.substr(at, end - at).find('\n'), std::string::npos);
    // A fold never falls inside a UTF-8 character: no line begins with a continuation byte.
    if (end + 3 < text.size()) {
      // The CRLF takes end and end + 1, and a folded line's blank is at end + 2, so end + 3 is the
      // first byte of the carried-on text. Where the next line is no fold, this is merely the
      // second letter of its name.
      EXPECT_NE(static_cast<unsigned char>(text[end + 3]) & 0xC0, 0x80);
    }
    at = end + 2;
  }
  std::string unfolded = text;
  // Takes out each CRLF and the blank after it, since a fold could otherwise split one of the
  // texts looked for below.
  for (std::size_t at; (at = unfolded.find("\r\n ")) != std::string::npos;) unfolded.erase(at, 3);
  EXPECT_NE(unfolded.find("SUMMARY:Ring Zoë Å\\, Acme\\; Sons\\\\Daughters\\, and a long"),
            std::string::npos);
  EXPECT_NE(unfolded.find("DESCRIPTION:Telephone: 0113\\nNotes: a\\, b\r\n"), std::string::npos);
  // The card stands inside a quoted parameter, which a raw quote would end early, so the slash
  // becomes %2F and the quotes %22. Reading the card back below still gives the plain characters.
  EXPECT_NE(unfolded.find("CONTACT;ALTREP=\"urn:uuid:card%2F%221%22\":Zoë Å\\, Acme\r\n"), std::string::npos);
  EXPECT_NE(unfolded.find("DTSTAMP:20270103T000000Z\r\n"), std::string::npos);
  const TodoFacts facts = readTodo(text);
  EXPECT_TRUE(facts.isTodo);
  EXPECT_EQ(facts.uid, "u 1");
  EXPECT_EQ(facts.card, "card/\"1\"");
  EXPECT_EQ(facts.due, (CalendarDate{5, 1, 2027}));
  EXPECT_FALSE(facts.done);
}

// A to-do as a phone left it: its own categories, alarm, contact and X-property, line feeds only.
const std::string kPhones =
    "BEGIN:VCALENDAR\nPRODID:-//phone//EN\nBEGIN:VTODO\nUID:t1\nSEQUENCE:4\nCATEGORIES:calls,work\n"
    "SUMMARY:Ring Ann\nCONTACT:Someone else\nCONTACT;ALTREP=\"urn:uuid:c1\":Ann\nX-TELEFILER-CARD:c1\n"
    "X-PHONE-COLOUR:red\nDESCRIPTION:my own words\nDUE;VALUE=DATE:20270105\nSTATUS:COMPLETED\n"
    "PERCENT-COMPLETE:100\nCOMPLETED:20270104T100000Z\nBEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-PT5M\n"
    "END:VALARM\nEND:VTODO\nEND:VCALENDAR\n";

// The phone's text ends its lines in LF and the lines set by the rewrite end in CRLF, so the line
// ends in the texts searched for also tell kept lines from written ones.
TEST_F(VtodoTest, ARewriteReplacesOnlyWhatItSetsAndKeepsThePhonesLines) {
  TodoWrite write;
  // This matches urn:uuid:c1 in the phone's text, so that CONTACT is replaced while "Someone
  // else", which has no such link, stays.
  write.card = "c1";
  write.look = TodoLook{"Ring Ann, Acme", "Ann, Acme", "Telephone: 1"};
  write.due = CalendarDate{17, 1, 2027};
  write.status = TodoWrite::Status::open;
  // This is 17 January 2027, 09:30 UTC; the trigger is expected in UTC, not in the local 10:30.
  write.alarmAt = 1800178200;
  write.now = 1798934400;
  const std::string text = rewrittenTodoText(kPhones, write);
  for (const char* kept :
       {"CATEGORIES:calls,work\n", "CONTACT:Someone else\n", "X-PHONE-COLOUR:red\n",
        "DESCRIPTION:my own words\n", "BEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-PT5M\nEND:VALARM\n",
        "PRODID:-//phone//EN\n"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept;
  // "Ring Ann" is searched with its line feed because the new summary begins with the same words.
  for (const char* gone : {"COMPLETED:", "PERCENT-COMPLETE", "STATUS:COMPLETED", "SEQUENCE:4", "Ring Ann\n"})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  for (const char* set : {"SEQUENCE:5\r\n", "SUMMARY:Ring Ann\\, Acme\r\n", "DUE;VALUE=DATE:20270117\r\n",
                          "STATUS:NEEDS-ACTION\r\n", "TRIGGER;VALUE=DATE-TIME:20270117T093000Z\r\n",
                          "CONTACT;ALTREP=\"urn:uuid:c1\":Ann\\, Acme\r\n"})
    EXPECT_NE(text.find(set), std::string::npos) << set;
  // find gives the first alarm, so the status has to come before both the phone's alarm and the
  // added one.
  EXPECT_LT(text.find("STATUS:NEEDS-ACTION"), text.find("BEGIN:VALARM")) << "properties before the alarms";
  const TodoFacts facts = readTodo(text);
  EXPECT_EQ(facts.due, (CalendarDate{17, 1, 2027}));
  EXPECT_FALSE(facts.done);
  // The due moved again: our alarm moves with it, the phone's stays.
  write.due = CalendarDate{20, 1, 2027};
  // Three days (259200 seconds) after the first alarm, in step with the due.
  write.alarmAt = 1800437400;
  // The input is the rewrite's own output, which now holds two alarms, so the rewrite has to tell
  // its own from the phone's.
  const std::string again = rewrittenTodoText(text, write);
  EXPECT_EQ(again.find("20270117T093000Z"), std::string::npos);
  EXPECT_NE(again.find("TRIGGER;VALUE=DATE-TIME:20270120T093000Z"), std::string::npos);
  EXPECT_NE(again.find("TRIGGER:-PT5M"), std::string::npos);
  // Completed: status, percent and time set; nothing else of the phone's goes.
  TodoWrite complete;
  // No card, look, due or alarm is set here, so this write only marks the to-do as done.
  complete.status = TodoWrite::Status::complete;
  // Twelve hours after now, hence 12:00 UTC on 3 January in the COMPLETED line.
  complete.completedAt = 1798977600;
  complete.now = 1798934400;
  const std::string done = rewrittenTodoText(again, complete);
  EXPECT_NE(done.find("COMPLETED:20270103T120000Z\r\n"), std::string::npos);
  EXPECT_NE(done.find("X-PHONE-COLOUR:red\n"), std::string::npos);
  EXPECT_TRUE(readTodo(done).done);
}

}  // namespace
}  // namespace tf::testing
