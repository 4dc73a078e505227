// Keys as real terminals send them, in a card field: arrows and Del in their CSI and SS3 forms,
// both Backspace codes, Up to go back a field; and the bytes sent back per typed character.

#include <gtest/gtest.h>

#include <cstdio>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

constexpr int kCompanyRow = 10;
constexpr int kCompanyColumn = 15;
constexpr int kCompanyWidth = 30;

// The company field's contents: `text` followed by "_" to its width.
std::string company(std::string_view text) {
  std::string field(text);
  field.resize(kCompanyWidth, '_');
  return field;
}

// Bytes made readable for failure messages.
std::string visible(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// A session that has chosen "Add New Records" and stands in the empty company field.
class CompanyField : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(WaitForMainMenu(session).empty()) << session.screenDump();
    session.send("a\r");
    ASSERT_TRUE(session.waitForText(8, 33, "Add New Records")) << session.screenDump();
    ASSERT_TRUE(session.waitForCursor(kCompanyRow, kCompanyColumn)) << session.screenDump();
    session.settle();
  }

  PtySession session;
};

TEST_F(CompanyField, EditingKeysInEveryFormTheTerminalsSend) {
  struct {
    const char* key;
    std::string field;  // the company field afterwards
    int row;            // the cursor afterwards
    int column;
  } steps[] = {
      {"ABC", company("ABC"), 10, 18},      // three letters into the blank field
      {"\x1b[D", company("ABC"), 10, 17},   // Left, CSI
      {"\x1bOD", company("ABC"), 10, 16},   // Left, SS3
      {"X", company("AXBC"), 10, 17},       // typing inserts
      {"\x7f", company("ABC"), 10, 16},     // Backspace as DEL
      {"\x1b[3~", company("AC"), 10, 16},   // Del
      {"\x1b[C", company("AC"), 10, 17},    // Right, CSI
      {"\x1bOC", company("AC"), 10, 18},    // Right, SS3
      {"Z", company("AC_Z"), 10, 19},       // the Rights moved past a "_" of the field
      {"\r", company("AC_Z"), 12, 15},      // Enter: on to the first address line
      {"\x1b[A", company("AC_Z"), 10, 15},  // Up, CSI: back to the company
      {"\r", company("AC_Z"), 12, 15},      // forward again
      {"\x1bOA", company("AC_Z"), 10, 15},  // Up, SS3
      {"\x1b[C", company("AC_Z"), 10, 16},  // off the field's first cell
      {"\x1b[A", company("AC_Z"), 10, 15},  // Up in the company starts it again
      {"\x1b[C", company("AC_Z"), 10, 16},  // after the A
      {"\x08", company("C_Z"), 10, 15},     // Backspace as BS
  };
  for (const auto& step : steps) {
    SCOPED_TRACE("after " + visible(step.key));
    session.send(step.key);
    EXPECT_TRUE(session.waitFor([&] {
      return session.text(kCompanyRow, kCompanyColumn, kCompanyWidth) == step.field &&
             session.cursorRow() == step.row && session.cursorColumn() == step.column;
    })) << "company field: "
        << session.text(kCompanyRow, kCompanyColumn, kCompanyWidth) << "\ncursor at " << session.cursorRow()
        << ", " << session.cursorColumn();
    for (int column = kCompanyColumn; column < kCompanyColumn + kCompanyWidth; ++column) {
      ASSERT_EQ(session.cell(kCompanyRow, column).background, 0) << "column " << column;
    }
  }
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.bells(), 0);
}

// What the terminal receives for a character typed at the end of a field's text stays small:
// the changed cell and the cursor, never a redraw of the field or the screen.
TEST_F(CompanyField, TypedCharacterCostsFewBytes) {
  constexpr std::size_t kMostBytes = 32;
  struct {
    const char* key;
    std::string field;
    int column;
  } cases[] = {{"Q", company("Q"), 16}, {"R", company("QR"), 17}, {"S", company("QRS"), 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::size_t before = session.output().size();
    session.send(c.key);
    ASSERT_TRUE(session.waitFor([&] {
      return session.text(kCompanyRow, kCompanyColumn, kCompanyWidth) == c.field &&
             session.cursorColumn() == c.column;
    })) << session.screenDump();
    session.settle();
    const std::string sent = session.output().substr(before);
    EXPECT_LE(sent.size(), kMostBytes) << visible(sent);
    RecordProperty(std::string("bytes_for_") + c.key, static_cast<int>(sent.size()));
  }
}

}  // namespace
}  // namespace tf::e2e
