// A vCard file kept line for line, so that rewriting what a card holds changes those properties
// only: every other property, parameter, group, fold and line end stays as the file had it.
#pragma once

#include <string>
#include <string_view>

#include "cards/card_record.h"
#include "interchange/card_vcard.h"

namespace tf {

// The file a new card gets: what export writes for it, with its UID after the VERSION line.
std::string newCardVcard(const CardRecord& card, VcardVersion version, std::string_view uid);

// The file's text with what the card holds changed from `from` to `to`: for each field that
// differs, the property it came from (the first FN, N, ORG, NOTE and X-TELEFILER- dates, KIND in
// 4.0, the ADR the address came from, the voice and the fax TEL the numbers came from) is
// rewritten, added or removed. Properties whose field is the same are left as they are.
std::string rewrittenVcard(std::string_view text, const CardRecord& from, const CardRecord& to);

}  // namespace tf
