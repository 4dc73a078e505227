#include "interchange/card_import.h"

#include "interchange/card_csv.h"
#include "interchange/card_vcard.h"
#include "interchange/csv.h"
#include "interchange/vcard.h"
#include "text/text_ops.h"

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

ImportFile readCsv(std::string_view text) {
  ImportFile file;
  file.format = "CSV";
  const std::vector<CsvRecord> rows = parseCsv(text);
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
  return startsVcard(content) ? readVcards(content) : readCsv(content);
}

}  // namespace tf
