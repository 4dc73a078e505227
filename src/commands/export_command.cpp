#include "commands/export_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <ostream>

#include "cards/record_file.h"
#include "commands/card_output.h"
#include "commands/named_file.h"
#include "interchange/card_csv.h"
#include "interchange/card_vcard.h"
#include "os/file_replacement.h"
#include "os/file_status.h"
#include "text/text_buffer.h"

namespace tf {

namespace {

enum class Format { csv, vcard4, vcard3 };

// The export is converted into one buffer and written out whenever it holds this much.
constexpr std::size_t kWriteChunk = 1 << 20;

// The text of an export, a chunk at a time, into its output file. A regular file (or a new name)
// is replaced whole, so a failed export leaves the old file as it was; a FIFO or a device is
// written into as a shell's ">" would, since replacing it would give its reader nothing or take
// the device's place.
class OutputFile {
 public:
  OutputFile(const SystemCalls& calls, const std::filesystem::path& path, Descriptor device)
      : device_(std::move(device)) {
    if (!device_.isOpen()) replacement_.emplace(FileReplacement::begin(calls, path));
    path_ = replacement_ ? replacement_->temporary() : path;
  }

  // Writes a chunk of the text after the last.
  void put(std::string_view text) {
    const Descriptor& fd = replacement_ ? replacement_->file() : device_;
    const Transfer put = replacement_ ? writeAt(fd.calls(), fd.get(), text.data(), text.size(), written_)
                                      : writeOn(fd.calls(), fd.get(), text.data(), text.size());
    if (put.error != 0) throwFileError(put.error, path_, "writing");
    written_ += static_cast<off_t>(put.bytes);
  }

  // A replacement made durable and put in place.
  void commit() {
    if (replacement_) replacement_->commit();
  }

 private:
  Descriptor device_;
  std::optional<FileReplacement> replacement_;
  std::filesystem::path path_;  // the file written, for its errors
  off_t written_ = 0;           // the bytes the new file holds
};

// The output name opened for writing in place when it names a FIFO or a device: nothing when it
// names a regular file or nothing yet, which are replaced whole. An output that is the card file
// itself, under any name, is refused before anything is written.
Descriptor openDeviceOutput(const SystemCalls& calls, const std::filesystem::path& path,
                            const std::string& shown, const CardReader& cards) {
  const auto refuse = [&] {
    throw FileError("it is the card file itself: nothing written", "export --output " + shown);
  };
  struct stat status {};
  if (retryInterrupted([&] { return calls.stat(path.c_str(), &status); }) < 0) {
    if (errno == ENOENT) return {};
    throwFileError(errno, path, "checking");
  }
  if (cards.isFile(status)) refuse();
  if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) return {};
  // As ">" opens it: a FIFO waits here for its reader.
  Descriptor fd = openRetrying(calls, path, O_WRONLY | O_TRUNC | O_CLOEXEC, 0);
  if (!fd.isOpen()) throwFileError(errno, path, "opening");
  const struct stat opened = statusOf(fd, path, "opening");
  if (cards.isFile(opened)) refuse();
  // Replaced by a regular file in between: that one is replaced whole after all.
  if (S_ISREG(opened.st_mode)) return {};
  return fd;
}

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

// Every card in card order, as the format writes it, converted from the records a block at a time
// into one buffer that is given to `put` whenever it holds a chunk, so it stays the same size.
void writeCards(CardReader& reader, Format format, bool bom,
                const std::function<void(std::string_view)>& put) {
  TextBuffer buffer;
  buffer.room(kWriteChunk + kWriteChunk / 16);  // a chunk and the card that fills it: never grown
  if (bom) buffer.append("\xEF\xBB\xBF");
  if (format == Format::csv) buffer.append(csvHeaderLine());
  VcardWriter vcard(format == Format::vcard3 ? VcardVersion::v3 : VcardVersion::v4);
  for (CardReader::Records block = reader.nextRecords(); !block.bytes.empty(); block = reader.nextRecords()) {
    for (std::size_t at = 0; at < block.bytes.size(); at += kRecordSize) {
      const std::uint8_t* record = block.bytes.data() + at;
      if (format == Format::csv) {
        appendCsvCardLine(buffer, record, block.first + static_cast<std::int32_t>(at / kRecordSize));
      } else {
        vcard.write(buffer, record);
      }
      if (buffer.size() >= kWriteChunk) {
        put(buffer.text());
        buffer.clear();
      }
    }
  }
  if (buffer.size() > 0) put(buffer.text());
}

}  // namespace

int RunExport(const ExportOptions& options, const Operands&, CommandIo& io) {
  Format format{};
  if (!formatNamed(options.format, format))
    return reportUsageError(io, "export", "unknown format '" + options.format + "' (csv, vcard, vcard3)");
  if (options.output && options.output->empty())
    return reportUsageError(io, "export", "--output needs a file name");
  std::optional<CardReader> reader = openCardFileForReading(io);
  if (!reader) return kExitFailed;
  // "-" is standard output, as import reads "-" from standard input.
  if (!options.output || *options.output == "-") {
    writeCards(*reader, format, options.bom, [&io](std::string_view text) {
      io.out.write(text.data(), static_cast<std::streamsize>(text.size()));
    });
    return kExitDone;
  }
  // A file size limit then fails the write, and the temporary file is removed, instead of the
  // signal ending the program with the temporary file left behind.
  ::signal(SIGXFSZ, SIG_IGN);
  const std::filesystem::path output = io.directory / *options.output;
  return withGivenName(output, *options.output, [&] {
    OutputFile file(*io.systemCalls, output,
                    openDeviceOutput(*io.systemCalls, output, *options.output, *reader));
    writeCards(*reader, format, options.bom, [&file](std::string_view text) { file.put(text); });
    file.commit();
    return kExitDone;
  });
}

}  // namespace tf
