#include "commands/export_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <utility>

#include "cards/system_calls.h"
#include "commands/card_output.h"
#include "interchange/card_csv.h"
#include "interchange/card_vcard.h"

namespace tf {

namespace {

enum class Format { csv, vcard4, vcard3 };

constexpr std::size_t kWriteChunk = 1 << 16;

// A file written whole or not at all: the text goes to a temporary file beside it, created new
// (never through a link, never over another file), which is renamed over the file at the end.
class OutputFile {
 public:
  explicit OutputFile(std::filesystem::path path) : path_(std::move(path)) {
    std::string name = (path_.parent_path() / ("." + path_.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) throwFileError(errno, path_, "creating a temporary file beside it");
    temporary_ = name;
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
  }

  void put(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kWriteChunk) flush();
  }

  // Writes out, gives the file the permission bits of the one it replaces (or those a new file
  // gets), makes it durable and puts it in place.
  void commit() {
    flush();
    if (::fchmod(fd_, finalMode()) < 0) fail("setting its permissions");
    if (::fsync(fd_) < 0) fail("saving to disk");
    if (::close(std::exchange(fd_, -1)) < 0) fail("closing");
    if (::rename(temporary_.c_str(), path_.c_str()) < 0) fail("putting it in place");
    temporary_.clear();
    const std::filesystem::path directory = path_.parent_path().empty() ? "." : path_.parent_path();
    const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);  // best effort: the file itself is whole already
      ::close(dir);
    }
  }

 private:
  [[noreturn]] void fail(const char* doing) const { throwFileError(errno, path_, doing); }

  mode_t finalMode() const {
    struct stat status {};
    if (::stat(path_.c_str(), &status) == 0) return status.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
  }

  void flush() {
    const Transfer put = WriteAt(realSystemCalls(), fd_, buffer_.data(), buffer_.size(), written_);
    if (put.error != 0) throwFileError(put.error, path_, "writing");
    written_ += static_cast<off_t>(put.bytes);
    buffer_.clear();
  }

  std::filesystem::path path_;
  std::string temporary_;
  int fd_ = -1;
  off_t written_ = 0;  // the bytes the temporary file holds
  std::string buffer_;
};

bool FormatNamed(const std::string& name, Format& format) {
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
void WriteCards(CardReader& reader, Format format, bool bom,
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

int RunExport(const Arguments& arguments, CommandIo& io) {
  Format format{};
  if (!FormatNamed(arguments.value("format"), format))
    return ReportUsageError(io, "export",
                            "unknown format '" + arguments.value("format") + "' (csv, vcard, vcard3)");
  if (arguments.has("output") && arguments.value("output").empty())
    return ReportUsageError(io, "export", "--output needs a file name");
  std::optional<CardReader> reader = OpenCardFileForReading(io);
  if (!reader) return kExitFailed;
  const bool bom = arguments.has("bom");
  if (!arguments.has("output")) {
    WriteCards(*reader, format, bom, [&io](std::string_view text) { io.out << text; });
    return kExitDone;
  }
  // A file size limit then fails the write, and the temporary file is removed, instead of the
  // signal ending the program with the temporary file left behind.
  ::signal(SIGXFSZ, SIG_IGN);
  OutputFile file(io.directory / arguments.value("output"));
  WriteCards(*reader, format, bom, [&file](std::string_view text) { file.put(text); });
  file.commit();
  return kExitDone;
}

}  // namespace tf
