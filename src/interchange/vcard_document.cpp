#include "interchange/vcard_document.h"

#include <optional>
#include <vector>

#include "interchange/card_texts.h"
#include "interchange/card_values.h"
#include "interchange/vcard.h"
#include "text/text_ops.h"

namespace tf {

namespace {

// One content line as the file holds it: its physical lines with their line ends, and the line
// unfolded and read.
struct DocumentLine {
  std::string raw;
  std::string unfolded;
  int depth = 0;  // 1 inside the card; 0 outside it, 2 and more in a card nested in it
  std::optional<VcardProperty> property;
};

// The items of a head or a structured value, split at the separator outside quotes (a head) or
// not after a backslash (a value); the items keep their escapes.
std::vector<std::string> splitItems(std::string_view text, char separator, bool quotes) {
  std::vector<std::string> items(1);
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quotes && c == '"') quoted = !quoted;
    if (!quotes && c == '\\' && i + 1 < text.size()) {
      items.back() += text.substr(i, 2);
      ++i;
    } else if (c == separator && !quoted) {
      items.emplace_back();
    } else {
      items.back() += c;
    }
  }
  return items;
}

std::string joinItems(const std::vector<std::string>& items, char separator) {
  std::string joined;
  for (std::size_t k = 0; k < items.size(); ++k)
    joined += (k > 0 ? std::string(1, separator) : "") + items[k];
  return joined;
}

// The property a single unfolded line is, through the vCard reader.
std::optional<VcardProperty> propertyOf(const std::string& unfolded) {
  const std::vector<Vcard> cards = parseVcards("BEGIN:VCARD\r\n" + unfolded + "\r\nEND:VCARD\r\n");
  if (cards.size() != 1 || !cards[0].error.empty() || cards[0].properties.size() != 1) return std::nullopt;
  return cards[0].properties[0];
}

class VcardDocument {
 public:
  explicit VcardDocument(std::string_view text) {
    split(text);
    readLines();
  }

  std::string text() const {
    std::string out;
    for (const DocumentLine& line : lines_) out += line.raw;
    return out;
  }

  bool isVersion4() const {
    const std::size_t k = first("VERSION");
    return k != kNone && trimTrailing(trimLeading(lines_[k].property->value)) == "4.0";
  }

  void rewrite(const CardRecord& from, const CardRecord& to);

 private:
  static constexpr std::size_t kNone = VcardSources::kNone;

