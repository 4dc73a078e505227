/*
 * Paints the card form in two layers. BlankCard empties the card in memory and prints a fixed
 * table of labels, gaps and underscored fields; ShowCard then prints only the card's values over
 * those fields. ShowCard therefore needs the form to be on screen already, and both work on the
 * session's one cardBuffer.
 */
#include "screens/card_form.h"

#include <string>
#include <vector>

#include "text/text_ops.h"

namespace tf {

namespace {

// One item of the blank form: labels and the blanks between items on blue, fields on black.
struct FormItem {
  int row;
  int column;
  std::string text;
  bool field;
};

// Takes the width from the field layout, but the gaps in the table have fixed columns, so a
// changed width means moving them too.
std::string fill(Field field) { return repeated('_', layoutOf(field).width); }

const std::string kDateTemplate = "__/__/__";

// Row by row, left to right. Cells not named here keep what they showed before.
const std::vector<FormItem>& formItems() {
  // Built on the first call and kept for later draws. Gaps run up to the next label: on row 17, 23
  // blanks from column 24 end just before "Phone Back" at 47.
  static const std::vector<FormItem> items = {
      {10, 3, "Company   : ", false},
      {10, 15, fill(Field::company), true},
      {10, 45, blanks(2), false},
      {10, 47, "Contact : ", false},
      {10, 57, fill(Field::contact), true},

      {12, 1, blanks(2), false},
      {12, 3, "Address   : ", false},
      {12, 15, fill(Field::address1), true},
      {12, 40, blanks(7), false},
      {12, 47, "Tel No  : ", false},
      {12, 57, fill(Field::telNo), true},

      {13, 1, blanks(12), false},
      {13, 13, ": ", false},
      {13, 15, fill(Field::address2), true},
      {13, 40, blanks(7), false},
      {13, 47, "Fax No  : ", false},
      {13, 57, fill(Field::faxNo), true},

      {14, 1, blanks(12), false},
      {14, 13, ": ", false},
      {14, 15, fill(Field::address3), true},

      {15, 1, blanks(12), false},
      {15, 13, ": ", false},
      {15, 15, fill(Field::address4), true},
      {15, 40, blanks(7), false},
      {15, 47, "Last Phoned : ", false},
      {15, 61, kDateTemplate, true},

      {16, 1, blanks(12), false},
      {16, 13, ": ", false},
      {16, 15, fill(Field::address5), true},

      {17, 1, blanks(2), false},
      {17, 3, "Post Code : ", false},
      {17, 15, fill(Field::postCode), true},
      {17, 24, blanks(23), false},
      {17, 47, "Phone Back  : ", false},
      {17, 61, kDateTemplate, true},

      {20, 1, blanks(6), false},
      {20, 7, "Notes : ", false},
      {20, 15, fill(Field::notes), true},
  };
  return items;
}

}  // namespace

void BlankCard(Session& s) {
  // Discards the card in memory, so a new card must be written before this runs, as saveCard does.
  s.store.cardBuffer = blankCard();
  Console& console = s.console;
  for (const FormItem& item : formItems()) {
    if (item.field) {
      console.setColours(7, 0);
    } else {
      console.setColours(7, 1);
    }
    console.moveCursor(item.row, item.column);
    console.print(item.text);
  }
  console.setColours(7, 0);
}

void ShowCard(Session& s) {
  Console& console = s.console;
  console.setColours(7, 0);
  // Date parts are separate fields here; the slashes between them remain from the blank form.
  for (const FieldLayout& layout : kFields) {
    console.moveCursor(layout.row, layout.column);
    console.print(s.store.cardBuffer.field(layout.field));
  }
}

}  // namespace tf
