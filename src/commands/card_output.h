// What the reading commands share: the card file opened for reading, and a card printed as one
// line or as a labelled listing.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "cards/card_reader.h"
#include "cards/card_record.h"
#include "commands/arguments.h"

namespace tf {

// Opens tfc1 in io.directory for reading; without one, says so on one line and gives nothing.
std::optional<CardReader> openCardFileForReading(CommandIo& io);

// One line of tab-separated columns: first, company, contact, telephone.
void printCardLine(std::ostream& out, const std::string& first, const CardRecord& card);

// Every field of a card under its label, in the order of the card form, after a line with the
// card's number.
void printFullCard(std::ostream& out, std::int32_t number, const CardRecord& card);

}  // namespace tf
