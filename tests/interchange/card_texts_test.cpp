// The texts of a card as the commands print them and as an export writes them.

#include "interchange/card_texts.h"

#include <gtest/gtest.h>

#include "support/scenario.h"

namespace tf {
namespace {

TEST(FieldText, DropsOnlyTheFillAfterTheText) {
  struct {
    const char* name;
    std::string stored;  // cut or filled with "_" to the company's 30 characters
    std::string printed;
  } cases[] = {
      {"typed text", "ACME", "ACME"},
      {"untouched", "", ""},
      {"a \"_\" inside the text stays", "A_B", "A_B"},
      {"leading blanks stay", "  ACME", "  ACME"},
      {"the fill moved left by the letter scan, blanks after it", "ACME" + std::string(22, '_') + "    ",
       "ACME"},
      {"blanks only", std::string(30, ' '), ""},
      {"a tab from a foreign file prints as its glyph", "A\tB",
       "A\xE2\x97\x8B"
       "B"},
      {"a byte above 126 as its glyph",
       "STRA\xE1"
       "E",
       "STRA\xC3\x9F"
       "E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CardRecord card = testing::TypedCard(1, {{Field::company, c.stored}});
    EXPECT_EQ(fieldText(card, Field::company), c.printed);
  }
}

TEST(ExportedText, DropsTheUnderscoreFillWhateverItsLength) {
  // The fill is dropped eight bytes at a time and then byte by byte: fill of each length around a
  // multiple of eight, after a text of typed underscores ended by a letter.
  for (const std::size_t text : {0, 1, 7, 8, 9, 14, 15, 16, 21, 22, 23, 29, 30}) {
    SCOPED_TRACE(text);
    const std::string typed = text == 0 ? "" : std::string(text - 1, '_') + "a";
    const CardRecord card = testing::TypedCard(1, {{Field::company, typed + std::string(30 - text, '_')}});
    EXPECT_EQ(exportedText(card, Field::company), typed);
  }
}

TEST(DateText, ShowsTheDateAsTheCardDoes) {
  const CardRecord card = testing::TypedCard(
      1, {{Field::phoneBackDay, "10"}, {Field::phoneBackMonth, "__"}, {Field::phoneBackYear, "5_"}});
  EXPECT_EQ(dateText(card, Field::phoneBackDay), "10/__/5_");
  EXPECT_EQ(dateText(card, Field::lastPhonedDay), "__/__/__");
}

}  // namespace
}  // namespace tf
