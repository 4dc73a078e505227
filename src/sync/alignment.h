// Which card is which from one sync to the next. The card file keeps no identity, but it changes
// only in known ways: an alteration writes a card in place, a new card goes at the end, and a
// deletion removes one card and moves the rest up. The cards of today are aligned with the list of
// the last sync in that light.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "cards/card_record.h"

namespace tf {

using CardText = std::array<char, kTextSize>;

// Marks a card that was not there at the last sync.
inline constexpr std::ptrdiff_t kNewCard = -1;

// For each card of `now`, the place in `last` of the card it was at the last sync, or kNewCard.
// Cards equal to their last-synced text are matched first, as many as keep their order, then those
// found unchanged elsewhere (moved); between two such matches altered cards pair with the old ones
// in order, and where deletions fall there too, by the most fields equal. A pair is one contact
// when its company or its contact (not empty) is unchanged, or else when it shares at least half
// of the fields that hold something in either. Of identical cards, the last is taken as the one
// deleted.
// Each card is given by the hash of its text (equal texts, equal hashes); its text is fetched only
// where altered cards are to be paired, one card at a time, so that lists of any length cost a few
// bytes a card.
using TextOf = std::function<CardText(std::size_t)>;
std::vector<std::ptrdiff_t> alignCards(std::span<const std::uint64_t> last,
                                       std::span<const std::uint64_t> now, const TextOf& lastText,
                                       const TextOf& nowText);

// The same for texts held in memory.
std::vector<std::ptrdiff_t> alignCards(std::span<const CardText> last, std::span<const CardText> now);

}  // namespace tf
