// File errors of a file the user named, said with the name as the user gave it.
#pragma once

#include <filesystem>
#include <string>

#include "cards/card_lock.h"
#include "os/file_error.h"

namespace tf {

// The error with the file it begins with (the file's own name, or that of the temporary file
// beside it that replaces it) named `given` instead, as the command line gave it:
// "/nonexistent/dir/x.csv: creating", never ".x.csv.FCKhw2: creating". Errors of other files stay.
FileError namedAsGiven(const FileError& error, const std::filesystem::path& file, const std::string& given);

// Runs `work`; a file error of `file` on the way comes out naming `given`. The card file's
// errors, and its being in use, come out as they are.
template <typename Work>
auto withGivenName(const std::filesystem::path& file, const std::string& given, Work work) {
  try {
    return work();
  } catch (const CardFileBusy&) {
    throw;
  } catch (const FileError& error) {
    throw namedAsGiven(error, file, given);
  }
}

}  // namespace tf
