// What the reading commands share: the card file opened for reading, and the card's texts as the
// commands print them.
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
std::optional<CardReader> OpenCardFileForReading(CommandIo& io);

// The stored text of a field without the fill that follows it: the trailing "_" and blanks go,
// so an untouched field gives "". A byte the editors never produce (below 32, above 126) gives
// its code page 437 glyph, so a tab or a line end in a card file cannot break a line of output.
std::string FieldText(const CardRecord& card, Field field);

// A date as the card shows it, "DD/MM/YY", an empty part as "__": from the field of its day.
std::string DateText(const CardRecord& card, Field dayField);

// One line of tab-separated columns: first, company, contact, telephone.
void PrintCardLine(std::ostream& out, const std::string& first, const CardRecord& card);

// Every field of a card under its label, after a line with the card's number.
void PrintFullCard(std::ostream& out, std::int32_t number, const CardRecord& card);

}  // namespace tf
