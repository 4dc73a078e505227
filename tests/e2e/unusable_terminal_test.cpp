// Terminals and locales that cannot show the screen: no TERM, or a dumb one, refuses to start; a
// locale whose character set is not UTF-8 gets plain ASCII in place of the PC's glyphs.

#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

TEST(UnusableTerminal, NoTermOrADumbOneGetsOneLineAndStatusTwo) {
  struct {
    const char* name;
    std::vector<std::string> environment;
  } cases[] = {
      {"TERM unset", {"TERM"}},
      {"TERM empty", {"TERM="}},
      {"TERM=dumb", {"TERM=dumb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session({.environment = c.environment, .cardFile = ""});
    EXPECT_EQ(session.waitForExit(), 2);
    const std::string& output = session.output();  // standard error is the terminal too
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "an escape sequence was sent";
    EXPECT_NE(output.find("TERM"), std::string::npos) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_EQ(session.termiosChanges(), "");
    EXPECT_EQ(session.readCardFile(), "");
  }
}

// The company of a card holding bytes outside 32 to 126, shown by Find: é (130), a box line (196),
// a smiley (1), the byte 0 and the no-break space (255).
TEST(UnusableTerminal, CharactersOutsideAsciiAreDrawnAsUtf8OnlyInAUtf8Locale) {
  const std::string company = std::string("A\x82") + "\xC4\x01" + std::string(1, '\0') + "\xFF" + "Z";
  struct {
    const char* name;
    std::vector<std::string> environment;
    bool utf8;
    std::string shown;
  } cases[] = {
      {"LC_ALL=C.UTF-8", {"LC_ALL=C.UTF-8"}, true, "A\u00e9\u2500\u263a \u00a0Z"},
      {"LC_ALL=C", {"LC_ALL=C"}, false, "Ae-o  Z"},
      {"LANG=C", {"LC_ALL", "LC_CTYPE", "LANG=C"}, false, "Ae-o  Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session({.environment = c.environment, .cardFile = EncodeCardFile({{.company = company}})});
    ASSERT_FALSE(WaitForMainMenu(session).empty()) << session.screenDump();
    session.send("f\r");
    ASSERT_TRUE(session.waitForText(24, 8, "Enter First Letter Of Company : ")) << session.screenDump();
    session.send("a\r");
    ASSERT_TRUE(session.waitForText(24, 1, "Enter = Next Record")) << session.screenDump();
    EXPECT_EQ(session.text(10, 15, 7), c.shown);
    if (!c.utf8) {
      const bool allAscii = std::all_of(session.output().begin(), session.output().end(),
                                        [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
      EXPECT_TRUE(allAscii) << "a byte above 127 was sent";
    }
  }
}

}  // namespace
}  // namespace tf::e2e
