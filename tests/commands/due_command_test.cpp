// The due command's day when no --date is given: the one the program passes in, not the clock's.
#include "commands/due_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/card_files.h"
#include "support/temp_dir.h"

namespace tf {
namespace {

using testing::TempDir;
using testing::TypedCard;

// The day must be written DD/MM/YY, since it is cut at fixed places: "15/06/92" gives "15", "06"
// and "92". A string shorter than six characters makes substr throw.
CardRecord dueOn(std::int32_t number, const std::string& company, const std::string& day) {
  return TypedCard(number, {{Field::company, company},
                            {Field::phoneBackDay, day.substr(0, 2)},
                            {Field::phoneBackMonth, day.substr(3, 2)},
                            {Field::phoneBackYear, day.substr(6, 2)}});
}

TEST(DueCommand, WithoutADateTheDayIsTheOneGivenToTheCommand) {
  TempDir dir;
  testing::WriteCards(dir / "tfc1", {dueOn(1, "TODAY", "15/06/92"), dueOn(2, "TOMORROW", "16/06/92"),
                                     dueOn(3, "NEW YEAR", "01/01/05")});
  // A card is listed when its day is on or before today, with years compared as two digits. On
  // 14/06/92 the year "05" counts as earlier than "92", so NEW YEAR is already due. Lines follow
  // the order of the cards in the file, not their dates: 15/06/92 comes before 01/01/05.
  const struct {
    CalendarDate today;
    std::string expected;
  } cases[] = {
      {{14, 6, 1992}, "01/01/05\tNEW YEAR\t\t\n"},
      {{15, 6, 1992}, "15/06/92\tTODAY\t\t\n01/01/05\tNEW YEAR\t\t\n"},
      {{16, 6, 1992}, "15/06/92\tTODAY\t\t\n16/06/92\tTOMORROW\t\t\n01/01/05\tNEW YEAR\t\t\n"},
      // Only the year's last two digits count: 2004 is "04", before "05" and "92".
      {{31, 12, 2004}, ""},
      {{1, 1, 2005}, "01/01/05\tNEW YEAR\t\t\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(dayMonthYear(c.today));
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    // The last member carries the day; DueOptions{} names none, so the result can depend only on
    // this value.
    CommandIo io{in, out, err, dir.path(), c.today};
    EXPECT_EQ(RunDue(DueOptions{}, Operands{}, io), 0) << err.str();
    EXPECT_EQ(out.str(), c.expected);
    EXPECT_EQ(err.str(), "");
  }
}

}  // namespace
}  // namespace tf
