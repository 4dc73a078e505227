/*
 * Checks that a vCard file is changed no further than a card's changes call for, and that the
 * sync's state survives being stored. rewrittenVcard takes the file's text, the card as it was and
 * the card as it is, and the differences between the two cards decide which properties change.
 * Some tests compare the whole resulting text; another parses it again with parseVcards and
 * valuesFromVcard and looks at the numbers. The last test sends a SyncState through stateText and
 * parseState.
 */
#include "interchange/vcard_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/card_files.h"
#include "sync/sync_state.h"

namespace tf {
namespace {

using testing::TypedCard;

TEST(VcardDocument, RewritesOnlyThePropertiesOfTheFieldsThatChanged) {
  // The fax is "0113 2" here and "0113-2" in the file. Where both cards agree on the fax, the
  // file's own spelling has to stay, so the rewrite must not normalise what did not change.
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
  // Whole texts are compared, so a lost fold, group or LF fails a row. In the third row
  // "ORG:Acme;Sales" becomes "ORG:Acme Ltd;Sales", the fax line goes and NOTE comes in just before
  // END:VCARD. In the fourth the street is the third part of ADR and the post code the sixth, with
  // the empty parts kept as semicolons.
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
    EXPECT_EQ(rewrittenVcard(phone, from, c.to), c.text);
  }
}

// The new number is plain text and no tel: URI, so VALUE=uri has to become VALUE=text, or the
// property would contradict its value. The old extension goes with the old URI, while TYPE=work
// stays.
TEST(VcardDocument, AFourPointZeroNumberFromAUriIsRewrittenAsText) {
  const CardRecord from = TypedCard(1, {{Field::contact, "Ann"}, {Field::telNo, "+441134960000"}});
  const CardRecord to = TypedCard(1, {{Field::contact, "Ann"}, {Field::telNo, "0113 496"}});
  const std::string file =
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nTEL;VALUE=uri;TYPE=work:tel:+44-113-496-0000;ext=1\r\nEND:"
      "VCARD\r\n";
  EXPECT_EQ(rewrittenVcard(file, from, to),
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nTEL;VALUE=text;TYPE=work:0113 496\r\nEND:VCARD\r\n");
  EXPECT_NE(newCardVcard(to, VcardVersion::v4, "u-1").find("VERSION:4.0\r\nUID:u-1\r\n"), std::string::npos);
}

// Empty numbers before the ones the card holds: the rewrite changes the numbers the card was read
// from, so that a number removed or changed here reads back as it is now.
TEST(VcardDocument, RewritesTheNumbersTheCardWasReadFrom) {
  // Each kind of number comes twice, first empty and then filled. If removing the telephone
  // touched only the empty TEL, "0113 1" would remain and be read back as the card's telephone.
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
  // The last row changes one number alone: the telephone must still read "0113 1" when the fax has
  // gone.
  const Case cases[] = {
      {"both removed", "", ""}, {"both changed", "0113 8", "0113 9"}, {"the fax removed", "0113 1", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CardRecord to =
        TypedCard(1, {{Field::contact, "Ann"}, {Field::telNo, c.telephone}, {Field::faxNo, c.fax}});
    // Reading the result back leaves open how the rewrite lays out the empty properties; only the
    // values count.
    const std::vector<Vcard> back = parseVcards(rewrittenVcard(file, from, to));
    // An assertion, since back[0] is read next and needs a card to be there.
    ASSERT_EQ(back.size(), 1u);
    const CardValues values = valuesFromVcard(back[0]);
    EXPECT_EQ(values.telephone, c.telephone);
    EXPECT_EQ(values.fax, c.fax);
  }
}

TEST(SyncStateFile, ReadsBackWhatItWritesAndTellsADamagedOne) {
  SyncState state;
  // Values that are hard to store as text: a file name with a blank, a tab and a backslash, a hash
  // that fills 64 bits but starts with a zero digit, and a company with a byte above 127 that is
  // not valid UTF-8.
  state.cards.push_back(
      {"a b\t\\c.vcf", 0x0123456789abcdefull, TypedCard(1, {{Field::company, "Caf\x82"}}).text});
  state.kept.push_back({"kept.vcf", 7, blankCard().text});
  std::string error;
  const std::optional<SyncState> back = parseState(stateText(state), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, state);
  // An empty text, a foreign one, and a good one that lost its last 40 characters. The cut text
  // begins correctly, so parseState has to notice a missing end as well as a wrong start.
  for (const std::string& damaged : {std::string(), std::string("something else\n"),
                                     stateText(state).substr(0, stateText(state).size() - 40)}) {
    EXPECT_FALSE(parseState(damaged, error));
  }
}

}  // namespace
}  // namespace tf
