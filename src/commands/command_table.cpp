#include "commands/command_table.h"

#include "commands/due_command.h"
#include "commands/export_command.h"
#include "commands/find_command.h"
#include "commands/import_command.h"

namespace tf {

namespace {

constexpr OptionSpec kDueOptions[] = {
    {"date", 0, true, "DD/MM/YY", "the day to look at instead of today"},
};

constexpr OptionSpec kFindOptions[] = {
    {"full", 0, false, "", "print every field of each card under its label"},
};

constexpr OptionSpec kExportOptions[] = {
    {"format", 0, true, "csv|vcard|vcard3", "CSV with a header row (the default), vCard 4.0 or vCard 3.0"},
    {"output", 'o', true, "FILE",
     "write to FILE (replaced whole, keeping its permissions) instead of stdout"},
    {"bom", 0, false, "", "begin with a UTF-8 byte-order mark, for spreadsheets that want one"},
};

constexpr OptionSpec kImportOptions[] = {
    {"check", 0, false, "", "read and report everything, write nothing"},
    {"skip-bad", 0, false, "", "import the good records even when some are refused"},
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
        .help = "Prints every card that holds TEXT (the words joined by one blank) in any field, the\n"
                "case of every letter ignored, accented and Greek letters too. A TEXT of digits, blanks\n"
                "and points also finds the telephone and fax numbers with the same digits, however\n"
                "they are spaced. One line each, in card order: the card's number, company, contact\n"
                "and telephone, separated by tabs.\n"
                "Exit status 1 when no card holds the text.\n",
        .options = kFindOptions,
        .minOperands = 1,
        .maxOperands = -1,
        .operandName = "TEXT",
        .run = RunFind,
    },
    {
        .name = "export",
        .summary = "every card, in card order, as CSV or vCards in UTF-8",
        .usage = "[--format csv|vcard|vcard3] [--output FILE] [--bom]",
        .help = "Writes every card in card order to standard output, or with --output to FILE through a\n"
                "temporary file beside it, so a failed export leaves no half file. Texts are given\n"
                "without their \"_\" fill; typed blanks stay. CSV has the header row Number, Company,\n"
                "Contact, Address 1 to 5, Post Code, Telephone, Fax, Last Phoned, Phone Back and Notes,\n"
                "dates as DD/MM/YY. vCards hold FN, ORG, one work ADR, work voice and fax TEL, NOTE,\n"
                "and the dates as X-TELEFILER-LAST-PHONED and X-TELEFILER-PHONE-BACK. Only reads tfc1,\n"
                "so it works while the screen runs.\n",
        .options = kExportOptions,
        .minOperands = 0,
        .maxOperands = 0,
        .run = RunExport,
    },
    {
        .name = "import",
        .summary = "append the cards of a vCard or CSV file after the last card",
        .usage = "[--check] [--skip-bad] FILE",
        .help = "Appends the cards in FILE (- for standard input) after the last card, numbered on\n"
                "from it, creating tfc1 if there is none. The format is read from the content: vCards\n"
                "(2.1, 3.0, 4.0) or CSV whose header row names Telefiler's, Google Contacts' or\n"
                "Outlook's columns. A record that a card cannot hold (a text too long, a character\n"
                "code page 437 lacks, an impossible date) is refused with its number and reason, and\n"
                "then nothing is written and the exit status is 1, unless --skip-bad. A record equal\n"
                "to a card already on file is skipped. Refused while the screen holds tfc1.\n",
        .options = kImportOptions,
        .minOperands = 1,
        .maxOperands = 1,
        .operandName = "FILE",
        .run = RunImport,
    },
};

}  // namespace

std::span<const CommandSpec> Commands() { return kCommands; }

}  // namespace tf
