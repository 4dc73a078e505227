/*
 * Searches the card file for one text and prints the matching cards as it meets them. The matcher
 * is built once, from the joined words and the home region, and run over each block of raw
 * records; a record is decoded only after it has matched.
 */
#include "commands/find_command.h"

#include <ostream>

#include "commands/card_matcher.h"
#include "commands/card_output.h"
#include "commands/home_region.h"

namespace tf {

namespace {

// The words joined by one blank: `find J SMITH` looks for "J SMITH".
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : " ") + words[i];
  return text;
}

}  // namespace

int RunFind(const FindOptions& options, const Operands& operands, CommandIo& io) {
  const std::string text = joined(operands);
  if (text.empty()) return reportUsageError(io, "find", "the text to find is empty");
  const HomeRegion home = homeRegionOf(options.region);
  if (!home.problem.empty()) return reportUsageError(io, "find", home.problem);
  const CardMatcher matcher(text, home.code);
  std::optional<CardReader> reader = openCardFileForReading(io);
  // A file that cannot be read ends with the same status as a search without a match.
  if (!reader) return kExitFailed;
  bool found = false;
  CardRecord card;
  for (CardReader::Records records = reader->nextRecords(); !records.bytes.empty();
       records = reader->nextRecords()) {
    for (const std::size_t place : matcher.matchingCards(records.bytes)) {
      // `place` counts records within the block: place 4 in a block whose first card is 101 is
      // card 105.
      decodeCardInto(records.bytes.data() + place * kRecordSize, card);
      const std::int32_t number = records.first + static_cast<std::int32_t>(place);
      if (options.full) {
        if (found) io.out << '\n';
        printFullCard(io.out, number, card);
      } else {
        printCardLine(io.out, std::to_string(number), card);
      }
      found = true;
    }
  }
  return found ? kExitDone : kExitFailed;
}

}  // namespace tf
