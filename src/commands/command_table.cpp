#include "commands/command_table.h"

#include "commands/due_command.h"
#include "commands/find_command.h"

namespace tf {

namespace {

constexpr OptionSpec kDueOptions[] = {
    {"date", 0, true, "DD/MM/YY", "the day to look at instead of today"},
};

constexpr OptionSpec kFindOptions[] = {
    {"full", 0, false, "", "print every field of each card under its label"},
};

// A new command is one more entry here (see src/commands/arguments.h).
constexpr CommandSpec kCommands[] = {
    {
        .name = "due",
        .summary = "the cards to phone back on a day (today unless --date names one)",
        .usage = "[--date DD/MM/YY]",
        .help = "Prints the cards that the phone-back list of the screen would show on that day, in card\n"
                "order, one line each: DD/MM/YY, company, contact and telephone, separated by tabs.\n"
                "A card with no phone-back day is never due; years have no century, so 05 comes\n"
                "before 92. Prints nothing when no card is due.\n",
        .options = kDueOptions,
        .minOperands = 0,
        .maxOperands = 0,
        .run = RunDue,
    },
    {
        .name = "find",
        .summary = "the cards that hold a text in any field, letter case ignored",
        .usage = "[--full] TEXT...",
        .help = "Prints every card that holds TEXT (the words joined by one blank) in any field, letter\n"
                "case ignored. A TEXT of digits, blanks and points also finds the telephone and fax\n"
                "numbers with the same digits, however they are spaced. One line each, in card\n"
                "order: the card's number, company, contact and telephone, separated by tabs.\n"
                "Exit status 1 when no card holds the text.\n",
        .options = kFindOptions,
        .minOperands = 1,
        .maxOperands = -1,
        .operandName = "TEXT",
        .run = RunFind,
    },
};

}  // namespace

std::span<const CommandSpec> Commands() { return kCommands; }

}  // namespace tf
