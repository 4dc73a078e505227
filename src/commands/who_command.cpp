/*
 * Looks a telephone number up among the cards. The words are joined and parsed into a number
 * before the card file is opened, so a usage error is reported without reading it. The cards then
 * come in runs of raw records, and a record is decoded only once the matcher has accepted it.
 */
#include "commands/who_command.h"

#include <ostream>

#include "commands/card_matcher.h"
#include "commands/card_output.h"
#include "commands/home_region.h"
#include "interchange/card_texts.h"

namespace tf {

namespace {

constexpr const char* kCommandName = "who";

// The words joined by one blank: `who +44 113 496 0000` looks for "+44 113 496 0000".
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : " ") + words[i];
  return text;
}

// "COMPANY, CONTACT", or the one of them that is not empty.
std::string callerName(const CardRecord& card) {
  const std::string company = fieldText(card, Field::company);
  const std::string contact = fieldText(card, Field::contact);
  // With at most one of them filled, joining gives that one, or an empty text when both are empty.
  if (company.empty() || contact.empty()) return company + contact;
  return company + ", " + contact;
}

}  // namespace

int RunWho(const WhoOptions& options, const Operands& operands, CommandIo& io) {
  const std::string text = joined(operands);
  const HomeRegion home = homeRegionOf(options.region);
  if (!home.problem.empty()) return reportUsageError(io, kCommandName, home.problem);
  const std::optional<DialledNumber> number = dialledNumber(text, home.code);
  if (!number) return reportUsageError(io, kCommandName, "'" + text + "' is not a telephone number");
  const NumberMatcher matcher(*number, home.code);
  std::optional<CardReader> reader = openCardFileForReading(io);
  if (!reader) return kExitFailed;
  bool found = false;
  CardRecord card;
  // An empty run marks the end of the cards.
  for (CardReader::Records records = reader->nextRecords(); !records.bytes.empty();
       records = reader->nextRecords()) {
    // The division rounds down, so trailing bytes short of a whole record are not read as a card.
    for (std::size_t place = 0; place < records.bytes.size() / kRecordSize; ++place) {
      const std::uint8_t* record = records.bytes.data() + place * kRecordSize;
      if (!matcher.matches(record)) continue;
      decodeCardInto(record, card);
      found = true;
      if (options.name) {
        io.out << callerName(card) << '\n';
        return kExitDone;
      }
      // `place` counts from 0 within the run, so a run starting at card 65 prints its third record
      // as 67.
      printCardLine(io.out, std::to_string(records.first + static_cast<std::int32_t>(place)), card);
    }
  }
  return found ? kExitDone : kExitFailed;
}

}  // namespace tf
