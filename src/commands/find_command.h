// `telefiler find [--full] TEXT...`: the cards that hold a text.
#pragma once

#include <string>
#include <string_view>

#include "cards/card_record.h"
#include "commands/arguments.h"

namespace tf {

// Whether a card holds a text: in any field, letter case ignored, the fill never matched; and,
// when the text is a telephone number (digits, blanks and points, at least one digit), in the
// digits of the telephone or fax whatever their blanks and points.
class CardMatcher {
 public:
  explicit CardMatcher(std::string_view text);
  bool matches(const CardRecord& card) const;

 private:
  std::string upperText_;
  std::string digits_;  // empty when the text is not a telephone number
};

// The options of `find`.
struct FindOptions {
  bool full = false;  // every field under its label
};

// Prints "NUMBER<TAB>company<TAB>contact<TAB>telephone" for each card that holds the text, in
// card order (--full: every field under its label). Exit status 0, 1 when no card holds it or for
// a file error.
int RunFind(const FindOptions& options, const Operands& operands, CommandIo& io);

}  // namespace tf
