#include "commands/import_command.h"

#include <signal.h>

#include <istream>
#include <iterator>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "cards/card_append.h"
#include "cards/file_input.h"
#include "interchange/card_import.h"

namespace tf {

namespace {

// A record on its way in: its place in the file and the card it makes.
struct Incoming {
  std::size_t number;  // 1 for the first record after the header, or the first vCard
  CardRecord card;
  std::int32_t onFile = 0;  // the card it equals among those already on file; 0 when none
};

// The whole of the named file, or of standard input for "-"; a file that is a pipe is read to its
// end as well.
std::string readWhole(const std::filesystem::path& path, CommandIo& io) {
  if (path == "-") return {std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>()};
  return readWholeFile(path, *io.systemCalls);
}

std::string textKey(const CardRecord& card) { return std::string(card.text.begin(), card.text.end()); }

// Marks each incoming card equal in every field to a card already on file.
void findCardsOnFile(const CardAppend& file, std::vector<Incoming>& incoming) {
  std::unordered_multimap<std::string, std::size_t> byText;
  for (std::size_t k = 0; k < incoming.size(); ++k) byText.emplace(textKey(incoming[k].card), k);
  if (byText.empty()) return;
  file.forEachCard([&](std::int32_t number, const CardRecord& card) {
    const auto [first, last] = byText.equal_range(textKey(card));
    for (auto it = first; it != last; ++it)
      if (incoming[it->second].onFile == 0) incoming[it->second].onFile = number;
  });
}

// The counts a run ends with, on standard output.
void printSummary(CommandIo& io, const std::string& name, const ImportFile& file, bool check,
                  std::size_t added, std::int32_t firstNumber, std::size_t skipped, std::size_t refused) {
  io.out << name << ": ";
  if (check) {
    io.out << added << (added == 1 ? " card" : " cards") << " to add";
  } else {
    io.out << added << (added == 1 ? " card" : " cards") << " added";
    if (added > 0)
      io.out << " as " << (added == 1 ? "card " : "cards ") << firstNumber
             << (added == 1 ? ""
                            : " to " + std::to_string(firstNumber + static_cast<std::int32_t>(added) - 1));
  }
  io.out << ", " << skipped << " already on file, " << refused << " refused";
  if (*file.charset != '\0') io.out << "; read as " << file.charset;
  io.out << '\n';
}

// The cards of the file, each refused record reported on standard error with its reason.
std::vector<Incoming> cardsOf(const ImportFile& file, const std::string& name, CommandIo& io,
                              std::size_t& refused) {
  std::vector<Incoming> incoming;
  for (std::size_t k = 0; k < file.records.size(); ++k) {
    const ImportRecord& record = file.records[k];
    CardOrReason made =
        record.reason.empty() ? cardFromValues(record.values) : CardOrReason{{}, record.reason};
    if (!made.reason.empty()) {
      io.err << "telefiler: " << name << ": record " << k + 1 << " refused: " << made.reason << '\n';
      ++refused;
    } else {
      incoming.push_back({k + 1, made.card});
    }
  }
  return incoming;
}

}  // namespace

int RunImport(const ImportOptions& options, const Operands& operands, CommandIo& io) {
  const std::string name = operands.front();
  const bool check = options.check;
  const ImportFile file =
      readImportFile(readWhole(name == "-" ? std::filesystem::path(name) : io.directory / name, io));
  if (!file.error.empty()) {
    io.err << "telefiler: " << name << ": " << file.error << '\n';
    return kExitFailed;
  }
  std::size_t refused = 0;
  std::vector<Incoming> incoming = cardsOf(file, name, io, refused);
  const bool failed = refused > 0 && !options.skipBad;
  if (failed && !check) {
    io.err << "telefiler: " << name << ": nothing imported: " << refused
           << (refused == 1 ? " record" : " records") << " refused (--skip-bad imports the others)\n";
    return kExitFailed;
  }
  std::optional<CardAppend> cards =
      check ? CardAppend::openForCheck(io.directory, *io.systemCalls)
            : std::optional<CardAppend>(CardAppend::open(io.directory, *io.systemCalls));
  const std::int32_t before = cards ? cards->cardCount() : 0;
  if (cards) findCardsOnFile(*cards, incoming);
  std::vector<CardRecord> added;
  std::size_t skipped = 0;
  for (const Incoming& record : incoming) {
    if (record.onFile > 0) {
      io.err << "telefiler: " << name << ": record " << record.number << " skipped: the same as card "
             << record.onFile << ", already on file\n";
      ++skipped;
    } else {
      added.push_back(record.card);
    }
  }
  // A file size limit then fails the write and the cards are taken back, instead of the signal
  // ending the program half-way.
  ::signal(SIGXFSZ, SIG_IGN);
  if (!check) cards->append(added);
  printSummary(io, name, file, check, added.size(), before + 1, skipped, refused);
  return failed ? kExitFailed : kExitDone;
}

}  // namespace tf
