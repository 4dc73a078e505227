#include "commands/import_command.h"

#include <signal.h>

#include <array>
#include <charconv>
#include <initializer_list>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_append.h"
#include "commands/named_file.h"
#include "commands/wait_option.h"
#include "interchange/card_import.h"
#include "os/file_input.h"
#include "text/text_ops.h"

namespace tf {

namespace {

// The file's bytes a piece at a time, or standard input's for "-".
ImportReader::Source inputOf(const std::string& name, CommandIo& io, std::optional<FileInput>& file) {
  if (name == "-") {
    return [&io](char* buffer, std::size_t count) {
      io.in.read(buffer, static_cast<std::streamsize>(count));
      return static_cast<std::size_t>(io.in.gcount());
    };
  }
  file.emplace(FileInput::open(io.directory / name, *io.systemCalls));
  return [&file](char* buffer, std::size_t count) { return file->read(buffer, count); };
}

// The kinds of what the cards could not hold that the summary names, each a word for one and for
// several, and how it is told from the name a vCard's property or a CSV's column has.
struct LeftOutKind {
  const char* one;
  const char* several;
  const char* property;                      // the vCard property
  std::initializer_list<const char*> words;  // one of which a CSV column's name holds
  bool oncePerRecord;                        // a birthday in three columns is one
};
constexpr LeftOutKind kLeftOutKinds[] = {
    {"e-mail address", "e-mail addresses", "EMAIL", {"MAIL"}, false},
    {"birthday", "birthdays", "BDAY", {"BIRTH"}, true},
    {"other number", "other numbers", "TEL", {"PHONE", "FAX", "MOBILE", "PAGER"}, false},
    {"other address", "other addresses", "ADR", {}, false},
};

// The kind a left-out name is of; npos for one the summary does not name.
std::size_t leftOutKind(const std::string& name) {
  const std::string upper = upperCase(name);
  if (upper.find("PHONETIC") != std::string::npos) return std::string::npos;
  for (std::size_t k = 0; k < std::size(kLeftOutKinds); ++k) {
    if (upper == kLeftOutKinds[k].property) return k;
    for (const char* word : kLeftOutKinds[k].words)
      if (upper.find(word) != std::string::npos) return k;
  }
  return std::string::npos;
}

// What a run counted.
struct ImportCounts {
  std::size_t added = 0;
  std::size_t skipped = 0;
  std::size_t refused = 0;
  std::array<std::size_t, std::size(kLeftOutKinds)> leftOut{};

  // Counts what a card taken could not hold.
  void countLeftOut(const std::vector<std::string>& names) {
    std::array<bool, std::size(kLeftOutKinds)> seen{};
    for (const std::string& name : names) {
      const std::size_t kind = leftOutKind(name);
      if (kind == std::string::npos || (kLeftOutKinds[kind].oncePerRecord && seen[kind])) continue;
      seen[kind] = true;
      ++leftOut[kind];
    }
  }
};

// The line that says what the cards could not hold; nothing when they held everything it names.
void printLeftOut(CommandIo& io, const std::string& name, const ImportCounts& counts) {
  std::string said;
  for (std::size_t k = 0; k < counts.leftOut.size(); ++k) {
    if (counts.leftOut[k] == 0) continue;
    said += (said.empty() ? "" : ", ") + std::to_string(counts.leftOut[k]) + " " +
            (counts.leftOut[k] == 1 ? kLeftOutKinds[k].one : kLeftOutKinds[k].several);
  }
  if (!said.empty())
    io.out << name << ": left out: " << said
           << "; a card holds none of them, and `sync` keeps them in their files\n";
}

// The counts a run ends with, on standard output.
void printSummary(CommandIo& io, const std::string& name, const ImportReader& reader, bool check,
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
  if (const std::size_t lines = reader.linesBeforeHeader(); lines > 0)
    io.out << "; " << lines << (lines == 1 ? " line" : " lines") << " before the header row passed over";
  if (*reader.charset() != '\0') io.out << "; read as " << reader.charset();
  io.out << '\n';
}

// What a run says on standard error about its records, held and written a block at a time: a
// note for each of a million records would otherwise be a million writes. What is held goes out
// when the run of the records ends, however it ends, before anything else is said.
class RecordNotes {
 public:
  explicit RecordNotes(std::ostream& err) : err_(err) {}
  RecordNotes(const RecordNotes&) = delete;
  RecordNotes& operator=(const RecordNotes&) = delete;
  ~RecordNotes() { flush(); }

