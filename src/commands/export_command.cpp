#include "commands/export_command.h"

#include <signal.h>

#include <functional>
#include <ostream>

#include "cards/file_replacement.h"
#include "cards/record_file.h"
#include "commands/card_output.h"
#include "interchange/card_csv.h"
#include "interchange/card_vcard.h"

namespace tf {

namespace {

enum class Format { csv, vcard4, vcard3 };

constexpr std::size_t kWriteChunk = 1 << 16;

// The text of an export, a chunk at a time, into a file replaced whole: a failed export leaves the
// old file as it was.
class OutputFile {
 public:
  OutputFile(const SystemCalls& calls, const std::filesystem::path& path)
      : replacement_(FileReplacement::begin(calls, path)) {}

  void put(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kWriteChunk) flush();
  }

  // Writes out what is left, makes the file durable and puts it in place.
  void commit() {
    flush();
    replacement_.commit();
  }

 private:
  void flush() {
    const Descriptor& fd = replacement_.file();
    const Transfer put = writeAt(fd.calls(), fd.get(), buffer_.data(), buffer_.size(), written_);
    if (put.error != 0) throwFileError(put.error, replacement_.temporary(), "writing");
    written_ += static_cast<off_t>(put.bytes);
    buffer_.clear();
  }

  FileReplacement replacement_;
  off_t written_ = 0;  // the bytes the new file holds
  std::string buffer_;
};

bool formatNamed(const std::string& name, Format& format) {
  if (name.empty() || name == "csv") {
    format = Format::csv;
  } else if (name == "vcard") {
    format = Format::vcard4;
  } else if (name == "vcard3") {
    format = Format::vcard3;
  } else {
    return false;
  }
  return true;
}

// Every card in card order, as the format writes it, given piece by piece to `put`.
void writeCards(CardReader& reader, Format format, bool bom,
                const std::function<void(std::string_view)>& put) {
  if (bom) put("\xEF\xBB\xBF");
  if (format == Format::csv) put(csvHeaderLine());
  CardRecord card;
  while (reader.next(card)) {
    if (format == Format::csv) {
      put(csvCardLine(card, reader.cardNumber()));
    } else {
      put(vcardOf(card, format == Format::vcard4 ? VcardVersion::v4 : VcardVersion::v3));
    }
  }
}

}  // namespace

int RunExport(const ExportOptions& options, const Operands&, CommandIo& io) {
  Format format{};
  if (!formatNamed(options.format, format))
    return reportUsageError(io, "export", "unknown format '" + options.format + "' (csv, vcard, vcard3)");
  if (options.output && options.output->empty())
    return reportUsageError(io, "export", "--output needs a file name");
  std::optional<CardReader> reader = OpenCardFileForReading(io);
  if (!reader) return kExitFailed;
  if (!options.output) {
    writeCards(*reader, format, options.bom, [&io](std::string_view text) { io.out << text; });
    return kExitDone;
  }
  // A file size limit then fails the write, and the temporary file is removed, instead of the
  // signal ending the program with the temporary file left behind.
  ::signal(SIGXFSZ, SIG_IGN);
  OutputFile file(*io.systemCalls, io.directory / *options.output);
  writeCards(*reader, format, options.bom, [&file](std::string_view text) { file.put(text); });
  file.commit();
  return kExitDone;
}

}  // namespace tf
