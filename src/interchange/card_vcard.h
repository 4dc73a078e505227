// Cards as vCards: version 4.0 or 3.0 on the way out; on the way in what real programs write,
// versions 2.1 to 4.0.
#pragma once

#include <string>

#include "cards/card_record.h"
#include "interchange/card_values.h"
#include "interchange/vcard.h"

namespace tf {

enum class VcardVersion { v3, v4 };

// One card as a vCard, BEGIN to END, CRLF line ends, folded lines.
std::string vcardOf(const CardRecord& card, VcardVersion version);

// The texts a vCard gives a card.
CardValues valuesFromVcard(const Vcard& vcard);

}  // namespace tf
