#include "commands/named_card.h"

#include <charconv>
#include <ostream>
#include <vector>

#include "commands/card_matcher.h"
#include "commands/card_output.h"
#include "commands/home_region.h"

namespace tf {

namespace {

// The cards of the file that are whole records: a part of a record at the end is no card.
std::int32_t wholeCards(CardStore& store) {
  return static_cast<std::int32_t>(store.cardFile.length() / static_cast<off_t>(kRecordSize));
}

// The card a number names, 0 (said on standard error) when the file has no card of that number.
std::int32_t numberedCard(CardStore& store, std::string_view number, CommandIo& io) {
  const std::int32_t cards = wholeCards(store);
  std::int64_t n = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
  if (error == std::errc() && n >= 1 && n <= cards) return static_cast<std::int32_t>(n);
  io.err << "telefiler: no card " << number << " in " << kCardFileName << ", which holds " << cards
         << (cards == 1 ? " card" : " cards") << '\n';
  return 0;
}

// The one card that holds the text, as find matches it; 0 when none does or several do, said on
// standard error with the line of each card that holds it.
std::int32_t matchedCard(CardStore& store, const std::string& text, std::string_view hint, CommandIo& io) {
  const CardMatcher matcher(text, homeRegionOf(std::nullopt).code);
  std::vector<std::pair<std::int32_t, CardRecord>> found;
  CardRecord card;
  for (std::int32_t n = 1, cards = wholeCards(store); n <= cards; ++n) {
    decodeCardInto(store.cardFile.recordBytes(n), card);
    if (matcher.matches(card)) found.emplace_back(n, card);
  }
  if (found.size() == 1) return found.front().first;
  if (found.empty()) {
    io.err << "telefiler: no card holds '" << text << "'\n";
    return 0;
  }
  io.err << "telefiler: " << found.size() << " cards hold '" << text << "'; " << hint << '\n';
  for (const auto& [number, held] : found) printCardLine(io.err, std::to_string(number), held);
  return 0;
}

}  // namespace

bool allDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::int32_t namedCard(CardStore& store, const std::string& named, std::string_view hint, CommandIo& io) {
  return allDigits(named) ? numberedCard(store, named, io) : matchedCard(store, named, hint, io);
}

}  // namespace tf
