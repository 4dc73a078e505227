/*
 * Runs the three commands that change a card from the shell. Each settles its options first and
 * returns a usage error before the store is touched; only then does it open and lock the store,
 * change the file and print the card's line. `set` and `delete` share one path that turns CARD
 * into a number, and the record they work on passes through the store's own buffer.
 */
#include "commands/edit_commands.h"

#include <ostream>

#include "cards/card_edit.h"
#include "cards/card_file.h"
#include "commands/card_output.h"
#include "commands/named_card.h"
#include "commands/wait_option.h"

namespace tf {

namespace {

// The card store of a command, tfc1 open and locked (made when missing), waiting as --wait says.
void openStore(CardStore& store, std::chrono::milliseconds lockWait, CommandIo& io) {
  store.directory = io.directory;
  store.systemCalls = io.systemCalls;
  store.lockWait = lockWait;
  OpenCardFile(store);
}

// The fields the options give, or the usage problem; `clearing` when --clear may be among them.
std::string fieldsProblem(const CardEditOptions& options, const EditedFields& edited) {
  if (!edited.problem.empty()) return edited.problem;
  // With no field to write, a non-empty --clear still counts as something to do; only when both
  // are missing is the command refused.
  if (edited.fields.empty()) return options.clear.empty() ? "give at least one field, as --company TEXT" : "";
  return "";
}

// The one card CARD names in the file, which must be there; 0 when it names none (said).
std::int32_t openNamedCard(CardStore& store, const std::string& named, std::string_view command,
                           std::chrono::milliseconds lockWait, CommandIo& io) {
  // Opening for reading comes first because openStore would make a missing tfc1: without this
  // check, `set` or `delete` in an empty folder would create a file. The name is looked up only
  // after the store is locked, so the number found is the one the caller then reads and changes.
  if (!openCardFileForReading(io)) return 0;
  openStore(store, lockWait, io);
  const std::string hint = "name the card by its number: telefiler " + std::string(command) + " NUMBER";
  return namedCard(store, named, hint, io);
}

// "cards 5 to 9 are now 4 to 8", "card 5 is now 4", or nothing when no card came after.
void printRenumbered(std::ostream& out, std::int32_t removed, std::int32_t last) {
  // `last` is the card count before the removal. Removing card 9 of 9 prints nothing, and removing
  // card 8 of 9 takes the singular line, \"card 9 is now 8\".
  if (removed == last) return;
  if (removed + 1 == last) {
    out << "card " << last << " is now " << last - 1 << '\n';
  } else {
    out << "cards " << removed + 1 << " to " << last << " are now " << removed << " to " << last - 1 << '\n';
  }
}

}  // namespace

// The operands are ignored, as the card comes from the options alone. It is printed from the
// edited card under the number appendCard returns.
int RunAdd(const CardEditOptions& options, const Operands&, CommandIo& io) {
  const std::optional<std::chrono::milliseconds> lockWait = lockWaitOf(options.wait);
  if (!lockWait) return reportUsageError(io, "add", badWaitProblem(*options.wait));
  const EditedFields edited = editedFields(options);
  if (const std::string problem = fieldsProblem(options, edited); !problem.empty())
    return reportUsageError(io, "add", problem);
  CardStore store;
  openStore(store, *lockWait, io);
  const std::int32_t n = appendCard(store, edited.card);
  printCardLine(io.out, std::to_string(n), edited.card);
  return kExitDone;
}

int RunSet(const CardEditOptions& options, const Operands& operands, CommandIo& io) {
  // The operand list must not be empty here, since front() has no check of its own; an operand
  // that is present but empty is refused below.
  const std::string& named = operands.front();
  if (named.empty()) return reportUsageError(io, "set", "CARD is empty");
  const std::optional<std::chrono::milliseconds> lockWait = lockWaitOf(options.wait);
  if (!lockWait) return reportUsageError(io, "set", badWaitProblem(*options.wait));
  const EditedFields edited = editedFields(options);
  if (const std::string problem = fieldsProblem(options, edited); !problem.empty())
    return reportUsageError(io, "set", problem);
  CardStore store;
  const std::int32_t n = openNamedCard(store, named, "set", *lockWait, io);
  if (n == 0) return kExitFailed;
  // The whole record is read into cardBuffer first, because WriteCard puts the whole buffer back:
  // the fields copyFields leaves alone must already hold what the file has.
  ReadCard(store, n);
  copyFields(edited.card, edited.fields, store.cardBuffer);
  WriteCard(store, n);
  printCardLine(io.out, std::to_string(n), store.cardBuffer);
  return kExitDone;
}

int RunDelete(const CardEditOptions& options, const Operands& operands, CommandIo& io) {
  const std::string& named = operands.front();
  if (named.empty()) return reportUsageError(io, "delete", "CARD is empty");
  const std::optional<std::chrono::milliseconds> lockWait = lockWaitOf(options.wait);
  if (!lockWait) return reportUsageError(io, "delete", badWaitProblem(*options.wait));
  CardStore store;
  const std::int32_t n = openNamedCard(store, named, "delete", *lockWait, io);
  if (n == 0) return kExitFailed;
  ReadCard(store, n);
  // The card and the count are copied before the compaction changes the file, since the output
  // describes the removed card and the old numbering.
  const CardRecord removed = store.cardBuffer;
  const std::int32_t last = store.cardCount;
  CompactCardFile(store, n);
  printCardLine(io.out, std::to_string(n), removed);
  printRenumbered(io.out, n, last);
  return kExitDone;
}

}  // namespace tf
