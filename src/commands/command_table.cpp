/*
 * Holds the commands as constant data: each entry joins a command's name and help texts to an
 * array of options, the bounds on its operands and a run object that commandRun makes from the
 * command's type. The options are bound to members of an options struct by member pointers, and a
 * static_assert checks at compile time that they suit the entry's run function. The same entries
 * feed the help and the shell completions, so their order and their value names show in both. A
 * maxOperands below 0 sets no upper limit, and an option array has to be defined above the entry
 * that uses it.
 */
#include "commands/command_table.h"

#include <algorithm>
#include <iterator>

#include "commands/called_command.h"
#include "commands/due_command.h"
#include "commands/edit_commands.h"
#include "commands/export_command.h"
#include "commands/find_command.h"
#include "commands/import_command.h"
#include "commands/sync_command.h"
#include "commands/wait_option.h"
#include "commands/who_command.h"

namespace tf {

namespace {

// The member pointer given as template argument says which field of DueOptions the option belongs
// to. The arguments are the long name, the short name (0 for none), the name of the value and the
// help. The value name is more than a label: completion looks at it to decide what to offer, and
// DD/MM/YY is none of the names it knows, so the shells suggest nothing after --date.
constexpr OptionSpec kDueOptions[] = {
    valueOption<&DueOptions::date>("date", 0, "DD/MM/YY", "the day to look at instead of today"),
};

// Shared by find and who, so that both list the option as "--region CC". It has no '|' in it and
// is not a name that completion knows, so no words are offered for the value.
constexpr std::string_view kRegionValueName = "CC";
// One wording for find and who, whose options are otherwise separate arrays. It appears in the
// program help, in each command's own help and, through zshQuoted, inside a single-quoted zsh
// string, where a quote, a square bracket or a colon would be escaped.
constexpr std::string_view kRegionHelp =
    "numbers without a country code are in the country of calling code CC (as 44)";

// The order here is the order in the help and in the completion words. A flag has no value name,
// and the bash completion writes no case for the word after it. In the help column "--region CC"
// is the widest name with 11 characters, so "--full" with 6 is followed by 7 blanks.
constexpr OptionSpec kFindOptions[] = {
    flagOption<&FindOptions::full>("full", 0, "print every field of each card under its label"),
    valueOption<&FindOptions::region>("region", 0, kRegionValueName, kRegionHelp),
};

// The region option looks the same as find's but is bound to WhoOptions::region, so the two
// commands cannot share one array: the static_assert below the table wants each entry's options
// bound to the struct its own run function takes. The value name and help text are shared instead,
// which keeps the two listings alike.
constexpr OptionSpec kWhoOptions[] = {
    flagOption<&WhoOptions::name>("name", 0, "print only the first card's company and contact"),
    valueOption<&WhoOptions::region>("region", 0, kRegionValueName, kRegionHelp),
};

// The usage text in the table offers --back, --back-on and --keep-back as alternatives, but these
// entries are independent and nothing in the array expresses that choice. DAYS counts from the day
// called, so --date also moves the day that --back leads to. --wait takes its value name and help
// from shared constants, as it does for the other commands here that have it, so the wording
// changes in one place.
constexpr OptionSpec kCalledOptions[] = {
    valueOption<&CalledOptions::back>("back", 0, "DAYS", "phone back DAYS days after the day called"),
    valueOption<&CalledOptions::backOn>("back-on", 0, "DD/MM/YY", "phone back on that day"),
    flagOption<&CalledOptions::keepBack>("keep-back", 0, "leave the phone-back date as it is"),
    valueOption<&CalledOptions::date>("date", 0, "DD/MM/YY", "the day called instead of today"),
    valueOption<&CalledOptions::wait>("wait", 0, kWaitValueName, kWaitHelp),
};

// The value name of --format is read twice: the help prints "csv|vcard|vcard3" as it stands, and
// completion splits it at each bar into the words csv, vcard and vcard3. A further format has to
// be added to this name to be offered, and to the usage and help texts of the table entry, which
// repeat the choice by hand. FILE is likewise a name that completion knows, and it makes the
// shells offer file names after -o and --output; another word there would end that.
constexpr OptionSpec kExportOptions[] = {
    valueOption<&ExportOptions::format>("format", 0, "csv|vcard|vcard3",
                                        "CSV with a header row (the default), vCard 4.0 or vCard 3.0"),
    valueOption<&ExportOptions::output>(
        "output", 'o', "FILE", "write to FILE (replaced whole, keeping its permissions) instead of stdout"),
    flagOption<&ExportOptions::bom>("bom", 0,
                                    "begin with a UTF-8 byte-order mark, for spreadsheets that want one"),
};

// --wait stands beside --check because, as the command's help says, a check also waits for tfc1
// while something else holds it. The character set's value name, NAME, is not one that completion
// knows, so the shells offer nothing for it; the examples in its help text are the only hint. The
// file to import is an operand and so has no entry here: its name, FILE, is the operandName in the
// table.
constexpr OptionSpec kImportOptions[] = {
    flagOption<&ImportOptions::check>("check", 0, "read and report everything, write nothing"),
    flagOption<&ImportOptions::skipBad>("skip-bad", 0, "import the good records even when some are refused"),
    valueOption<&ImportOptions::charset>(
        "charset", 0, "NAME", "read FILE in the character set NAME (windows-1252, iso-8859-2, ...)"),
    valueOption<&ImportOptions::wait>("wait", 0, kWaitValueName, kWaitHelp),
};

// The names of the values steer completion: the two with a bar are offered as words in the order
// written, so vcard3, the default, comes first, and TASKDIR is offered folders. HH:MM holds a
// colon, which parts the fields of a zsh option description; zshQuoted writes it as HH\:MM there.
// The usage text nests --remind inside the brackets of --tasks, since an alarm belongs to a to-do,
// but the array itself does not tie the two together.
constexpr OptionSpec kSyncCommandOptions[] = {
    valueOption<&SyncCommandOptions::format>("format", 0, "vcard3|vcard",
                                             "vCard 3.0 (the default) or 4.0 for the files of new cards"),
    valueOption<&SyncCommandOptions::tasks>("tasks", 0, "TASKDIR",
                                            "each card's phone-back also a to-do in TASKDIR (.ics files)"),
    valueOption<&SyncCommandOptions::remind>("remind", 0, "HH:MM",
                                             "give each new or reopened to-do an alarm at HH:MM of its day"),
    valueOption<&SyncCommandOptions::prefer>("prefer", 0, "cards|folder",
                                             "settle each conflict for the card file or for the folder"),
    flagOption<&SyncCommandOptions::forceDelete>("force-delete", 0,
                                                 "delete even when most cards or files would go"),
    flagOption<&SyncCommandOptions::dryRun>("dry-run", 0, "print what would change and write nothing"),
    flagOption<&SyncCommandOptions::verbose>("verbose", 'v', "print one line per change"),
    valueOption<&SyncCommandOptions::wait>("wait", 0, kWaitValueName, kWaitHelp),
};

// Bound to CardEditOptions rather than to a struct of delete's own, so the one array serves twice:
// delete uses it as it is, and add has it joined to the card field options. An option added here
// therefore reaches both commands, in their parsed options as well as in their help, but not set,
// which has its own array below.
constexpr OptionSpec kWaitOptions[] = {
    valueOption<&CardEditOptions::wait>("wait", 0, kWaitValueName, kWaitHelp),
};
// For set alone: add starts from a card whose fields hold their fill, so it has nothing to clear.
// The value name FIELD makes completion offer the long names in kCardFieldOptions, so those words
// follow that array by themselves. The zsh completion knows by the long name "clear" that the
// option may be repeated, so a new name here needs the same change in zshOption. --wait is listed
// again because set does not use kWaitOptions.
constexpr OptionSpec kClearAndWaitOptions[] = {
    valueOption<&CardEditOptions::clear>(
        "clear", 0, "FIELD", "empty FIELD (an option's name without its dashes: address, tel, ...)"),
    valueOption<&CardEditOptions::wait>("wait", 0, kWaitValueName, kWaitHelp),
};
// An entry names a single array of options, so the card fields and the command's own options are
// joined into one at compile time. Both parts are bound to the options struct that add's run
// function takes; a part bound to another struct is what the static_assert below the table is
// there to stop.
constexpr auto kAddOptions = joinedOptions(kCardFieldOptions, kWaitOptions);
// The same field options as for add, so a field added to kCardFieldOptions becomes an option of
// both commands and a word that completion offers for --clear. The help text of set does not
// follow by itself: it lists the names that --clear takes by hand, from company to notes, and has
// to be kept in step with that array.
constexpr auto kSetOptions = joinedOptions(kCardFieldOptions, kClearAndWaitOptions);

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
        .run = commandRun<RunDue>(),
    },
    {
        .name = "find",
        .summary = "the cards that hold a text in any field, letter case ignored",
        .usage = "[--full] [--region CC] TEXT...",
        .help = "Prints every card that holds TEXT (the words joined by one blank) in any field, the\n"
                "case of every letter ignored, accented and Greek letters too. A TEXT of digits, blanks\n"
                "and points also finds the telephone and fax numbers with the same digits, however\n"
                "they are spaced; a TEXT written as a telephone number also finds the numbers that\n"
                "dial the same, as who finds them. One line each, in card order: the card's number,\n"
                "company, contact and telephone, separated by tabs.\n"
                "Exit status 1 when no card holds the text.\n",
        .options = kFindOptions,
        .minOperands = 1,
        .maxOperands = -1,
        .operandName = "TEXT",
        .run = commandRun<RunFind>(),
    },
    {
        .name = "who",
        .summary = "who is calling: the cards whose telephone or fax is the same number",
        .usage = "[--name] [--region CC] NUMBER...",
        .help = "Prints each card whose telephone or fax dials NUMBER (the words joined by one blank),\n"
                "as find prints it, in card order. The numbers may be written with blanks, points,\n"
                "dashes and brackets, a \"+\" or the international prefix (00 in most of Europe, 011\n"
                "in North America, 0011 in Australia) before the country code, a trunk prefix (0, or\n"
                "(0) after a country code): +44 (0)113 496 0000, 00441134960000 and 0113 496 0000 in\n"
                "the United Kingdom are one number; in Italy the 0 is part of the number. A number\n"
                "without a country code is in the home region: --region CC, else the environment\n"
                "variable TELEFILER_REGION, else the locale's telephone country (LC_TELEPHONE); with\n"
                "none, only numbers with the same digits are one. With --name it prints only the\n"
                "first card's \"COMPANY, CONTACT\" (or the one that is not empty), for a phone\n"
                "system's caller-id lookup. Exit status 1 when no card has the number.\n",
        .options = kWhoOptions,
        .minOperands = 1,
        .maxOperands = -1,
        .operandName = "NUMBER",
        .run = commandRun<RunWho>(),
    },
    {
        .name = "called",
        .summary = "a card rung: its Last Phoned set to the day, its Phone Back to the next call",
        .usage = "[--back DAYS | --back-on DD/MM/YY | --keep-back] [--date DD/MM/YY] [--wait SECONDS] CARD",
        .help = "Marks the card rung. CARD of digits is the card's number, as find prints it; any other\n"
                "CARD is a text that exactly one card holds, matched as find matches it. When several\n"
                "cards hold it they are listed on standard error and nothing changes: give the number.\n"
                "Last Phoned becomes the day called (today, or --date). Phone Back becomes DAYS days\n"
                "later (--back), the day given (--back-on) or stays (--keep-back); with none of them it\n"
                "is emptied, so the card is no longer due. A card's year has two digits (69 to 99 the\n"
                "1900s): a phone-back day after 31/12/68 is refused. Nothing else on the card changes.\n"
                "The card is written in place and on disk before its line is printed as due prints it:\n"
                "the phone-back date, company, contact and telephone. While the screen or another\n"
                "command holds tfc1 it waits up to 10 seconds (--wait) for it. Exit status 1 when CARD\n"
                "names no card or several, or when tfc1 stays in use. A round from cron or a login\n"
                "script:\n"
                "  telefiler due                        (in the morning: whom to ring)\n"
                "  telefiler called NAME --back 14      (after each call)\n",
        .options = kCalledOptions,
        .minOperands = 1,
        .maxOperands = 1,
        .operandName = "CARD",
        .run = commandRun<RunCalled>(),
    },
    {
        .name = "add",
        .summary = "a new card after the last, from field options, without prompts",
        .usage = "[FIELD OPTIONS] [--wait SECONDS]",
        .help = "Appends one card, numbered on from the last, creating tfc1 if there is none, and\n"
                "prints its line as find prints it. Each field given is held as card entry and\n"
                "import hold it: a text in UTF-8 that code page 437 holds, a number of digits, points,\n"
                "blanks and a leading + (its dashes and brackets dropped, its blanks and points too\n"
                "when only then it fits), a date DD/MM/YY as card entry takes it (a part may be __).\n"
                "A value too long for its field or a character it\n"
                "does not take is refused, never cut, and nothing is written (exit status 2). A field\n"
                "not given holds its fill, as on a card never typed into; give at least one. --address\n"
                "given up to five times fills lines 1 to 5 in order. While the screen or another\n"
                "command holds tfc1 it waits up to 10 seconds (--wait) for it. For example:\n"
                "  telefiler add --company 'Acme Ltd' --contact 'J Smith' --tel '0113 496 0000'\n",
        .options = kAddOptions,
        .minOperands = 0,
        .maxOperands = 0,
        .run = commandRun<RunAdd>(),
    },
    {
        .name = "set",
        .summary = "alter the named fields of one card in place",
        .usage = "[FIELD OPTIONS] [--clear FIELD]... [--wait SECONDS] CARD",
        .help = "Alters the fields given of the card CARD names, as called takes it: digits are the\n"
                "card's number, any other CARD a text that exactly one card holds. Each value is held\n"
                "as add holds it, or refused with nothing written; --clear FIELD gives a field its\n"
                "fill again (FIELD an option's name without its dashes: company, contact, address,\n"
                "post-code, tel, fax, last-phoned, phone-back, notes). --address given once or more\n"
                "replaces all five lines, those not given emptied. Every other byte of the card stays.\n"
                "The card is written in place and on disk before its line is printed as find prints\n"
                "it. While the screen or another command holds tfc1 it waits up to 10 seconds (--wait)\n"
                "for it. Exit status 1 when CARD names no card or several, or when tfc1 stays in use.\n",
        .options = kSetOptions,
        .minOperands = 1,
        .maxOperands = 1,
        .operandName = "CARD",
        .run = commandRun<RunSet>(),
    },
    {
        .name = "delete",
        .summary = "remove one card, the later cards numbered down one",
        .usage = "[--wait SECONDS] CARD",
        .help = "Removes the card CARD names, as called takes it, as the screen's deletion removes one:\n"
                "tfc1 is written afresh beside it and put in its place in one step, so it holds every\n"
                "card before or after at any moment, and the cards after it are numbered down one.\n"
                "Prints the removed card's line as find prints it and, when later cards moved, which\n"
                "(\"cards 5 to 9 are now 4 to 8\"). While the screen or another command holds tfc1 it\n"
                "waits up to 10 seconds (--wait) for it. Exit status 1 when CARD names no card or\n"
                "several, or when tfc1 stays in use.\n",
        .options = kWaitOptions,
        .minOperands = 1,
        .maxOperands = 1,
        .operandName = "CARD",
        .run = commandRun<RunDelete>(),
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
        .run = commandRun<RunExport>(),
    },
    {
        .name = "import",
        .summary = "append the cards of a vCard or CSV file after the last card",
        .usage = "[--check] [--skip-bad] [--charset NAME] [--wait SECONDS] FILE",
        .help = "Appends the cards in FILE (- for standard input) after the last card, numbered on\n"
                "from it, creating tfc1 if there is none. The format is read from the content: vCards\n"
                "(2.1, 3.0, 4.0) or CSV whose header row, among the first ten lines, names Telefiler's,\n"
                "Google Contacts', Outlook's or Thunderbird's columns; in UTF-8, UTF-16 or (a CSV)\n"
                "Windows-1252, or in the set --charset names (any the C library's iconv knows). A\n"
                "record that a card cannot hold (a text too long, a character code page 437 lacks, an\n"
                "impossible date, only an e-mail, an 8-bit vCard without CHARSET) is refused with its\n"
                "number and reason, and then nothing is written and the exit status is 1, unless\n"
                "--skip-bad. A record equal to a card already on file is skipped. The summary says\n"
                "what the cards left out. While the screen or another command holds tfc1,\n"
                "the import (and --check) waits up to 10 seconds (--wait) for it, then gives up with\n"
                "exit status 1.\n",
        .options = kImportOptions,
        .minOperands = 1,
        .maxOperands = 1,
        .operandName = "FILE",
        .run = commandRun<RunImport>(),
    },
    {
        .name = "sync",
        .summary = "keep the cards in step, both ways, with a folder of vCards (vdirsyncer, khard)",
        .usage = "[--tasks TASKDIR [--remind HH:MM]] [--format vcard3|vcard] [--prefer cards|folder] "
                 "[--force-delete] [--dry-run] [--verbose] [--wait SECONDS] DIR",
        .help = "Keeps the cards and DIR, a folder of .vcf files one contact each (as vdirsyncer and\n"
                "khard keep one), in step both ways; DIR is made when missing. A new card gets a file\n"
                "<UID>.vcf; a file is known by its UID as well as its name. A card changed here\n"
                "rewrites only what the card holds in its file, so the phone's e-mail, photo and\n"
                "other numbers stay; a file changed there alters its card in place; a removal on one\n"
                "side removes on the other. A card and its file both changed is a conflict: both are\n"
                "left and named, unless --prefer settles it. A file a card cannot hold is refused\n"
                "with its reason, then set aside while it stays as it is; groups are passed over.\n"
                "A file changed while the sync runs is left for the next sync; nothing is written\n"
                "through a symbolic link. A sync that would delete every card or file, or more than\n"
                "half of more than five, or whose tfc1 holds none of the cards DIR was synced with,\n"
                "writes nothing at all unless --force-delete. What a sync removes or overwrites is\n"
                "kept 30 days in DIR/.telefiler-kept; to bring a contact back, copy its file into DIR\n"
                "and sync. The state is kept in DIR/.telefiler-sync. While the screen or another\n"
                "command holds tfc1, the sync waits up to 10 seconds (--wait) for it. Exit status 1\n"
                "when conflicts, refusals or a guard are left, or tfc1 stays in use. A round:\n"
                "vdirsyncer sync; telefiler sync DIR; vdirsyncer sync.\n"
                "With --tasks, each card whose Phone Back is a day of the calendar has one to-do in\n"
                "TASKDIR, a folder of .ics files that vdirsyncer keeps in step with a CalDAV task list:\n"
                "due that day, linked to its contact by X-TELEFILER-CARD. A to-do done on the phone\n"
                "sets the card's Last Phoned and clears its Phone Back, as 'called' does; its due moved\n"
                "there moves Phone Back; removed there clears it. A phone-back changed here moves,\n"
                "completes or reopens the to-do; a deleted card removes it. The phone's own additions\n"
                "stay; to-dos without X-TELEFILER-CARD are never touched. A task list emptied (every\n"
                "to-do, or more than half of more than five, gone) stops the whole sync unless\n"
                "--force-delete. The state is kept in TASKDIR/.telefiler-tasks.\n",
        .options = kSyncCommandOptions,
        .minOperands = 1,
        .maxOperands = 1,
        .operandName = "DIR",
        .run = commandRun<RunSync>(),
    },
};

// Options and run function are paired by hand in each entry, and every option array has elements
// of the same type, so the compiler alone would accept find's options in who's entry. optionsBound
// is applied to the entries one by one while compiling, and a single entry that fails stops the
// build. The check costs nothing at run time, and a new entry is covered without being named here.
static_assert(std::all_of(std::begin(kCommands), std::end(kCommands), optionsBound),
              "each command's options are bound to fields of the struct its run function takes");

}  // namespace

// The array is private to this source file, so other code reaches the commands through this view.
// It owns nothing and copies nothing; kCommands lasts as long as the program, so the span and
// pointers to its entries stay valid and may be kept, as a parsed command line keeps one to its
// command. Callers that walk the span, such as programHelp and the two completion writers, see the
// entries in the order written above.
std::span<const CommandSpec> commandTable() { return kCommands; }

}  // namespace tf
