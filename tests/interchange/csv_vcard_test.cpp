#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/csv.h"
#include "interchange/utf8_text.h"
#include "interchange/vcard.h"
#include "interchange/vcard_document.h"
#include "text/cp437.h"

namespace tf {
namespace {

using Fields = std::vector<std::string>;

TEST(Csv, QuotesOnlyTheFieldsThatNeedIt) {
  struct Case {
    const char* value;
    const char* written;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"  blanks  ", "  blanks  "},
      {"semi;colon\\", "semi;colon\\"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(csvField(c.value), c.written);
  }
  EXPECT_EQ(csvLine({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

TEST(Csv, ReadsBackWhatItWritesWhateverTheFieldsHold) {
  const Fields fields = {"",         "a,b",  "\"",    "\"\"x\"", "line\r\nbreak",
                         "lone\rcr", "lf\n", " lead", "trail ",  "Café £"};
  const std::vector<CsvRecord> records = parseCsv(csvLine(fields) + csvLine({"second"}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields(), fields);
  EXPECT_EQ(records[1].fields(), Fields{"second"});
}

TEST(Csv, ReadsWhatOtherProgramsWrite) {
  struct Case {
    const char* text;
    std::vector<Fields> records;
  };
  const Case cases[] = {
      {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},              // LF, no line end at the end
      {"a,b\r\n\r\n\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},  // empty lines are no records
      {",,\r\n", {{"", "", ""}}},                          // only commas: empty fields
      {"\"\"\r\n", {{""}}},                                // one empty quoted field
      {"x\"y,\"q\"z\r\n", {{"x\"y", "qz"}}},               // stray quotes are text
      {"\"multi\nline, with comma\",2", {{"multi\nline, with comma", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Fields> got;
    for (const CsvRecord& record : parseCsv(c.text)) {
      EXPECT_FALSE(record.unterminated);
      got.push_back(record.fields());
    }
    EXPECT_EQ(got, c.records);
  }
  const std::vector<CsvRecord> open = parseCsv("a\r\n\"never closed,\r\nb");
  ASSERT_EQ(open.size(), 2u);
  EXPECT_TRUE(open[1].unterminated);
}

// Records taken into one record again and again, from pieces of any size, keep nothing of the record
// before: neither its later fields nor its text.
TEST(Csv, AStreamTakenIntoOneRecordGivesEachRecordAlone) {
  const std::string text = "a,b,c,d\r\n\"long quoted\r\nfield\",x\r\ny\r\n\r\n,\r\n\"q\"\"\",p,\"open";
  const std::vector<Fields> expected = {
      {"a", "b", "c", "d"}, {"long quoted\r\nfield", "x"}, {"y"}, {"", ""}, {"q\"", "p", "open"}};
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, text.size()}) {
    SCOPED_TRACE(piece);
    CsvStream stream;
    CsvRecord record;
    std::vector<Fields> got;
    std::vector<bool> open;
    const auto takeReady = [&] {
      while (stream.next(record)) got.push_back(record.fields()), open.push_back(record.unterminated);
    };
    for (std::size_t at = 0; at < text.size(); at += piece) {
      stream.feed(std::string_view(text).substr(at, piece));
      takeReady();
    }
    stream.finish();
    takeReady();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(open, (std::vector<bool>{false, false, false, false, true}));
  }
}

// Records whose fields run across the 64 bytes read at a time, with a separator, a quote or each
// part of a CRLF falling on either side of every boundary, come out the same whatever pieces the
// text is fed in.
TEST(Csv, ReadsTheSameWhateverPiecesTheTextComesIn) {
  std::vector<Fields> expected;
  std::string text;
  const char* const lineEnds[] = {"\r\n", "\n", "\r"};
  for (std::size_t length = 58; length < 70; ++length) {
    const std::string plain(length, 'a');
    const Fields fields = {plain, "", "say \"hi\"" + plain, "b", plain + "\r\nover, two lines", "x\"y", ""};
    expected.push_back(fields);
    const std::string line = csvLine(fields);
    text += line.substr(0, line.size() - 2) + lineEnds[length % 3];
    if (length % 4 == 0) text += "\r\n\n";  // empty lines are no records
  }
  for (std::size_t piece = 1; piece <= 130; ++piece) {
    SCOPED_TRACE(piece);
    CsvStream stream;
    std::vector<Fields> got;
    CsvRecord record;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      stream.feed(std::string_view(text).substr(at, piece));
      while (stream.next(record)) got.push_back(record.fields());
    }
    stream.finish();
    while (stream.next(record)) got.push_back(record.fields());
    ASSERT_EQ(got, expected);
  }
}

TEST(Utf8Text, ConvertsCodePage437BothWays) {
  struct Case {
    const char* utf8;
    const char* cp437;
  };
  const Case cases[] = {
      {"Caf\u00e9", "Caf\x82"}, {"\u00a3", "\x9c"}, {"\u263a", "\x01"},
      {"\u2302", "\x7f"},       {"\u00df", "\xe1"}, {"~ _", "~ _"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const Cp437Text text = utf8ToCp437(c.utf8);
    EXPECT_EQ(text.error, "");
    EXPECT_EQ(text.text, c.cp437);
    EXPECT_EQ(cp437ToUtf8(c.cp437), c.utf8);
  }
  const char* refused[] = {"tab\there",  "bell\a",  "del\x7f",  "\xc2\x85",    "\u20ac",
                           "\U0001F600", "bad\xc3", "\xc0\xaf", "\xed\xa0\x80"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_NE(utf8ToCp437(text).error, "");
  }
}

// A text put straight into a field, whole or sixteen bytes at a time past its end, is what the
// conversion gives when that fits the room, and nothing when it does not or is refused: whatever
// lies past the text's end, wherever a character falls against the sixteen bytes.
TEST(Utf8Text, PutsATextInPlaceAsItConvertsIt) {
  const std::string a15(15, 'a'), a16(16, 'a');
  const std::string texts[] = {
      "",
      "plain",
      a15 + "\u00e9" + a16,
      a16 + "\u00e9",
      a15 + "\u2302z",
      "\u263a",
      "a\u00e9\u00e8\u00fc",
      a15 + "\xc3",
      a16 + "\t",
      "\xc0\xaf" + a16,
      "\u20ac",
      a16 + "\x7f",
      "\xc2\x85",
      "\xed\xa0\x80" + a15,
      a15 + "\xe2\x94",
      a16 + a16,
      a16 + a15 + "\u00b0",
      std::string(40, 'b') + "\u00e9",
  };
  for (const std::string& text : texts) {
    const Cp437Text converted = utf8ToCp437(text);
    for (std::size_t room = 0; room <= 40; ++room) {
      SCOPED_TRACE(text + " into " + std::to_string(room));
      const bool fits = converted.error.empty() && converted.text.size() <= room;
      std::string out(room, '?');
      const std::size_t written = utf8IntoCp437(text, out.data(), room);
      ASSERT_EQ(written != kNotPut, fits);
      if (fits) {
        EXPECT_EQ(out.substr(0, written), converted.text);
      }
      for (const char after : {'a', '\xa9', '\0'}) {
        const std::string padded = text + std::string(16, after);
        std::string paddedOut(room + 16, '?');
        const std::size_t put =
            utf8IntoCp437Padded(std::string_view(padded).substr(0, text.size()), paddedOut.data(), room);
        ASSERT_EQ(put != kNotPut, fits);
        if (fits) {
          EXPECT_EQ(paddedOut.substr(0, put), converted.text);
        }
      }
    }
  }
}

// A column the header lacks gives a text that lies nowhere at all.
TEST(Utf8Text, PutsAnEmptyTextThatLiesNowhere) {
  char out[16 + 16];
  EXPECT_EQ(utf8IntoCp437Padded({}, out, 16), 0u);
  EXPECT_EQ(utf8IntoCp437({}, out, 16), 0u);
}

TEST(Utf8Text, TakesTheCharacterSetsOfOldVcards) {
  EXPECT_EQ(charsetToUtf8("Caf\xe9", "ISO-8859-1"), "Caf\u00e9");
  EXPECT_EQ(charsetToUtf8("\x80 \x93q\x94", "windows-1252"), "\u20ac \u201cq\u201d");
  EXPECT_EQ(charsetToUtf8("\x9c", "IBM437"), "\u00a3");
  EXPECT_EQ(charsetToUtf8("\xc3\xa9", "utf-8"), "\u00e9");
  // Any other set through the C library's iconv, a byte that is none of its characters as U+FFFD.
  EXPECT_EQ(charsetToUtf8("Iksi\xf1ski", "ISO-8859-2"), "Iksi\u0144ski");
  EXPECT_EQ(charsetToUtf8("\xc1", "KOI8-R"), "\u0430");
  EXPECT_EQ(charsetToUtf8("a\x82\xa0"
                          "b\x81",
                          "SHIFT_JIS"),
            "a\u3042b\uFFFD");
  EXPECT_EQ(charsetToUtf8("x", "NO-SUCH-SET"), std::nullopt);
}

TEST(Vcard, EscapesAndUnescapesTheSpecialCharacters) {
  struct Case {
    const char* value;
    const char* escaped;
  };
  const Case cases[] = {
      {"a\\b", "a\\\\b"},
      {"a,b", "a\\,b"},
      {"a;b", "a\\;b"},
      {"a\nb", "a\\nb"},
      {"a\r\nb", "a\\nb"},
      {"C:\\new", "C:\\\\new"},
      {"plain: text", "plain: text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(vcardEscape(c.value), c.escaped);
    if (std::string(c.value).find('\r') == std::string::npos) {
      EXPECT_EQ(vcardUnescape(c.escaped), c.value);
    }
  }
  EXPECT_EQ(vcardUnescape("\\N\\:\\q"), "\n:\\q");  // an unknown escape stays as text
  EXPECT_EQ(vcardComponents("a\\;b;;c\\,d;e\\\\"), (Fields{"a;b", "", "c,d", "e\\"}));
  EXPECT_EQ(vcardComponents("trailing\\"), (Fields{"trailing\\"}));
}

// Every physical line holds at most 75 octets, and no fold falls inside a UTF-8 character.
TEST(Vcard, FoldsLongLinesBetweenCharacters) {
  std::string mixed = "NOTE:";
  for (int i = 0; i < 60; ++i) mixed += "\u00e9\u2591";  // two and three octets
  for (const std::string& text : {std::string(200, 'x'), "NOTE:x" + mixed, "NOTE:xy" + mixed}) {
    const std::string line = vcardLine(text);
    std::string unfolded;
    std::size_t start = 0;
    while (start < line.size()) {
      const std::size_t end = line.find("\r\n", start);
      ASSERT_NE(end, std::string::npos);
      std::string_view physical(line.data() + start, end - start);
      EXPECT_LE(physical.size(), 75u);
      if (start > 0) {
        ASSERT_EQ(physical[0], ' ');
        physical.remove_prefix(1);
        EXPECT_NE(static_cast<unsigned char>(physical[0]) & 0xC0, 0x80) << "a fold inside a character";
      }
      unfolded += physical;
      start = end + 2;
    }
    EXPECT_EQ(unfolded, text);
  }
}

TEST(Vcard, ReadsFoldedQuotedPrintableAndBareTypes) {
  const std::string text =
      "\r\nBEGIN:VCARD\r\n"
      "NOTE:caf\xc3\r\n \xa9 au lait\r\n"   // a fold inside é
      "item1.TEL;WORK;FAX:0113 1\r\n"       // group, bare 2.1 types
      "TEL;TYPE=\"work,voice\":0113 2\r\n"  // quoted list
      "TEL;type=WORK;type=pref:0113 3\r\n"  // repeated TYPE
      "ADR;WORK;ENCODING=QUOTED-PRINTABLE;CHARSET=Windows-1252:;;1 Rue =E9t=\r\n"
      "=E9=0D=0A2nd;Town\r\n"  // soft line break
      "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n /9j/4AAQ\r\n\r\n"
      "end:vcard\n"
      "BEGIN:VCARD\nFN:unfinished\n";
  const std::vector<Vcard> cards = parseVcards(text);
  ASSERT_EQ(cards.size(), 2u);
  const Vcard& card = cards[0];
  EXPECT_EQ(card.error, "");
  EXPECT_EQ(card.find("NOTE")->value, "caf\u00e9 au lait");
  const VcardProperty* fax = card.find("TEL");
  EXPECT_TRUE(fax->hasType("fax") && fax->hasType("WORK") && !fax->hasType("voice"));
  EXPECT_TRUE(card.properties[2].hasType("voice") && card.properties[2].hasType("work"));
  EXPECT_TRUE(card.properties[3].hasType("pref") && card.properties[3].hasType("work"));
  EXPECT_EQ(card.find("ADR")->value, ";;1 Rue \u00e9t\u00e9\r\n2nd;Town");
  EXPECT_EQ(card.find("PHOTO")->value, "");
  EXPECT_NE(cards[1].error, "");
}

// A quoted-printable soft line break is followed by the next line whatever it holds, a blank
// alone or a blank first, so the END:VCARD after it still ends the card, for the reader and for
// the file the sync rewrites.
TEST(Vcard, ASoftLineBreakTakesTheNextLineWhateverItHolds) {
  struct Case {
    const char* next;  // the line after the soft break
    const char* note;
  };
  const Case cases[] = {
      {" ", "ab "}, {" cd", "ab cd"}, {"\tcd", "ab\tcd"}, {"", "ab"}, {"=C3=A9", "ab\u00e9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    const std::string text =
        std::string("BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:ab=\r\n") + c.next +
        "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nFN:Next\r\nEND:VCARD\r\n";
    const std::vector<Vcard> cards = parseVcards(text);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].error, "");
    ASSERT_NE(cards[0].find("NOTE"), nullptr);
    EXPECT_EQ(cards[0].find("NOTE")->value, c.note);
    EXPECT_EQ(cards[1].find("FN")->value, "Next");
    CardRecord from = blankCard(), to = blankCard();
    to.setField(Field::company, "ACME" + std::string(26, '_'));
    const std::string rewritten = rewrittenVcard(text, from, to);
    const std::size_t org = rewritten.find("ORG:ACME\r\n");
    EXPECT_NE(org, std::string::npos);
    EXPECT_LT(org, rewritten.find("END:VCARD")) << rewritten;
  }
}

// Cards are never joined: one card's end run into the next one's start (files joined by cat) ends
// the one and begins the other; a start inside a card begins the next card and refuses the one
// left unended; only a 2.1 agent's card inside another is passed over.
TEST(Vcard, NeverJoinsTwoCards) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> cards;  // each card's FN, or its error
  };
  const Case cases[] = {
      {"joined by cat",
       "BEGIN:VCARD\r\nFN:A\r\nEND:VCARDBEGIN:VCARD\r\nFN:B\r\nEND:VCARDbegin:vcard\r\nFN:C\r\nEND:VCARD",
       {"A", "B", "C"}},
      {"the second file with a byte-order mark",
       "BEGIN:VCARD\nFN:A\nEND:VCARD\xEF\xBB\xBF BEGIN:VCARD\nFN:B\nEND:VCARD\n",
       {"A", "B"}},
      {"a card without its end",
       "BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nFN:B\nEND:VCARD\nBEGIN:VCARD\nFN:C\nEND:VCARD\n",
       {"the card has no END:VCARD before the next BEGIN:VCARD", "B", "C"}},
      {"an agent's card",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Boss\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Aide\r\nEND:VCARD\r\n"
       "NOTE:n\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Next\r\nEND:VCARD\r\n",
       {"Boss", "Next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    for (const Vcard& card : parseVcards(c.text))
      got.push_back(card.error.empty() ? card.find("FN")->value : card.error);
    EXPECT_EQ(got, c.cards);
  }
  EXPECT_EQ(parseVcards(std::string(cases[3].text)).front().find("NOTE")->value, "n");
}

}  // namespace
}  // namespace tf
