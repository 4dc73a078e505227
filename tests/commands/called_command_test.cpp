// The called command's day when no --date is given: the one the program passes in, which a card's
// two-digit year may no longer be able to hold.
#include "commands/called_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "support/card_files.h"
#include "support/temp_dir.h"

namespace tf {
namespace {

using testing::TempDir;
using testing::TypedCard;

TEST(CalledCommand, ASystemDatePastTheLastDayATwoDigitYearNamesIsAFailureNotAUsageError) {
  const std::string refused =
      "telefiler called: today by the system clock, 01/01/2069, is after 31/12/2068, the last day a "
      "card's two-digit year can name; give the day called with --date DD/MM/YY\n";
  const struct {
    CalendarDate today;
    std::optional<std::string> back;
    std::optional<std::string> date;
    int exitStatus;
    std::string out;
    std::string err;
  } cases[] = {
      {{1, 1, 2069}, {}, {}, 1, "", refused},
      // The same line with a phone-back: the day called is what is wrong.
      {{1, 1, 2069}, "3", {}, 1, "", refused},
      {{31, 12, 2068}, "0", {}, 0, "31/12/68\tRUNG\t\t\n", ""},
      {{1, 1, 2069}, "1", "15/06/92", 0, "16/06/92\tRUNG\t\t\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(dayMonthFullYear(c.today) + " --back " + c.back.value_or("-"));
    CalledOptions options;
    options.back = c.back;
    options.date = c.date;
    TempDir dir;
    testing::WriteCards(dir / "tfc1", {TypedCard(1, {{Field::company, "RUNG"}})});
    const std::vector<std::uint8_t> before = testing::ReadBytes(dir / "tfc1");
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    CommandIo io{in, out, err, dir.path(), c.today};
    EXPECT_EQ(RunCalled(options, Operands{"1"}, io), c.exitStatus) << err.str();
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(testing::ReadBytes(dir / "tfc1") == before, c.exitStatus != 0);
  }
}

}  // namespace
}  // namespace tf
