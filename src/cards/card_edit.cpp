/*
 * Hands card changes to the card store's writers; only the single append manages cardCount itself.
 */
#include "cards/card_edit.h"

#include <sys/stat.h>

#include <algorithm>

namespace tf {

std::int32_t appendCard(CardStore& store, CardRecord card) {
  const std::int32_t n = newCardNumber(store);
  card.sequence = n;
  store.cardBuffer = card;
  // With 5 cards, n and the count become 6, so WriteCard requires just 5 records in tfc1.
  store.cardCount = n;
  try {
    WriteCard(store, n);
  } catch (...) {
    // WriteCard restores the file, not the count; cardBuffer keeps the failed card.
    store.cardCount = n - 1;
    throw;
  }
  return n;
}

void alterCards(CardStore& store,
                const std::function<std::optional<std::pair<std::int32_t, CardRecord>>()>& next) {
  WriteCardsInPlace(store, next);
}

std::size_t appendCards(CardStore& store, const std::function<std::optional<CardRecord>()>& next) {
  return WriteNewCards(store, next);
}

void removeCards(CardStore& store, std::vector<std::int32_t> numbers) {
  // Without this, an empty list would still rewrite the whole file.
  if (numbers.empty()) return;
  store.cardBuffer.sequence = 0;
  compactCardFileRemoving(store, std::move(numbers));
}

}  // namespace tf