  // Holds one line: the pieces given, then a line end.
  void line(std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) held_ += piece;
    held_ += '\n';
    if (held_.size() >= kHeldBytes) flush();
  }
  // The same for pieces of text and numbers, the numbers written straight into what is held: a
  // re-read export has a note for each of its million records.
  void line(std::string_view head, std::size_t first, std::string_view middle, std::int64_t second) {
    held_ += head;
    appendNumber(first);
    held_ += middle;
    appendNumber(second);
    held_ += '\n';
    if (held_.size() >= kHeldBytes) flush();
  }

 private:
  static constexpr std::size_t kHeldBytes = 1 << 16;

  void flush() {
    err_.write(held_.data(), static_cast<std::streamsize>(held_.size()));
    err_.flush();
    held_.clear();
  }

  template <typename Number>
  void appendNumber(Number number) {
    char digits[24];
    held_.append(
        digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits));
  }

  std::ostream& err_;
  std::string held_;
};

// Reads every record: a refused one is reported on standard error with its reason, one equal to
// a card on file before the import is skipped with a note, and every other goes into the new file
// (an import) or is counted (a check) as it is read.
ImportCounts importRecords(ImportReader& reader, CardAppend* cards, bool check, bool skipBad,
                           const std::string& name, CommandIo& io) {
  ImportCounts counts;
  RecordNotes notes(io.err);
  const std::string prefix = "telefiler: " + name + ": record ";
  std::size_t number = 0;
  while (const ImportRecord* next = reader.next()) {
    const ImportRecord& record = *next;
    ++number;
    const std::int32_t onFile = record.reason.empty() && cards ? cards->cardOnFile(record.card) : 0;
    if (!record.reason.empty()) {
      notes.line({prefix, std::to_string(number), " refused: ", record.reason});
      ++counts.refused;
    } else if (onFile > 0) {
      // Said as a fact, true whether the import then goes on or is refused as a whole.
      notes.line(prefix, number, " is already on file as card ", onFile);
      ++counts.skipped;
    } else {
      if (!check && (skipBad || counts.refused == 0)) cards->add(record.card);
      ++counts.added;
      if (!record.leftOut.empty()) counts.countLeftOut(record.leftOut);
    }
  }
  return counts;
}

// Imports the named file, as RunImport says.
int importFile(const ImportOptions& options, const std::string& name, CommandIo& io) {
  const bool check = options.check;
  const std::optional<std::chrono::milliseconds> lockWait = lockWaitOf(options.wait);
  if (!lockWait) return reportUsageError(io, "import", badWaitProblem(*options.wait));
  const std::string charset = options.charset.value_or("");
  if (options.charset && (charset.empty() || !CharsetDecoder::open(charset)))
    return reportUsageError(io, "import",
                            "--charset: the C library's iconv knows no character set \"" + charset + "\"");
  std::optional<FileInput> file;
  ImportReader reader(inputOf(name, io, file), charset);
  // A file size limit then fails the write and the new file goes, instead of the signal ending
  // the program half-way.
  ::signal(SIGXFSZ, SIG_IGN);
  std::optional<CardAppend> cards =
      check ? CardAppend::openForCheck(io.directory, *io.systemCalls, *lockWait)
            : std::optional<CardAppend>(CardAppend::open(io.directory, *io.systemCalls, *lockWait));
  const std::int32_t before = cards ? cards->cardCount() : 0;
  if (cards) cards->readCardsOnFile();
  const ImportCounts counts =
      importRecords(reader, cards ? &*cards : nullptr, check, options.skipBad, name, io);
  if (!reader.error().empty()) {
    io.err << "telefiler: " << name << ": " << reader.error() << '\n';
    return kExitFailed;
  }
  const bool failed = counts.refused > 0 && !options.skipBad;
  if (failed && !check) {
    io.err << "telefiler: " << name << ": nothing imported: " << counts.refused
           << (counts.refused == 1 ? " record" : " records") << " refused (--skip-bad imports the others)\n";
    return kExitFailed;
  }
  if (!check) cards->commit();
  printSummary(io, name, reader, check, counts.added, before + 1, counts.skipped, counts.refused);
  printLeftOut(io, name, counts);
  return failed ? kExitFailed : kExitDone;
}

}  // namespace

int RunImport(const ImportOptions& options, const Operands& operands, CommandIo& io) {
  const std::string& name = operands.front();
  return withGivenName(io.directory / name, name, [&] { return importFile(options, name, io); });
}

}  // namespace tf
