/*
 * Puts the name the user typed in place of the file name that heads an error's detail, and passes
 * other errors through unchanged.
 */
#include "commands/named_file.h"

namespace tf {

FileError namedAsGiven(const FileError& error, const std::filesystem::path& file, const std::string& given) {
  const std::string& detail = error.detail();
  const std::size_t colon = detail.find(": ");
  const std::string named = detail.substr(0, colon);
  const std::string own = file.filename().string();
  // A temporary beside the file is ".NAME.XXXXXX".
  const bool temporary = named.starts_with("." + own + ".");
  // An empty own name would make the temporary's prefix "..", so it is never matched.
  if (own.empty() || (named != own && !temporary)) return error;
  return FileError(error.what(), given + (colon == std::string::npos ? "" : detail.substr(colon)));
}

}  // namespace tf