  // The physical lines, each with its line end, joined into content lines. A byte-order mark at
  // the start stays in the text, but not in the first line's content.
  void split(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const std::size_t mark = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string_view::npos) end = text.size();
      const std::size_t content = end;
      if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
      if (end < text.size()) ++end;
      if (lineEnd_.empty() && content < end) lineEnd_ = std::string(text.substr(content, end - content));
      const std::size_t from = start == 0 ? std::min(mark, content) : start;
      addPhysical(text.substr(start, end - start), text.substr(from, content - from));
      start = end;
    }
    if (lineEnd_.empty()) lineEnd_ = "\r\n";
  }

  void addPhysical(std::string_view raw, std::string_view content) {
    const bool folded = !lines_.empty() && !content.empty() && (content[0] == ' ' || content[0] == '\t');
    if (!lines_.empty() && continuesQuotedPrintable(lines_.back().unfolded)) {
      lines_.back().raw += raw;
      lines_.back().unfolded.pop_back();
      lines_.back().unfolded += content;
    } else if (folded) {
      lines_.back().raw += raw;
      lines_.back().unfolded += content.substr(1);
    } else {
      lines_.push_back({std::string(raw), std::string(content), 0, std::nullopt});
    }
  }

  // Reads the properties of the first card; marks where it ends.
  void readLines() {
    int depth = 0;
    bool seen = false;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
      DocumentLine& line = lines_[k];
      const std::string marker = upperCase(trimTrailing(line.unfolded));
      if (marker == "BEGIN:VCARD") {
        if (seen && depth == 0) break;
        seen = true;
        ++depth;
      } else if (marker == "END:VCARD" && depth > 0) {
        if (--depth == 0 && end_ == kNone) end_ = k;
        continue;
      } else if (depth == 1) {
        line.property = propertyOf(line.unfolded);
      }
      line.depth = depth;
    }
    if (end_ == kNone) end_ = lines_.size();
  }

  std::size_t first(std::string_view name) const {
    for (std::size_t k = 0; k < end_; ++k)
      if (lines_[k].depth == 1 && lines_[k].property && lines_[k].property->name == name) return k;
    return kNone;
  }

  VcardSources sources() const;

  // The head of a line (group, name, parameters) less the parameters named in `dropped`, which
  // no longer hold once the value is rewritten as plain UTF-8 text.
  std::string headOf(std::size_t k, std::initializer_list<std::string_view> dropped) const {
    const std::string& unfolded = lines_[k].unfolded;
    std::vector<std::string> items = splitItems(unfolded.substr(0, valueColon(unfolded)), ';', true);
    std::vector<std::string> kept = {items[0]};
    for (std::size_t i = 1; i < items.size(); ++i) {
      const std::string item = upperCase(items[i]);
      const std::string name = item.substr(0, item.find('='));
      bool drop = name == "QUOTED-PRINTABLE" || name == "8BIT";
      for (const std::string_view d : dropped) drop = drop || name == d;
      if (!drop) kept.push_back(items[i]);
    }
    return joinItems(kept, ';');
  }

  std::string rawOf(const std::string& unfolded) const {
    std::string folded = vcardLine(unfolded);
    if (lineEnd_ == "\r\n") return folded;
    std::string out;
    for (std::size_t i = 0; i < folded.size(); ++i) {
      if (folded.compare(i, 2, "\r\n") == 0) {
        out += lineEnd_;
        ++i;
      } else {
        out += folded[i];
      }
    }
    return out;
  }

  // Puts `unfolded` in place of line k, or after the card's last property when k is kNone; an
  // empty `unfolded` removes line k.
  void put(std::size_t k, const std::string& unfolded) {
    if (k == kNone && unfolded.empty()) return;
    if (k == kNone) {
      added_.push_back(rawOf(unfolded));
    } else if (unfolded.empty()) {
      lines_[k].raw.clear();
    } else {
      lines_[k].raw = rawOf(unfolded);
    }
  }

  // A text property: the first of its name rewritten with the new value, added, or removed when
  // the value is empty.
  void putText(std::string_view name, const std::string& value) {
    const std::size_t k = first(name);
    if (value.empty()) return put(k, "");
    const std::string head = k == kNone ? std::string(name) : headOf(k, {"ENCODING", "CHARSET"});
    put(k, head + ":" + vcardEscape(value));
  }

  void putNames(const CardRecord& to, bool contactChanged, bool companyChanged);
  void putAddress(const CardRecord& to, bool linesChanged);
  void putNumber(std::size_t k, const std::string& number, const char* type);

  std::vector<DocumentLine> lines_;
  std::string lineEnd_;
  std::size_t end_ = kNone;  // the END:VCARD of the card
  std::vector<std::string> added_;

 public:
  // The text with the added lines before the card's end.
  std::string rewrittenText() const {
    std::string out;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
      if (k == end_)
        for (const std::string& line : added_) out += line;
      out += lines_[k].raw;
    }
    if (end_ == lines_.size())
      for (const std::string& line : added_) out += line;
    return out;
  }
};

// The properties of the card, by the rule that reads a card's address and numbers.
VcardSources VcardDocument::sources() const {
  VcardSources sources(isVersion4());
  for (std::size_t k = 0; k < end_; ++k)
    if (lines_[k].depth == 1 && lines_[k].property) sources.consider(*lines_[k].property, k);
  return sources;
}

// FN from the contact, or the company when there is none; N from the contact; ORG's first
// component from the company; in 4.0 KIND:org for a card without a contact.
void VcardDocument::putNames(const CardRecord& to, bool contactChanged, bool companyChanged) {
  const std::string contact = exportedText(to, Field::contact);
  const std::string company = exportedText(to, Field::company);
  const std::size_t fn = first("FN");
  put(fn, (fn == kNone ? std::string("FN") : headOf(fn, {"ENCODING", "CHARSET"})) + ":" +
              vcardEscape(contact.empty() ? company : contact));
  if (contactChanged) {
    const std::size_t n = first("N");
    put(n, (n == kNone ? std::string("N") : headOf(n, {"ENCODING", "CHARSET"})) + ":" + vcardEscape(contact) +
               ";;;;");
    if (isVersion4()) {
      const std::size_t kind = first("KIND");
      if (contact.empty()) {
        put(kind, "KIND:org");
      } else if (kind != kNone && upperCase(trimTrailing(lines_[kind].property->value)) == "ORG") {
        put(kind, "");
      }
    }
  }
  if (companyChanged) {
    const std::size_t org = first("ORG");
    std::vector<std::string> parts =
        org == kNone
            ? std::vector<std::string>{""}
            : splitItems(lines_[org].unfolded.substr(valueColon(lines_[org].unfolded) + 1), ';', false);
    parts[0] = vcardEscape(company);
    const bool empty = joinItems(parts, ';').find_first_not_of(';') == std::string::npos;
    put(org, empty ? ""
                   : (org == kNone ? std::string("ORG") : headOf(org, {"ENCODING", "CHARSET"})) + ":" +
                         joinItems(parts, ';'));
  }
}

// The components of a value, each with its escapes: those of a 2.1 file's line breaks, undone by
// its quoted-printable, written again.
std::vector<std::string> escapedComponents(std::string_view value) {
  std::vector<std::string> parts = vcardComponents(value);
  for (std::string& part : parts) part = vcardEscape(part);
  return parts;
}

