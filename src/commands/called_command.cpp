#include "commands/called_command.h"

#include <charconv>
#include <cstdint>
#include <ostream>
#include <vector>

#include "cards/card_date.h"
#include "cards/card_file.h"
#include "commands/card_matcher.h"
#include "commands/card_output.h"
#include "commands/due_command.h"
#include "commands/find_command.h"
#include "commands/named_card.h"
#include "commands/wait_option.h"
#include "interchange/card_texts.h"

namespace tf {

namespace {

constexpr const char* kCommandName = "called";
// A phone-back at most this many days ahead: five digits.
constexpr std::size_t kMostDayDigits = 5;

// What the options ask for: the day called, and the phone-back day (nothing: cleared) unless it
// is kept.
struct CallRecord {
  CalendarDate called;
  std::optional<CalendarDate> phoneBack;
  bool keepBack = false;
};

// The number of days DAYS names: one to five digits; nothing for any other text.
std::optional<int> dayCount(std::string_view text) {
  if (!allDigits(text) || text.size() > kMostDayDigits) return std::nullopt;
  int days = 0;
  std::from_chars(text.data(), text.data() + text.size(), days);
  return days;
}

// The day called: today, or --date when it is a day of the calendar.
std::optional<CalendarDate> dayCalled(const CalledOptions& options, const CalendarDate& today) {
  if (!options.date) return today;
  const std::optional<CalendarDate> day = parseDayMonthYear(*options.date);
  if (!day || !isCalendarDay(*day)) return std::nullopt;
  return day;
}

// A phone-back day the card's two-digit year cannot hold, as the option that gave it; "" when
// it can.
std::string phoneBackProblem(const CalledOptions& options, const CallRecord& record) {
  if (!record.phoneBack || !isAfterLastTwoDigitDay(*record.phoneBack)) return "";
  const std::string given = options.back ? "--back '" + *options.back : "--back-on '" + *options.backOn;
  return given + "' phones back on " + dayMonthFullYear(*record.phoneBack) + ", after " +
         dayMonthFullYear(kLastTwoDigitDay) + ", the last day a card's two-digit year can name";
}

// Reads the options into `record`; gives the problem of a usage error, or "".
std::string readCallRecord(const CalledOptions& options, const CalendarDate& today, CallRecord& record) {
  if ((options.back ? 1 : 0) + (options.backOn ? 1 : 0) + (options.keepBack ? 1 : 0) > 1)
    return "give only one of --back, --back-on and --keep-back";
  const std::optional<CalendarDate> called = dayCalled(options, today);
  if (!called) return "--date '" + *options.date + "' is not a day of the calendar (DD/MM/YY)";
  record.called = *called;
  record.keepBack = options.keepBack;
  if (options.back) {
    const std::optional<int> days = dayCount(*options.back);
    if (!days) return "--back '" + *options.back + "' is not a number of days (0 to 99999)";
    record.phoneBack = daysAfter(*called, *days);
  }
  if (options.backOn) {
    record.phoneBack = parseDayMonthYear(*options.backOn);
    if (!record.phoneBack) return "--back-on '" + *options.backOn + "' is not a possible day (DD/MM/YY)";
  }
  return phoneBackProblem(options, record);
}

// Whether today, the day called when no --date names one, is a day a card can hold; said on
// standard error when it is not. The clock is wrong, not the command line: no usage error.
bool todayCanBeHeld(const CalledOptions& options, CommandIo& io) {
  if (options.date || !isAfterLastTwoDigitDay(io.today)) return true;
  io.err << "telefiler " << kCommandName << ": today by the system clock, " << dayMonthFullYear(io.today)
         << ", is after " << dayMonthFullYear(kLastTwoDigitDay)
         << ", the last day a card's two-digit year can name; give the day called with --date DD/MM/YY\n";
  return false;
}

// The card's new dates, the other fields as they were.
void recordCall(CardRecord& card, const CallRecord& call) {
  setCardDate(card, Field::lastPhonedDay, call.called);
  if (call.keepBack) return;
  if (call.phoneBack) {
    setCardDate(card, Field::phoneBackDay, *call.phoneBack);
  } else {
    clearCardDate(card, Field::phoneBackDay);
  }
}

}  // namespace

int RunCalled(const CalledOptions& options, const Operands& operands, CommandIo& io) {
  const std::string& named = operands.front();
  if (named.empty()) return reportUsageError(io, kCommandName, "CARD is empty");
  const std::optional<std::chrono::milliseconds> lockWait = lockWaitOf(options.wait);
  if (!lockWait) return reportUsageError(io, kCommandName, badWaitProblem(*options.wait));
  if (!todayCanBeHeld(options, io)) return kExitFailed;
  CallRecord call;
  if (const std::string problem = readCallRecord(options, io.today, call); !problem.empty())
    return reportUsageError(io, kCommandName, problem);
  // The screen creates a missing tfc1; a card cannot be rung in a file that is not there.
  if (!openCardFileForReading(io)) return kExitFailed;
  CardStore store;
  store.directory = io.directory;
  store.systemCalls = io.systemCalls;
  store.lockWait = lockWait;
  OpenCardFile(store);
  const std::int32_t n =
      namedCard(store, named, "name the one rung by its number: telefiler called NUMBER", io);
  if (n == 0) return kExitFailed;
  ReadCard(store, n);
  recordCall(store.cardBuffer, call);
  WriteCard(store, n);
  printCardLine(io.out, dateText(store.cardBuffer, Field::phoneBackDay), store.cardBuffer);
  return kExitDone;
}

}  // namespace tf
