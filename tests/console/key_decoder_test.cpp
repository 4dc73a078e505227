/*
 * Checks the decoder that turns a terminal's raw bytes into key codes, feeding it one byte at a
 * time. Tables of byte bursts and expected keys go through a helper that feeds each burst and then
 * signals a timeout, which stands for the pause that settles an unfinished sequence. Each table
 * row gets a new decoder; a later test joins the one-burst rows of four tables into a single
 * stream, so that state left by one sequence would disturb the next. The remaining tests look at
 * the outcome of each byte, at timeout and reset, and at the mark carried by keys from a bracketed
 * paste.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"

namespace tf {
namespace {

using keys::extended;
using Outcome = KeyDecoder::Outcome;

// Feeds the pieces one byte at a time, with a quiet spell (the Esc timeout) after each piece, and
// returns the keys in the order decoded.
std::vector<std::string> decode(KeyDecoder& decoder, const std::vector<std::string>& pieces) {
  std::vector<std::string> keys;
  for (const std::string& piece : pieces) {
    for (char c : piece) {
      // Where plain char is signed, a byte such as \xc3 is a negative number; the cast gives the
      // decoder 195, the value its UTF-8 rows depend on.
      KeyDecoder::Step step = decoder.feed(static_cast<std::uint8_t>(c));
      // needMore and notKey add nothing here, so a dropped sequence shows up only as a key absent
      // from the result.
      if (step.outcome == Outcome::key) keys.push_back(step.key);
    }
    // One timeout gives at most one key. For "\x1b\x1b" in one piece, feed returns the first Esc
    // when the second byte arrives, and this call returns the second Esc.
    if (std::optional<std::string> key = decoder.timeout()) keys.push_back(*key);
    EXPECT_FALSE(decoder.pending()) << "a timeout always ends the sequence under way";
  }
  return keys;
}

// One table row: what the terminal sends and the full list of keys it must give. An empty key list
// means that the bytes are consumed without any key.
struct Case {
  const char* name;
  // A boundary between pieces is a pause, so the split is part of the input: "\x1b[A" is Up, while
  // "\x1b" and then "[A" is Esc, "[" and "A". Inside a piece, a literal has to be broken after a
  // hex escape when the next character is a hex digit, because "\x1ba" would be read as one escape
  // and not as Esc followed by a.
  std::vector<std::string> pieces;
  std::vector<std::string> keys;
};

// Key sequences of real terminals, each sent as one burst.
const Case kTerminalCases[] = {
    // xterm, VTE, kitty, foot, libvterm: CSI and SS3 cursor keys, "~" editing keys
    {"xterm Up", {"\x1b[A"}, {keys::kUp}},
    {"xterm Down", {"\x1b[B"}, {keys::kDown}},
    {"xterm Right", {"\x1b[C"}, {keys::kRight}},
    {"xterm Left", {"\x1b[D"}, {keys::kLeft}},
    {"xterm Home", {"\x1b[H"}, {keys::kHome}},
    {"xterm End", {"\x1b[F"}, {keys::kEnd}},
    {"xterm Ins", {"\x1b[2~"}, {keys::kIns}},
    {"xterm Del", {"\x1b[3~"}, {keys::kDel}},
    {"xterm PgUp", {"\x1b[5~"}, {keys::kPageUp}},
    {"xterm PgDn", {"\x1b[6~"}, {keys::kPageDown}},
    {"xterm application Up", {"\x1bOA"}, {keys::kUp}},
    {"xterm application Left", {"\x1bOD"}, {keys::kLeft}},
    {"xterm application Home", {"\x1bOH"}, {keys::kHome}},
    {"xterm application End", {"\x1bOF"}, {keys::kEnd}},
    {"xterm F1", {"\x1bOP"}, {keys::function(1)}},
    {"xterm F4", {"\x1bOS"}, {keys::function(4)}},
    {"xterm F5", {"\x1b[15~"}, {keys::function(5)}},
    {"xterm F10", {"\x1b[21~"}, {keys::function(10)}},
    {"xterm F11", {"\x1b[23~"}, {extended(133)}},
    {"xterm F12", {"\x1b[24~"}, {extended(134)}},
    {"xterm Shift-Tab", {"\x1b[Z"}, {extended(15)}},
    // xterm modifiers: 2 Shift, 3 Alt, 5 Ctrl, 7 Ctrl-Alt, 9 Meta
    {"Shift-Up is Up", {"\x1b[1;2A"}, {keys::kUp}},
    {"Shift-Del is Del", {"\x1b[3;2~"}, {keys::kDel}},
    {"Ctrl-Left", {"\x1b[1;5D"}, {extended(115)}},
    {"Ctrl-Right", {"\x1b[1;5C"}, {extended(116)}},
    {"Ctrl-Up", {"\x1b[1;5A"}, {extended(141)}},
    {"Ctrl-Down", {"\x1b[1;5B"}, {extended(145)}},
    {"Ctrl-Home", {"\x1b[1;5H"}, {extended(119)}},
    {"Ctrl-End", {"\x1b[1;5F"}, {extended(117)}},
    {"Ctrl-PgUp", {"\x1b[5;5~"}, {extended(132)}},
    {"Ctrl-PgDn", {"\x1b[6;5~"}, {extended(118)}},
    {"Ctrl-Ins", {"\x1b[2;5~"}, {extended(146)}},
    {"Ctrl-Del", {"\x1b[3;5~"}, {extended(147)}},
    {"Alt-Up", {"\x1b[1;3A"}, {extended(152)}},
    {"Alt-Down", {"\x1b[1;3B"}, {extended(160)}},
    {"Alt-Left", {"\x1b[1;3D"}, {extended(155)}},
    {"Alt-Right", {"\x1b[1;3C"}, {extended(157)}},
    {"Alt-Home", {"\x1b[1;3H"}, {extended(151)}},
    {"Alt-End", {"\x1b[1;3F"}, {extended(159)}},
    {"Alt-PgUp", {"\x1b[5;3~"}, {extended(153)}},
    {"Alt-PgDn", {"\x1b[6;3~"}, {extended(161)}},
    {"Alt-Ins", {"\x1b[2;3~"}, {extended(162)}},
    {"Alt-Del", {"\x1b[3;3~"}, {extended(163)}},
    {"Meta counts as Alt", {"\x1b[1;9A"}, {extended(152)}},
    {"Ctrl wins over Alt", {"\x1b[1;7A"}, {extended(141)}},
    {"Shift-F1", {"\x1b[1;2P"}, {extended(84)}},
    {"Ctrl-F5", {"\x1b[15;5~"}, {extended(98)}},
    {"Alt-F10", {"\x1b[21;3~"}, {extended(113)}},
    {"Alt-F12", {"\x1b[24;3~"}, {extended(140)}},
    {"old xterm Ctrl-Up", {"\x1bO5A"}, {extended(141)}},
    {"SS3 with modifier", {"\x1bO1;5D"}, {extended(115)}},
    // the keypad in application mode: cursor keys and Del as with Num Lock off
    {"keypad Del", {"\x1bOn"}, {keys::kDel}},
    {"keypad Up", {"\x1bOx"}, {keys::kUp}},
    {"keypad Left", {"\x1bOt"}, {keys::kLeft}},
    {"keypad Right", {"\x1bOv"}, {keys::kRight}},
    {"keypad Ins", {"\x1bOp"}, {keys::kIns}},
    {"keypad Enter", {"\x1bOM"}, {keys::kEnter}},
    {"keypad plus", {"\x1bOk"}, {"+"}},
    {"keypad 5 is no key", {"\x1bOu"}, {}},
    // VT220, tmux and screen: Home and End as "~" keys
    {"VT220 Home", {"\x1b[1~"}, {keys::kHome}},
    {"VT220 End", {"\x1b[4~"}, {keys::kEnd}},
    {"VT220 F1", {"\x1b[11~"}, {keys::function(1)}},
    {"VT220 F6", {"\x1b[17~"}, {keys::function(6)}},
    {"tmux Ctrl-Left", {"\x1b[1;5D"}, {extended(115)}},
    // rxvt
    {"rxvt Home", {"\x1b[7~"}, {keys::kHome}},
    {"rxvt End", {"\x1b[8~"}, {keys::kEnd}},
    {"rxvt Ctrl-Up", {"\x1bOa"}, {extended(141)}},
    {"rxvt Ctrl-Left", {"\x1bOd"}, {extended(115)}},
    {"rxvt Shift-Up is Up", {"\x1b[a"}, {keys::kUp}},
    {"rxvt Shift-Left is Left", {"\x1b[d"}, {keys::kLeft}},
    {"rxvt Shift-Del is Del", {"\x1b[3$"}, {keys::kDel}},
    {"rxvt Ctrl-Del", {"\x1b[3^"}, {extended(147)}},
    {"rxvt Ctrl-PgUp", {"\x1b[5^"}, {extended(132)}},
    {"rxvt Ctrl-Shift-Ins", {"\x1b[2@"}, {extended(146)}},
    {"rxvt Ctrl-F1", {"\x1b[11^"}, {extended(94)}},
    {"rxvt Shift-F3", {"\x1b[25~"}, {extended(86)}},
    // the Linux console
    {"Linux F1", {"\x1b[[A"}, {keys::function(1)}},
    {"Linux F5", {"\x1b[[E"}, {keys::function(5)}},
    {"Linux unknown F key", {"\x1b[[Z"}, {}},
    {"Linux keypad 5", {"\x1b[G"}, {}},
};

// Single bytes: characters, control keys, and the two forms of Enter and Backspace.
const Case kByteCases[] = {
    {"letter", {"a"}, {"a"}},
    {"blank", {" "}, {" "}},
    {"tilde", {"~"}, {"~"}},
    {"Enter as 13", {"\r"}, {keys::kEnter}},
    {"Enter as 10", {"\n"}, {keys::kEnter}},
    {"Backspace as 127", {"\x7f"}, {keys::kBackspace}},
    {"Backspace as 8", {"\b"}, {keys::kBackspace}},
    {"Tab", {"\t"}, {keys::kTab}},
    {"Ctrl-C is a key", {"\x03"}, {"\x03"}},
    {"Ctrl-@ is extended, never a lone 0", {std::string(1, '\0')}, {extended(3)}},
    {"typed ahead in order", {"ab\r"}, {"a", "b", keys::kEnter}},
};

// Esc alone, Esc before other keys, and Alt with a key.
const Case kEscCases[] = {
    {"lone Esc after the timeout", {"\x1b"}, {keys::kEsc}},
    {"two Esc presses", {"\x1b", "\x1b"}, {keys::kEsc, keys::kEsc}},
    {"Esc Esc in one burst", {"\x1b\x1b"}, {keys::kEsc, keys::kEsc}},
    {"Esc then a sequence", {"\x1b\x1b[A"}, {keys::kEsc, keys::kUp}},
    {"Esc, pause, then [ and A", {"\x1b", "[A"}, {keys::kEsc, "[", "A"}},
    {"Alt-a",
     {"\x1b"
      "a"},
     {extended(30)}},
    {"Alt-A",
     {"\x1b"
      "A"},
     {extended(30)}},
    {"Alt-q", {"\x1bq"}, {extended(16)}},
    {"Alt-m", {"\x1bm"}, {extended(50)}},
    {"Alt-1",
     {"\x1b"
      "1"},
     {extended(120)}},
    {"Alt-0",
     {"\x1b"
      "0"},
     {extended(129)}},
    {"Alt-!", {"\x1b!"}, {extended(120)}},
    {"Alt-/", {"\x1b/"}, {extended(53)}},
    {"Alt-space", {"\x1b "}, {extended(0)}},
    {"Alt-Enter", {"\x1b\r"}, {extended(28)}},
    {"Alt-Backspace", {"\x1b\x7f"}, {extended(14)}},
    {"Alt with a character outside ASCII", {"\x1b\xc3\xa9"}, {extended(0)}},
    {"Alt-[ is ESC [ and a pause", {"\x1b["}, {extended(26)}},
    {"Alt-O is ESC O and a pause", {"\x1bO"}, {extended(24)}},
};

// UTF-8: one key per character; broken forms are dropped without swallowing what follows.
const Case kUtf8Cases[] = {
    {"e acute", {"\xc3\xa9"}, {"\x82"}},
    {"u diaeresis", {"\xc3\xbc"}, {"\x81"}},
    {"sharp s", {"\xc3\x9f"}, {"\xe1"}},
    {"Greek beta looks like sharp s", {"\xce\xb2"}, {"\xe1"}},
    {"pound sign", {"\xc2\xa3"}, {"\x9c"}},
    {"light shade", {"\xe2\x96\x91"}, {"\xb0"}},
    {"no-break space", {"\xc2\xa0"}, {"\xff"}},
    {"euro sign has no PC byte", {"\xe2\x82\xac"}, {"\xff"}},
    {"emoji has no PC byte", {"\xf0\x9f\x98\x80"}, {"\xff"}},
    {"lead byte then ASCII",
     {"\xc3"
      "a"},
     {"a"}},
    {"lead byte then Esc sequence", {"\xe2\x96\x1b[B"}, {keys::kDown}},
    {"lone continuation byte",
     {"\x80"
      "b"},
     {"b"}},
    {"overlong 2-byte form",
     {"\xc0\x80"
      "c"},
     {"c"}},
    {"overlong 3-byte form", {"\xe0\x80\x80"}, {}},
    {"surrogate", {"\xed\xa0\x80"}, {}},
    {"beyond U+10FFFF", {"\xf4\x90\x80\x80"}, {}},
    {"byte FF",
     {"\xff"
      "d"},
     {"d"}},
    {"unfinished character at the timeout", {"\xc3", "e"}, {"e"}},
};

// Sequences that are no keys: consumed to their final byte, nothing leaks as typed characters.
const Case kDroppedCases[] = {
    {"unknown final", {"\x1b[99Xq"}, {"q"}},
    {"unknown tilde number", {"\x1b[99~q"}, {"q"}},
    {"device attributes report", {"\x1b[?1;2cq"}, {"q"}},
    {"SGR mouse report", {"\x1b[<0;10;5Mq"}, {"q"}},
    {"kitty key report", {"\x1b[97;5uq"}, {"q"}},
    {"colon parameters", {"\x1b[3:2~q"}, {"q"}},
    {"focus in and out", {"\x1b[I\x1b[Oq"}, {"q"}},
    {"bracketed paste markers", {"\x1b[200~hi\x1b[201~"}, {"h", "i"}},
    {"very long sequence", {"\x1b[" + std::string(300, '1') + ";5Aq"}, {"q"}},
    {"many parameters", {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20Aq"}, {"q"}},
    {"Enter inside a sequence", {"\x1b[1\r"}, {keys::kEnter}},
    {"a new sequence inside one", {"\x1b[1;\x1b[B"}, {keys::kDown}},
    {"unknown SS3 final", {"\x1bOzq"}, {"q"}},
    {"sequence cut short by a pause", {"\x1b[1;", "x"}, {"x"}},
};

// Takes a pair of pointers, so that one function serves tables of different lengths.
void runCases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    // The trace also covers the pending check inside decode, so a failure there names its row too.
    SCOPED_TRACE(c->name);
    // A new decoder for each row keeps a failing row from upsetting the ones after it.
    KeyDecoder decoder;
    EXPECT_EQ(decode(decoder, c->pieces), c->keys);
  }
}

// Several encodings lead to one key: Home comes as ESC [ H, ESC O H, ESC [ 1 ~ and ESC [ 7 ~. An
// xterm modifier is 1 plus a sum of bits, Shift 1, Alt 2, Ctrl 4 and Meta 8; so 7 is 1 + 2 + 4,
// Alt with Ctrl, and must give 141, the same code as Ctrl alone. Shift is ignored on cursor keys
// but changes the code of F1 and Tab.
TEST(KeyDecoder, DecodesTheKeysOfRealTerminals) {
  runCases(std::begin(kTerminalCases), std::end(kTerminalCases));
}

// The Ctrl-@ row builds its input with std::string(1, '\0'), because a string made from the
// literal "\0" is empty and would feed no byte at all.
TEST(KeyDecoder, DecodesSingleBytes) { runCases(std::begin(kByteCases), std::end(kByteCases)); }

// After Esc, the next byte or the pause decides. "\x1b[" followed by a pause is Alt-[, code 26,
// although the same two bytes begin every cursor key of the ESC [ form. Letter case makes no
// difference to the code: Alt-a and Alt-A are both 30.
TEST(KeyDecoder, TellsEscFromAltAndFromSequences) { runCases(std::begin(kEscCases), std::end(kEscCases)); }

// A well-formed character without a PC byte, such as the euro sign, still gives a key, "\xff", the
// same one as the no-break space. A malformed one gives none, and the byte that breaks it off is
// decoded afresh: in "\xe2\x96\x1b[B" the Esc starts a new sequence, which gives Down.
TEST(KeyDecoder, DecodesUtf8) { runCases(std::begin(kUtf8Cases), std::end(kUtf8Cases)); }

// The "q" after many of the sequences shows where the decoder stopped: giving up early on
// "\x1b[99Xq" would let "9" or "X" through, and reading too far would lose the "q". The row with
// twenty parameters starts with 1;2 and ends in A, so a decoder that ignored the surplus would
// report Shift-Up.
TEST(KeyDecoder, DropsWhatIsNoKey) { runCases(std::begin(kDroppedCases), std::end(kDroppedCases)); }

// Keys typed ahead arrive back to back with no pause between them: every one-burst case above,
// sent as one stream, gives the same keys in the same order, so no sequence leaves state behind.
TEST(KeyDecoder, BackToBackSequencesDoNotDisturbEachOther) {
  std::string stream;
  std::vector<std::string> expected;
  // Taking the table by reference to its array type keeps its length, which the range-for needs.
  auto add = [&](const auto& table) {
    for (const Case& c : table) {
      // A row of several pieces depends on the pause between them, and a joined stream has none.
      if (c.pieces.size() != 1) continue;
      // Appending a std::string keeps the zero byte of the Ctrl-@ row; appending through a C
      // string would stop at it.
      stream += c.pieces[0];
      expected.insert(expected.end(), c.keys.begin(), c.keys.end());
    }
  };
  // kEscCases stays out because rows such as "\x1b[" get their meaning from the pause after them;
  // in the stream, the next row's bytes would be taken as part of the sequence.
  add(kTerminalCases);
  add(kByteCases);
  // The paste row in this table carries its own end marker. A paste left open would make the
  // decoder drop the escape sequences of the rows that follow.
  add(kDroppedCases);
  add(kUtf8Cases);
  KeyDecoder decoder;
  // The whole stream is one piece, so the only timeout comes after its last byte.
  EXPECT_EQ(decode(decoder, {stream}), expected);
}

// The answer for each byte: the device waits on "need more" and acts on "key".
TEST(KeyDecoder, AnswersNeedMoreUntilTheSequenceIsDecided) {
  struct StepCase {
    const char* name;
    std::string bytes;
    // One outcome for each byte of the row, in order; a wrong count fails the comparison as well.
    std::vector<Outcome> outcomes;
    // Can't be derived from the last outcome: after "\x1b\x1b" that outcome is key, for the first
    // Esc, yet the second Esc is still waiting.
    bool pendingAfter;
  };
  const StepCase cases[] = {
      {"arrow", "\x1b[A", {Outcome::needMore, Outcome::needMore, Outcome::key}, false},
      {"arrow with modifier",
       "\x1b[1;5A",
       {Outcome::needMore, Outcome::needMore, Outcome::needMore, Outcome::needMore, Outcome::needMore,
        Outcome::key},
       false},
      {"unknown sequence",
       "\x1b[9X",
       {Outcome::needMore, Outcome::needMore, Outcome::needMore, Outcome::notKey},
       false},
      {"UTF-8", "\xe2\x96\x91", {Outcome::needMore, Outcome::needMore, Outcome::key}, false},
      {"stray continuation byte", "\x80", {Outcome::notKey}, false},
      {"second Esc decides the first and waits itself", "\x1b\x1b", {Outcome::needMore, Outcome::key}, true},
      {"lone Esc waits for the timeout", "\x1b", {Outcome::needMore}, true},
      {"an Esc dropped from a paste by a second Esc, which waits itself",
       "\x1b[200~\x1b\x1b",
       {Outcome::needMore, Outcome::needMore, Outcome::needMore, Outcome::needMore, Outcome::needMore,
        Outcome::notKey, Outcome::needMore, Outcome::needMore},
       true},
  };
  // In the paste row, the five needMore and one notKey belong to the six bytes of ESC [ 2 0 0 ~.
  // The second Esc after it answers needMore, where outside a paste it would answer key.
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    std::vector<Outcome> outcomes;
    // No timeout is sent here, so an undecided Esc is still there for the pending check.
    for (char byte : c.bytes) outcomes.push_back(decoder.feed(static_cast<std::uint8_t>(byte)).outcome);
    EXPECT_EQ(outcomes, c.outcomes);
    EXPECT_EQ(decoder.pending(), c.pendingAfter);
  }
}

TEST(KeyDecoder, TimeoutWithNothingPendingGivesNoKey) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.timeout(), std::nullopt);
  // feed has already handed out "x" as its result, so a timeout afterwards must not give it a
  // second time.
  decoder.feed('x');
  EXPECT_EQ(decoder.timeout(), std::nullopt);
}

TEST(KeyDecoder, ResetForgetsAnUnfinishedSequence) {
  KeyDecoder decoder;
  decoder.feed(0x1b);
  decoder.feed('[');
  decoder.reset();
  EXPECT_FALSE(decoder.pending());
  // Had the Esc and "[" survived the reset, this byte would complete ESC [ A and give Up; a plain
  // "A" shows that they are gone.
  EXPECT_EQ(decoder.feed('A'), (KeyDecoder::Step{Outcome::key, "A"}));
}

// A key as the device queues it: its code and whether it came inside a paste.
struct Decoded {
  std::string key;
  bool pasted;
  // Compares the key and the mark together, so a correct key with the wrong paste mark fails the
  // test.
  bool operator==(const Decoded&) const = default;
};

// Feeds the bytes one at a time and gives every key with its paste mark.
std::vector<Decoded> decodeMarked(KeyDecoder& decoder, std::string_view bytes) {
  // Unlike decode, this sends no timeout: an Esc at the end of the bytes stays pending and is
  // missing from the result, and the caller can go on from that state.
  std::vector<Decoded> keys;
  for (char c : bytes) {
    KeyDecoder::Step step = decoder.feed(static_cast<std::uint8_t>(c));
    if (step.outcome == Outcome::key) keys.push_back({step.key, step.pasted});
  }
  return keys;
}

TEST(KeyDecoder, MarksTheKeysOfABracketedPaste) {
  struct PasteCase {
    const char* name;
    std::string bytes;
    std::vector<Decoded> keys;
  };
  // In the row with escape sequences, the "x" goes too, since Esc and x together are Alt-x. The
  // lone Esc just before the end marker must not hide the marker: the Up after it counts as a key
  // again, without the paste mark.
  const PasteCase cases[] = {
      {"text and line ends between the markers",
       "x\x1b[200~a\rb\nc\x1b[201~y",
       {{"x", false}, {"a", true}, {"\r", true}, {"b", true}, {"\r", true}, {"c", true}, {"y", false}}},
      {"Backspace, Tab and a character outside ASCII are text",
       "\x1b[200~\x7f\t\xc3\xa9\x1b[201~",
       {{"\b", true}, {"\t", true}, {"\x82", true}}},
      {"Esc and escape sequences inside a paste are dropped",
       "\x1b[200~a\x1b[A\x1b[3~\x1bx\x1b\x1b[201~\x1b[A",
       {{"a", true}, {keys::kUp, false}}},
      {"an end marker alone is no key", "\x1b[201~z", {{"z", false}}},
      {"two pastes in a row", "\x1b[200~a\x1b[201~\x1b[200~b\x1b[201~", {{"a", true}, {"b", true}}},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    EXPECT_EQ(decodeMarked(decoder, c.bytes), c.keys);
    // Each row closes its paste or never opens one, so the decoder must be outside a paste at the
    // end, also after an end marker that had no start.
    EXPECT_FALSE(decoder.inPaste());
  }
}

TEST(KeyDecoder, APasteLastsUntilItsEndMarkerOrEndPaste) {
  KeyDecoder decoder;
  EXPECT_EQ(decodeMarked(decoder, "\x1b[200~ab"), (std::vector<Decoded>{{"a", true}, {"b", true}}));
  EXPECT_TRUE(decoder.inPaste());
  // A quiet spell decides a lone Esc, but a paste cannot press Esc.
  decodeMarked(decoder, "\x1b");
  // Outside a paste, the same Esc and timeout give keys::kEsc.
  EXPECT_EQ(decoder.timeout(), std::nullopt);
  decoder.reset();
  EXPECT_TRUE(decoder.inPaste()) << "reset forgets a sequence, not the paste";
  decoder.endPaste();
  // Two effects show that the paste is over: "c" has no mark, and ESC [ A is Up again and not
  // dropped.
  EXPECT_EQ(decodeMarked(decoder, "c\x1b[A"), (std::vector<Decoded>{{"c", false}, {keys::kUp, false}}));
}

}  // namespace
}  // namespace tf