// Puts the card's address lines back into the components of the ADR they were read from, line for
// line; false, with nothing put, when the card no longer has one line for each line read from
// them: as many lines, and none empty that was not (an empty line inside the street may be filled).
bool putLinesInPlace(const std::vector<std::string>& components, const CardRecord& to,
                     std::vector<std::string>& parts) {
  const std::vector<AddressLine> read = addressLinesOf(components);
  const std::vector<std::string> lines = streetLines(vcardStreet(to));
  if (lines.size() != read.size()) return false;
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (lines[k].empty() && !read[k].text.empty()) return false;
  std::vector<std::string> put(parts.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string& part = put[read[k].component];
    if (k > 0 && read[k - 1].component == read[k].component) part += '\n';
    part += lines[k];
  }
  for (const std::size_t c : kAddressLineComponents) parts[c] = vcardEscape(put[c]);
  return true;
}

// New address lines go back into the components they were read from while the card has a line for
// each; otherwise they take the whole street (the other components the lines came from emptied). A
// new post code alone replaces only the post code.
void VcardDocument::putAddress(const CardRecord& to, bool linesChanged) {
  const std::size_t adr = sources().address();
  const std::vector<std::string> components =
      adr == kNone ? std::vector<std::string>() : vcardComponents(lines_[adr].property->value);
  std::vector<std::string> parts =
      adr == kNone ? std::vector<std::string>(7) : escapedComponents(lines_[adr].property->value);
  parts.resize(std::max<std::size_t>(parts.size(), 7));
  if (linesChanged && !putLinesInPlace(components, to, parts)) {
    for (const std::size_t k : kAddressLineComponents) parts[k].clear();
    parts[kStreetComponent] = vcardEscape(vcardStreet(to));
  }
  parts[kPostCodeComponent] = vcardEscape(exportedText(to, Field::postCode));
  const bool empty = joinItems(parts, ';').find_first_not_of(';') == std::string::npos;
  const std::string head = adr == kNone ? std::string("ADR;TYPE=work") : headOf(adr, {"ENCODING", "CHARSET"});
  put(adr, empty ? "" : head + ":" + joinItems(parts, ';'));
}

// A number as text: in 4.0 said so with VALUE=text, as its default is a URI.
void VcardDocument::putNumber(std::size_t k, const std::string& number, const char* type) {
  if (number.empty()) return put(k, "");
  std::string head = k == kNone ? std::string("TEL") : headOf(k, {"ENCODING", "CHARSET", "VALUE"});
  if (isVersion4()) {
    const std::size_t semicolon = head.find(';');
    head.insert(semicolon == std::string::npos ? head.size() : semicolon, ";VALUE=text");
  }
  if (k == kNone) head += std::string(";TYPE=") + type;
  put(k, head + ":" + vcardEscape(number));
}

void VcardDocument::rewrite(const CardRecord& from, const CardRecord& to) {
  const auto changed = [&](Field field) { return from.field(field) != to.field(field); };
  bool linesChanged = false;
  for (Field line : {Field::address1, Field::address2, Field::address3, Field::address4, Field::address5})
    linesChanged = linesChanged || changed(line);
  if (changed(Field::contact) || changed(Field::company))
    putNames(to, changed(Field::contact), changed(Field::company));
  if (linesChanged || changed(Field::postCode)) putAddress(to, linesChanged);
  const VcardSources numbers = sources();
  if (changed(Field::telNo)) putNumber(numbers.telephone(), exportedText(to, Field::telNo), "work,voice");
  if (changed(Field::faxNo)) putNumber(numbers.fax(), exportedText(to, Field::faxNo), "work,fax");
  if (changed(Field::notes)) putText("NOTE", exportedText(to, Field::notes));
  const auto dateChanged = [&](Field day) {
    const int d = static_cast<int>(day);
    return changed(day) || changed(static_cast<Field>(d + 1)) || changed(static_cast<Field>(d + 2));
  };
  if (dateChanged(Field::lastPhonedDay))
    putText("X-TELEFILER-LAST-PHONED", exportedDate(to, Field::lastPhonedDay));
  if (dateChanged(Field::phoneBackDay))
    putText("X-TELEFILER-PHONE-BACK", exportedDate(to, Field::phoneBackDay));
}

}  // namespace

std::string newCardVcard(const CardRecord& card, VcardVersion version, std::string_view uid) {
  std::string text = vcardOf(card, version);
  const std::size_t afterVersion = text.find("\r\n", text.find("VERSION:")) + 2;
  text.insert(afterVersion, vcardLine("UID:" + std::string(uid)));
  return text;
}

std::string rewrittenVcard(std::string_view text, const CardRecord& from, const CardRecord& to) {
  VcardDocument document(text);
  document.rewrite(from, to);
  return document.rewrittenText();
}

}  // namespace tf
