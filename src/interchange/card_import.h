// The records of a file to import, its format read from its content: vCards, or CSV with a header
// row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interchange/card_values.h"

namespace tf {

struct ImportRecord {
  CardValues values;
  std::string reason;  // why the record cannot be read; empty when it can
};

struct ImportFile {
  const char* format = "";   // "vCard" or "CSV"
  const char* charset = "";  // "Windows-1252" when a CSV was read as that; empty for UTF-8
  std::vector<ImportRecord> records;
  std::string error;  // why the file is neither; empty when it is one
};

// Reads a whole file's text (UTF-8, with or without a byte-order mark; a CSV also in Windows-1252).
// A file with nothing in it but blanks and line ends, such as the export of an empty card file,
// holds no record.
ImportFile readImportFile(std::string_view content);

}  // namespace tf
