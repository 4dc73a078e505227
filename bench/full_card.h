// A card with every field filled and different from card to card, in accented code page 437 text:
// the card the command and sync benchmarks write their files of.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "cards/card_record.h"

namespace tf::bench {

// Accented words in code page 437 (é 0x82, ü 0x81, ä 0x84, ö 0x94, å 0x86, Å 0x8F, æ 0x91, Æ 0x92,
// ç 0x87, ñ 0xA4, ß 0xE1, â 0x83, è 0x8A, à 0x85, Ü 0x9A, É 0x90), so the exports convert every
// kind of character and the fields run near their widths.
inline constexpr const char* kCompanies[] = {
    "Caf\x82 M\x81ller GmbH", "Soci\x82t\x82 G\x82n\x82rale", "Z\x81rcher Kantonalbank",
    "\x92gir \x8Flesund AS",  "Se\xA4or Ni\xA4o y Hijos",     "Fran\x87ois et Fils SA",
    "K\x94nig Tr\x84ger AG",  "\x90tablissements B\x9Aro",
};
inline constexpr const char* kContacts[] = {
    "J\x81rgen M\x81ller",
    "Ren\x82"
    "e Fa\x8A"
    "der",
    "\x8Fsa Bj\x94rklund",
    "Fran\x87oise Lef\x8Avre",
    "Nu\xA4o Pe\xA4"
    "a",
    "Bj\x94rn \x91rlig",
};
inline constexpr const char* kStreets[] = {
    "Hauptstra\xE1"
    "e",
    "Rue de la Paix",
    "Calle Espa\xA4"
    "a",
    "Storgatan",
    "Place Cl\x82menceau",
};
inline constexpr const char* kTowns[] = {
    "M\x81nchen",
    "Gen\x8Ave",
    "M\x84lm\x94",
    "A Coru\xA4"
    "a",
    "Z\x81rich",
    "Besan\x87on",
};

// Two digits of a date part, 01 to 99.
inline std::string TwoDigits(std::int32_t value) {
  const int part = static_cast<int>(value % 100);
  return {static_cast<char>('0' + part / 10), static_cast<char>('0' + part % 10)};
}

// A text put into its field as card entry leaves it: cut to the width, the rest "_".
inline void Fill(CardRecord& card, Field field, const std::string& text) {
  const std::size_t width = layoutOf(field).width;
  card.setField(field, text.substr(0, width) + std::string(width - std::min(width, text.size()), '_'));
}

// Card n with every field filled: accented letters in every text, both dates, both numbers.
inline CardRecord FullCard(std::int32_t n) {
  CardRecord card = blankCard();
  card.sequence = n;
  const auto pick = [n](const auto& list, int step) {
    return std::string(list[(static_cast<std::size_t>(n) * step) % std::size(list)]);
  };
  const std::string number = std::to_string(n);
  Fill(card, Field::company, pick(kCompanies, 1) + " " + number);
  Fill(card, Field::address1, number + " " + pick(kStreets, 1));
  Fill(card, Field::address2,
       "B\x83timent " + std::string(1, static_cast<char>('A' + n % 26)) + ", \x82tage 3");
  Fill(card, Field::address3,
       "Quartier Fran\x87"
       "ais");
  Fill(card, Field::address4, pick(kTowns, 1));
  Fill(card, Field::address5, pick(kTowns, 5) + " Nord");
  Fill(card, Field::postCode, "D-" + TwoDigits(n) + TwoDigits(n / 100) + "1");
  Fill(card, Field::contact, pick(kContacts, 1));
  Fill(card, Field::telNo, "0113 496 " + TwoDigits(n / 100) + TwoDigits(n));
  Fill(card, Field::faxNo, "0113.496." + TwoDigits(n) + TwoDigits(n / 100));
  const std::string days[] = {TwoDigits(1 + n % 28),       TwoDigits(1 + n % 12),
                              TwoDigits(1 + n % 99),       TwoDigits(1 + (n / 7) % 28),
                              TwoDigits(1 + (n / 3) % 12), TwoDigits(1 + (n / 5) % 99)};
  for (int k = 0; k < 6; ++k)
    card.setField(static_cast<Field>(static_cast<int>(Field::lastPhonedDay) + k), days[k]);
  Fill(card, Field::notes,
       "Rappeler apr\x8As le d\x82jeuner \x85 " + pick(kTowns, 3) + "; r\x82union pr\x82vue n\xF8 " + number);
  return card;
}

}  // namespace tf::bench
