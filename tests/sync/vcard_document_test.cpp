/*
 * Round trips check two things here: the rewriting of a vCard's text when its card changes, and
 * the two state files a sync keeps. A vCard test hands rewrittenVcard the file's text with the
 * card before and after, then compares the new text itself or reads it back through parseVcards
 * and valuesFromVcard. A state test builds a state in memory, writes it, and parses it both whole
 * and a byte at a time. Damaged texts follow, each with the exact words it must be refused with.
 * In the sync state a link carries only the place of its card's text, so whoever holds the text
 * must be asked for it.
 */
#include "interchange/vcard_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/card_files.h"
#include "sync/sync_state.h"
#include "sync/task_state.h"

namespace tf {
namespace {

using testing::TypedCard;

TEST(VcardDocument, RewritesOnlyThePropertiesOfTheFieldsThatChanged) {
  // The card knows nothing of the email, the photo or the unit Sales. They can come through only
  // if the rewrite edits the file's own text instead of building it anew from the card.
  const CardRecord from = TypedCard(1, {{Field::company, "Acme"},
                                        {Field::contact, "Ann"},
                                        {Field::telNo, "0113 1"},
                                        {Field::faxNo, "0113 2"}});
  // A phone's file: LF line ends, a group, a folded photo, its own spelling of the fax.
  const std::string phone =
      "BEGIN:VCARD\nVERSION:3.0\nUID:x\nFN:Ann\nN:Ann;;;;\nORG:Acme;Sales\nitem1.TEL;TYPE=work,voice:0113 1\n"
      "item1.X-ABLABEL:desk\nTEL;TYPE=fax:0113-2\nEMAIL:ann@example.org\nPHOTO;ENCODING=b:AAAA\n "
      "BBBB\nEND:VCARD\n";
  struct Case {
    const char* what;
    CardRecord to;
    std::string text;
  };
  // The first case keeps the fax as 0113-2 although the card says 0113 2: a field equal in both
  // cards leaves its property's spelling alone. A removed field takes its whole line with it, and
  // an added one goes in just before END:VCARD, after the photo's folded second line. In a new ADR
  // the street is the third component and the post code the sixth, which gives ;;1 Elm St;;;LS1;
  // for the last case.
  const Case cases[] = {
      {"nothing changed", from, phone},
      {"the telephone, in its group",
       TypedCard(1, {{Field::company, "Acme"},
                     {Field::contact, "Ann"},
                     {Field::telNo, "0113 9"},
                     {Field::faxNo, "0113 2"}}),
       "BEGIN:VCARD\nVERSION:3.0\nUID:x\nFN:Ann\nN:Ann;;;;\nORG:Acme;Sales\nitem1.TEL;TYPE=work,voice:0113 "
       "9\n"
       "item1.X-ABLABEL:desk\nTEL;TYPE=fax:0113-2\nEMAIL:ann@example.org\nPHOTO;ENCODING=b:AAAA\n "
       "BBBB\nEND:VCARD\n"},
      {"the company keeps the unit, the fax removed, a note added",
       TypedCard(1, {{Field::company, "Acme Ltd"},
                     {Field::contact, "Ann"},
                     {Field::telNo, "0113 1"},
                     {Field::notes, "new"}}),
       "BEGIN:VCARD\nVERSION:3.0\nUID:x\nFN:Ann\nN:Ann;;;;\nORG:Acme "
       "Ltd;Sales\nitem1.TEL;TYPE=work,voice:0113 1\n"
       "item1.X-ABLABEL:desk\nEMAIL:ann@example.org\nPHOTO;ENCODING=b:AAAA\n BBBB\nNOTE:new\nEND:VCARD\n"},
      {"an address added",
       TypedCard(1, {{Field::company, "Acme"},
                     {Field::contact, "Ann"},
                     {Field::telNo, "0113 1"},
                     {Field::faxNo, "0113 2"},
                     {Field::address1, "1 Elm St"},
                     {Field::postCode, "LS1"}}),
       "BEGIN:VCARD\nVERSION:3.0\nUID:x\nFN:Ann\nN:Ann;;;;\nORG:Acme;Sales\nitem1.TEL;TYPE=work,voice:0113 "
       "1\n"
       "item1.X-ABLABEL:desk\nTEL;TYPE=fax:0113-2\nEMAIL:ann@example.org\nPHOTO;ENCODING=b:AAAA\n BBBB\n"
       "ADR;TYPE=work:;;1 Elm St;;;LS1;\nEND:VCARD\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The comparison is of the whole text, so a changed line end, an unfolded photo or a moved
    // property fails as surely as a wrong value.
    EXPECT_EQ(rewrittenVcard(phone, from, c.to), c.text);
  }
}

// A number such as 0113 496 is no tel: URI, so VALUE=uri has to become VALUE=text or a reader
// would misread the value. The ext=1 is part of the old URI and goes with it, while TYPE=work
// belongs to the property and stays.
TEST(VcardDocument, AFourPointZeroNumberFromAUriIsRewrittenAsText) {
  const CardRecord from = TypedCard(1, {{Field::contact, "Ann"}, {Field::telNo, "+441134960000"}});
  const CardRecord to = TypedCard(1, {{Field::contact, "Ann"}, {Field::telNo, "0113 496"}});
  const std::string file =
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nTEL;VALUE=uri;TYPE=work:tel:+44-113-496-0000;ext=1\r\nEND:"
      "VCARD\r\n";
  EXPECT_EQ(rewrittenVcard(file, from, to),
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nTEL;VALUE=text;TYPE=work:0113 496\r\nEND:VCARD\r\n");
  // A card written from nothing in version 4.0 has its UID directly after the VERSION line.
  EXPECT_NE(newCardVcard(to, VcardVersion::v4, "u-1").find("VERSION:4.0\r\nUID:u-1\r\n"), std::string::npos);
}

// Empty numbers before the ones the card holds: the rewrite changes the numbers the card was read
// from, so that a number removed or changed here reads back as it is now.
TEST(VcardDocument, RewritesTheNumbersTheCardWasReadFrom) {
  // Each kind of number has an empty TEL before its filled one. A rewrite that took the first TEL
  // of a kind would, on a removal, drop the empty line and leave 0113 1 to be read back as if
  // nothing had been removed.
  const std::string file =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nTEL;TYPE=fax:\r\nTEL;TYPE=work,voice:\r\n"
      "TEL;TYPE=work,voice:0113 1\r\nTEL;TYPE=fax:0113 2\r\nEND:VCARD\r\n";
  const CardRecord from =
      TypedCard(1, {{Field::contact, "Ann"}, {Field::telNo, "0113 1"}, {Field::faxNo, "0113 2"}});
  struct Case {
    const char* what;
    const char* telephone;
    const char* fax;
  };
  // An empty string stands for a number that is removed. Reading gives the same empty string for a
  // number the file no longer holds, so one value serves both as the card's field and as the
  // expected result.
  const Case cases[] = {
      {"both removed", "", ""}, {"both changed", "0113 8", "0113 9"}, {"the fax removed", "0113 1", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CardRecord to =
        TypedCard(1, {{Field::contact, "Ann"}, {Field::telNo, c.telephone}, {Field::faxNo, c.fax}});
    // Only what is read back is compared, not the text, so the test does not say what becomes of
    // the empty TEL lines.
    const std::vector<Vcard> back = parseVcards(rewrittenVcard(file, from, to));
    ASSERT_EQ(back.size(), 1u);
    const CardValues values = valuesFromVcard(back[0]);
    EXPECT_EQ(values.telephone, c.telephone);
    EXPECT_EQ(values.fax, c.fax);
  }
}

// A file that begins with a byte-order mark keeps it, and its properties are rewritten in place.
TEST(VcardDocument, RewritesAFileThatBeginsWithAByteOrderMark) {
  // The mark is a literal of its own because a hex escape takes in every hex digit that follows
  // it: joined to BEGIN, \xBF would go on into the B and the E.
  const std::string file =
      "\xEF\xBB\xBF"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nN:Ann;;;;\r\nEND:VCARD\r\n";
  const CardRecord from = TypedCard(1, {{Field::contact, "Ann"}});
  const CardRecord to = TypedCard(1, {{Field::contact, "Ann Lee"}});
  // The contact's name stands in two properties, and both must follow the change. The whole name
  // goes into the first component of N, and the four separators after it stay.
  EXPECT_EQ(rewrittenVcard(file, from, to),
            "\xEF\xBB\xBF"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Ann Lee;;;;\r\nEND:VCARD\r\n");
}

// The card an address's lines and post code give, named Ann.
CardRecord addressCard(const std::vector<std::string>& lines, const std::string& postCode) {
  const CardOrReason made = cardFromValues({.contact = "Ann", .addressLines = lines, .postCode = postCode});
  // A reason is what cardFromValues gives when the values make no card. EXPECT is used because an
  // ASSERT cannot stand in a function that returns a value, so after a failure here the test goes
  // on with the card as it is.
  EXPECT_EQ(made.reason, "");
  return made.card;
}

// An address read from a structured ADR goes back into the components it came from, line for line,
// whatever their text, while the card keeps a line for each; lines added or emptied go into the
// street. The head (group, parameters) stays, less the encoding the new value no longer has.
TEST(VcardDocument, PutsAnAddressBackIntoTheComponentsItCameFrom) {
  // Empty components give no line of the card, and the post code is held apart. This address
  // therefore reads as four lines: street, locality, region and country.
  const std::string v3 =
      "VERSION:3.0\r\nFN:Ann\r\nitem1.ADR;TYPE=work:;;9 Work Lane;Bradford;W Yorks;BD1 1AA;United Kingdom";
  // This one reads as five lines: the extended address, the two lines of the street, the locality
  // and the country. The eighth component, extra, gives no line, and LABEL is a parameter with a
  // text of its own; both have to survive a rewrite of the rest.
  const std::string v4 =
      "VERSION:4.0\r\nFN:Ann\r\nADR;TYPE=work;LABEL=\"9 Work Lane\\nBradford\":;Suite 4;9 Work Lane\\nUnit "
      "2;Bradford;;BD1 "
      "1AA;UK;extra";
  // Here =0D=0A is the line end inside the street and =C3=B6 the letter ö in UTF-8. The new value
  // is written plain, so ENCODING and CHARSET must leave the head, or a reader would decode text
  // that is not encoded.
  const std::string v21 =
      "VERSION:2.1\r\nFN:Ann\r\nADR;WORK;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:PO Box 7;;9 Work "
      "Lane=0D=0AUnit 2;K=C3=B6ln;;BD1 1AA;UK";
  // The empty line in the middle of the street has to count as a line. With it the street has
  // three lines and Bradford is the fourth, as many as the four lines of the case that uses this
  // file, so Dock Yard fills the gap and Bradford stays the locality.
  const std::string gap = "VERSION:3.0\r\nFN:Ann\r\nADR:;;9 Work Lane\\n\\nUnit 2;Bradford;;BD1;";
  // `head` runs from the start of the ADR line to its colon. `components` are the parts after
  // unescaping: UK; GB is one component with a semicolon in it, and \n in a component is a line
  // end of the address.
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> lines;
    const char* postCode;
    const char* head;
    std::vector<std::string> components;
  };
  // While the number of filled lines is the one read from the file, each line returns to its own
  // component. In v3 four lines stay in four components, but a fifth line, a blanked third or a
  // missing fourth puts all the lines into the street and empties locality, region and country.
  // The post code stays in the sixth component either way.
  const Case cases[] = {
      {"the street",
       v3,
       {"10 Work Lane", "Bradford", "W Yorks", "United Kingdom"},
       "BD1 1AA",
       "item1.ADR;TYPE=work:",
       {"", "", "10 Work Lane", "Bradford", "W Yorks", "BD1 1AA", "United Kingdom"}},
      {"the locality",
       v3,
       {"9 Work Lane", "Leeds", "W Yorks", "United Kingdom"},
       "BD1 1AA",
       "item1.ADR;TYPE=work:",
       {"", "", "9 Work Lane", "Leeds", "W Yorks", "BD1 1AA", "United Kingdom"}},
      {"the region",
       v3,
       {"9 Work Lane", "Bradford", "West Yorkshire", "United Kingdom"},
       "BD1 1AA",
       "item1.ADR;TYPE=work:",
       {"", "", "9 Work Lane", "Bradford", "West Yorkshire", "BD1 1AA", "United Kingdom"}},
      {"the country, with a semicolon",
       v3,
       {"9 Work Lane", "Bradford", "W Yorks", "UK; GB"},
       "BD1 1AA",
       "item1.ADR;TYPE=work:",
       {"", "", "9 Work Lane", "Bradford", "W Yorks", "BD1 1AA", "UK; GB"}},
      {"the post code alone",
       v3,
       {"9 Work Lane", "Bradford", "W Yorks", "United Kingdom"},
       "BD2 2BB",
       "item1.ADR;TYPE=work:",
       {"", "", "9 Work Lane", "Bradford", "W Yorks", "BD2 2BB", "United Kingdom"}},
      {"a line added",
       v3,
       {"9 Work Lane", "Bradford", "W Yorks", "United Kingdom", "Europe"},
       "BD1 1AA",
       "item1.ADR;TYPE=work:",
       {"", "", "9 Work Lane\nBradford\nW Yorks\nUnited Kingdom\nEurope", "", "", "BD1 1AA", ""}},
      {"a line emptied",
       v3,
       {"9 Work Lane", "Bradford", "", "United Kingdom"},
       "BD1 1AA",
       "item1.ADR;TYPE=work:",
       {"", "", "9 Work Lane\nBradford\n\nUnited Kingdom", "", "", "BD1 1AA", ""}},
      {"the last line taken away",
       v3,
       {"9 Work Lane", "Bradford", "W Yorks"},
       "BD1 1AA",
       "item1.ADR;TYPE=work:",
       {"", "", "9 Work Lane\nBradford\nW Yorks", "", "", "BD1 1AA", ""}},
      {"4.0: the street's second line",
       v4,
       {"Suite 4", "9 Work Lane", "Unit 3", "Bradford", "UK"},
       "BD1 1AA",
       "ADR;TYPE=work;LABEL=\"9 Work Lane\\nBradford\":",
       {"", "Suite 4", "9 Work Lane\nUnit 3", "Bradford", "", "BD1 1AA", "UK", "extra"}},
      {"4.0: the extended address",
       v4,
       {"Suite 5", "9 Work Lane", "Unit 2", "Bradford", "UK"},
       "BD1 1AA",
       "ADR;TYPE=work;LABEL=\"9 Work Lane\\nBradford\":",
       {"", "Suite 5", "9 Work Lane\nUnit 2", "Bradford", "", "BD1 1AA", "UK", "extra"}},
      {"2.1 quoted-printable: the box and the locality",
       v21,
       {"PO Box 8", "9 Work Lane", "Unit 2", "K\u00f6ln-Deutz", "UK"},
       "BD1 1AA",
       "ADR;WORK:",
       {"PO Box 8", "", "9 Work Lane\nUnit 2", "K\u00f6ln-Deutz", "", "BD1 1AA", "UK"}},
      {"2.1 quoted-printable: the post code alone",
       v21,
       {"PO Box 7", "9 Work Lane", "Unit 2", "K\u00f6ln", "UK"},
       "BD9 9ZZ",
       "ADR;WORK:",
       {"PO Box 7", "", "9 Work Lane\nUnit 2", "K\u00f6ln", "", "BD9 9ZZ", "UK"}},
      {"an empty line inside the street filled",
       gap,
       {"9 Work Lane", "Dock Yard", "Unit 2", "Bradford"},
       "BD1",
       "ADR:",
       {"", "", "9 Work Lane\nDock Yard\nUnit 2", "Bradford", "", "BD1", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = "BEGIN:VCARD\r\n" + c.file + "\r\nitem1.X-ABLABEL:office\r\nEND:VCARD\r\n";
    const std::vector<Vcard> read = parseVcards(file);
    ASSERT_EQ(read.size(), 1u);
    // The old card is read from the file rather than typed, so its lines are the ones the
    // components give and the rewrite can match the two.
    const CardOrReason from = cardFromValues(valuesFromVcard(read[0]));
    ASSERT_EQ(from.reason, "");
    const CardRecord to = addressCard(c.lines, c.postCode);
    const std::string text = rewrittenVcard(file, from.card, to);
    // The line end before the head ties it to the start of a line; without it ADR: would also be
    // found inside item1.ADR:. The colon that ends the head shows that no further parameter is
    // left, such as an old ENCODING.
    EXPECT_NE(text.find("\r\n" + std::string(c.head)), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nitem1.X-ABLABEL:office\r\n"), std::string::npos) << text;
    const std::vector<Vcard> back = parseVcards(text);
    ASSERT_EQ(back.size(), 1u);
    // The property is found by its name alone, whether or not it has the group item1. This is an
    // ASSERT because the next line goes through the pointer.
    ASSERT_NE(back[0].find("ADR"), nullptr);
    EXPECT_EQ(vcardComponents(back[0].find("ADR")->value), c.components) << text;
    // The components show how the file is laid out, and these values what the next reading makes
    // of it. A rewrite could get the second right with everything in the street, so both are
    // checked.
    const CardValues values = valuesFromVcard(back[0]);
    EXPECT_EQ(values.addressLines, c.lines);
    EXPECT_EQ(values.postCode, c.postCode);
  }
}

// Each link read back is the one written, its card's text found again where the reader says it is
// in the file's text, however the text is fed to it.
TEST(SyncStateFile, ReadsBackWhatItWritesAndTellsADamagedOne) {
  HeldTexts texts;
  SyncState state;
  // Tabs separate the fields of a state line and a backslash begins an escape. Both appear in the
  // name, the UID and the notes below, and written as they stand they would split a field or
  // change it.
  const CardText cafe = TypedCard(1, {{Field::company, "Caf\x82"}, {Field::notes, "a\\b\tc"}}).text;
  state.cards.push_back(
      {"a b\t\\c.vcf", 0x0123456789abcdefull, cardHash(cafe), "uid\tone", {}, texts.hold(cafe)});
  // Each figure of the stamp has a value of its own, so two that were swapped in writing or
  // reading would show.
  state.kept.push_back({"kept.vcf", 7, cardHash(blankCard().text), "",
                        FileStamp{.inode = 12,
                                  .size = 450,
                                  .modifiedSeconds = 1798000000,
                                  .changedSeconds = 1798000001,
                                  .modifiedNanoseconds = 5,
                                  .changedNanoseconds = 999999999},
                        texts.hold(blankCard().text)});
  state.setAside.push_back({"long.vcf", 9, 0, "x"});
  // The links hold only places in `texts`, so the writer asks for each card's text through this
  // callback.
  const std::string text = stateText(state, [&](const SyncLink& link) { return texts.text(link.text.at); });
  // An ASSERT that fails in here leaves only this lambda, and the test goes on with the next step.
  const auto sameLinks = [&](const SyncState& back) {
    ASSERT_EQ(back.cards.size(), 1u);
    ASSERT_EQ(back.kept.size(), 1u);
    for (const auto& [read, written] :
         {std::pair{&back.cards[0], &state.cards[0]}, {&back.kept[0], &state.kept[0]}}) {
      // The two references differ by design: the written one points into `texts`, the read one
      // into the state's own text. The reference is evened out so that the remaining figures can
      // be compared whole, and the card's text is then checked by itself.
      SyncLink withoutText = *read;
      withoutText.text = written->text;
      EXPECT_EQ(withoutText, *written);
      // The place is an offset and a length in the state's text only for a reference of this kind,
      // so this must hold before the text is cut out with it.
      ASSERT_EQ(read->text.from, CardRef::From::last);
      const std::optional<CardText> card = stateCardText(
          std::string_view(text).substr(placeOffset(read->text.at), placeLength(read->text.at)));
      ASSERT_TRUE(card);
      EXPECT_EQ(*card, texts.text(written->text.at));
    }
    EXPECT_EQ(back.setAside, state.setAside);
    EXPECT_EQ(stateFingerprint(back), stateFingerprint(state));
  };
  std::string error;
  const std::optional<SyncState> back = parseState(text, error);
  ASSERT_TRUE(back) << error;
  sameLinks(*back);
  // Read a byte at a time, as from a file of any size, it is the same state.
  StateReader reader;
  // A line now arrives in many pieces. The reader has to carry an unfinished line from one feed to
  // the next and count places from the start of the whole text, since sameLinks cuts the cards out
  // of that text.
  for (const char c : text) reader.feed(std::string_view(&c, 1));
  const std::optional<SyncState> piecewise = reader.finish(error);
  ASSERT_TRUE(piecewise) << error;
  sameLinks(*piecewise);
  // Any figure of a link changed, the state is no longer the one read.
  SyncState moved = *back;
  // Each change starts again from `back`, whose fingerprint was just found equal to that of
  // `state`, so a difference can come only from the one figure changed.
  moved.kept[0].stamp.changedNanoseconds = 0;
  EXPECT_NE(stateFingerprint(moved), stateFingerprint(state));
  moved = *back;
  moved.cards[0].cardHash ^= 1;
  EXPECT_NE(stateFingerprint(moved), stateFingerprint(state));
  moved = *back;
  moved.kept[0].stamp.device = 99;  // numbered anew at each mount: left out
  EXPECT_EQ(stateFingerprint(moved), stateFingerprint(state));
  // A text of full length makes the lines below complete, which leaves the name as the thing to
  // refuse.
  const std::string card(kTextSize, '_');
  struct Case {
    const char* what;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"empty", "", "it is empty"},
      {"no state", "something else\n", "line 1 is damaged"},
      {"cut short", text.substr(0, text.find("\nS\t") - 10), "line 3 is damaged"},
      {"newer", "telefiler sync state 9\n",
       "made by a newer Telefiler (version 9 of the state); this one reads version 3"},
      {"a name that leads up", "telefiler sync state 2\nC\t0000000000000000\t..\tu\t" + card + "\n",
       "line 2 names a file that cannot be in the folder"},
      {"a name with a NUL", "telefiler sync state 2\nC\t0000000000000000\ta\\x00b.vcf\tu\t" + card + "\n",
       "line 2 names a file that cannot be in the folder"},
      {"a path", "telefiler sync state 2\nK\t0000000000000000\t../tfc1\tu\t" + card + "\n",
       "line 2 names a file that cannot be in the folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(parseState(c.text, error));
    EXPECT_EQ(error, c.error);
  }
}

// A state of the first version, which knew no UIDs, is read as it stands.
// The to-dos' state reads back as it was written, whole or fed a byte at a time (as from a file
// of any size), separators in its names and all; a damaged or newer one is told apart.
TEST(TaskStateFile, ReadsBackWhatItWritesAndTellsADamagedOne) {
  TaskState state;
  // The tab and the percent sign are in the names because a writer that put them down unescaped
  // could give lines that read back differently.
  TaskLink first{.card = "card\tone",
                 .uid = "to-do%1",
                 .file = "a b.ics",
                 .fileHash = 0xfedcba9876543210ull,
                 .back = "05__27",
                 .look = 1,
                 .about = 2,
                 .due = 20270105};
  first.stamp = FileStamp{.device = 3,
                          .inode = 12,
                          .size = 450,
                          .modifiedSeconds = 1798000000,
                          .changedSeconds = 1798000001,
                          .modifiedNanoseconds = 5,
                          .changedNanoseconds = 999999999};
  state.links.push_back(first);
  // This link sets `aside` and `done`, which the first leaves at their defaults, and leaves out
  // `back`, `due` and the stamp, so unset fields make the round trip too.
  state.links.push_back({.card = "c2",
                         .uid = "t2",
                         .file = "t2.ics",
                         .fileHash = 7,
                         .look = 3,
                         .about = 4,
                         .aside = 5,
                         .done = true});
  const std::string text = taskStateText(state);
  std::string whole;
  // This writer hands its text out in pieces, and the pieces joined must be the very text that
  // taskStateText gives.
  writeTaskStateText(state, [&whole](std::string_view line) { whole += line; });
  EXPECT_EQ(whole, text);
  std::string error;
  const std::optional<TaskState> back = parseTaskState(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, state);
  TaskStateReader reader;
  for (const char c : text) reader.feed(std::string_view(&c, 1));
  const std::optional<TaskState> piecewise = reader.finish(error);
  ASSERT_TRUE(piecewise) << error;
  EXPECT_EQ(*piecewise, state);
  // The last line without its line end is read all the same.
  const std::optional<TaskState> unended = parseTaskState(text.substr(0, text.size() - 1), error);
  ASSERT_TRUE(unended) << error;
  EXPECT_EQ(*unended, state);
  // The first line with its line end. The damaged texts below begin with it so that the fault
  // found is in a link's line and not in the header.
  const std::string header = text.substr(0, text.find('\n') + 1);
  struct Case {
    const char* what;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"empty", "", "not a to-do state"},
      {"another file", "BEGIN:VCALENDAR\n", "not a to-do state"},
      {"a newer one", "telefiler-tasks 2\n", "written by a newer telefiler"},
      {"a line cut short", header + "c\tt\tt.ics\n", "line 2 is damaged"},
      {"an empty line", text + "\n" + text.substr(header.size()), "line 4 is damaged"},
      {"a name out of the folder",
       header + text.substr(header.size()).replace(text.find("a b.ics") - header.size(), 7, "../x.ic"),
       "line 2 is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(parseTaskState(c.text, why));
    EXPECT_EQ(why, c.error);
  }
  // A header alone is a good state with nothing in it, while an empty text is no state at all.
  EXPECT_TRUE(parseTaskState(header, error)) << "a state of no links";
}

TEST(SyncStateFile, ReadsTheFirstVersion) {
  const std::string card(kTextSize, '_');
  std::string error;
  // A line of the first version goes from the name straight to the card's text, with no UID
  // between, so the UID reads as empty. The hash is sixteen hexadecimal digits, of which
  // 00000000000000ff is 255.
  const std::optional<SyncState> state = parseState("telefiler sync state 1\nC\t00000000000000ff\ta.vcf\t" +
                                                        card + "\nK\t0000000000000001\tk.vcf\t" + card + "\n",
                                                    error);
  ASSERT_TRUE(state) << error;
  ASSERT_EQ(state->cards.size(), 1u);
  EXPECT_EQ(state->cards[0].file, "a.vcf");
  EXPECT_EQ(state->cards[0].fileHash, 0xffu);
  EXPECT_EQ(state->cards[0].uid, "");
  ASSERT_EQ(state->kept.size(), 1u);
  EXPECT_EQ(state->kept[0].file, "k.vcf");
}

}  // namespace
}  // namespace tf
