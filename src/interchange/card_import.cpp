#include "interchange/card_import.h"

#include <algorithm>

#include "interchange/card_csv.h"
#include "interchange/card_vcard.h"
#include "interchange/csv.h"
#include "interchange/utf8_text.h"
#include "interchange/vcard.h"
#include "text/text_ops.h"
#include "text/utf8.h"

namespace tf {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool startsVcard(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && upperCase(text.substr(start, 11)) == "BEGIN:VCARD";
}

ImportFile readVcards(std::string_view text) {
  ImportFile file;
  file.format = "vCard";
  for (const Vcard& vcard : parseVcards(text)) {
    if (!vcard.error.empty()) {
      file.records.push_back({{}, vcard.error});
    } else {
      file.records.push_back({valuesFromVcard(vcard), {}});
    }
  }
  return file;
}

// Whether a CSV is in Windows-1252, as Outlook writes it in much of the world: decided at its
// first byte above 127, which then does not begin a UTF-8 character.
bool isWindows1252(std::string_view text) {
  std::size_t i = static_cast<std::size_t>(
      std::find_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }) -
      text.begin());
  return i < text.size() && !nextCodePoint(text, i);
}

// The separator of a CSV, told from its header row: of a comma, a semicolon and a tab, the one that
// splits it into the most columns a card's text is read from; a comma when none does.
char csvSeparator(std::string_view text) {
  char best = ',';
  std::size_t most = 0;
  for (const char separator : {',', ';', '\t'}) {
    const std::size_t known = CsvColumns::knownColumns(firstCsvRecord(text, separator).fields);
    if (known > most) best = separator, most = known;
  }
  return best;
}

ImportFile readCsv(std::string_view text) {
  ImportFile file;
  file.format = "CSV";
  std::string converted;
  if (isWindows1252(text)) {
    converted = *charsetToUtf8(text, "Windows-1252");
    text = converted;
    file.charset = "Windows-1252";
  }
  const std::vector<CsvRecord> rows = parseCsv(text, csvSeparator(text));
  const auto columns = rows.empty() ? std::nullopt : CsvColumns::fromHeader(rows.front().fields);
  if (!columns) {
    file.error = "neither vCards nor CSV with a header row that names a card's columns (such as Company)";
    return file;
  }
  for (std::size_t k = 1; k < rows.size(); ++k) {
    if (rows[k].unterminated) {
      file.records.push_back({{}, "the file ends inside a quoted field"});
    } else {
      file.records.push_back({columns->values(rows[k].fields), {}});
    }
  }
  return file;
}

}  // namespace

ImportFile readImportFile(std::string_view content) {
  if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    content.remove_prefix(kByteOrderMark.size());
  if (content.find_first_not_of(" \t\r\n") == std::string_view::npos) return {"vCard", "", {}, {}};
  return startsVcard(content) ? readVcards(content) : readCsv(content);
}

}  // namespace tf
