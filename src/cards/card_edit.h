// Changes a sync makes to the card file, on the card store's own safe paths: cards altered in
// place (many at once), a card added at the end, and several cards removed in one compaction.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "cards/card_file.h"

namespace tf {

// Writes each card `next` gives (its number and the card) in place, durable a run of many at a
// time; a write that fails puts its run back as it was.
void alterCards(CardStore& store,
                const std::function<std::optional<std::pair<std::int32_t, CardRecord>>()>& next);

// Adds `card` after the last card, numbered on from it; gives its number.
std::int32_t appendCard(CardStore& store, CardRecord card);

// Adds each card `next` gives (until it gives none) after the last card, numbered on from it,
// durable at once; gives how many. A write that fails adds none of them.
std::size_t appendCards(CardStore& store, const std::function<std::optional<CardRecord>()>& next);

// Removes the numbered cards (each from 1 to cardCount, none twice) in one compaction: the cards
// after each move up and every card kept is numbered by its new place, and tfc1 is a whole card
// file at every instant, never written before the new file takes its place.
void removeCards(CardStore& store, std::vector<std::int32_t> numbers);

}  // namespace tf
