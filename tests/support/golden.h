// Building expected screen rows for golden comparisons.
#pragma once

#include <string>
#include <string_view>

namespace tf::testing {

// An 80-character row of blanks (or of `fill`) with texts put at given columns.
class Row {
 public:
  explicit Row(char fill = ' ') : text_(80, fill) {}
  Row& put(int column, std::string_view text) {
    text_.replace(column - 1, text.size(), text);
    return *this;
  }
  operator std::string() const { return text_; }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// The menu's screen text after start-up with the date shown as 15/06/92 and the blank form.
inline std::string MenuScreenText(std::string_view date = "15/06/92") {
  const std::string u30(30, '_'), u25(25, '_'), u21(21, '_'), u15(15, '_'), u9(9, '_'), u63(63, '_');
  const std::string rows[25] = {
      Row().put(1, "Esc = Quit").put(14, "I = Info").put(65, "Date : ").put(72, date),
      Row(),
      Row('='),
      Row()
          .put(2, "A = Add New Records")
          .put(23, "F = Find / Alter Record")
          .put(48, "D = Delete Record")
          .put(67, "T = To Phone"),
      Row().put(2, "V = View All"),
      Row('='),
      Row(),
      Row(),
      Row(),
      Row().put(3, "Company   : ").put(15, u30).put(47, "Contact : ").put(57, u21),
      Row(),
      Row().put(3, "Address   : ").put(15, u25).put(47, "Tel No  : ").put(57, u15),
      Row().put(13, ": ").put(15, u25).put(47, "Fax No  : ").put(57, u15),
      Row().put(13, ": ").put(15, u25),
      Row().put(13, ": ").put(15, u25).put(47, "Last Phoned : ").put(61, "__/__/__"),
      Row().put(13, ": ").put(15, u25),
      Row().put(3, "Post Code : ").put(15, u9).put(47, "Phone Back  : ").put(61, "__/__/__"),
      Row(),
      Row(),
      Row().put(7, "Notes : ").put(15, u63),
      Row(),
      Row(),
      Row(),
      Row().put(25, "Enter Option : "),
      Row(),
  };
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// The colours of the same screen: "b" white on blue, "k" white on black (fields and the answer cell).
inline std::string MenuScreenColours() {
  std::string text;
  for (int row = 1; row <= 25; ++row) {
    Row r('b');
    switch (row) {
      case 10:
        r.put(15, std::string(30, 'k')).put(57, std::string(21, 'k'));
        break;
      case 12:
      case 13:
        r.put(15, std::string(25, 'k')).put(57, std::string(15, 'k'));
        break;
      case 14:
      case 16:
        r.put(15, std::string(25, 'k'));
        break;
      case 15:
        r.put(15, std::string(25, 'k')).put(61, std::string(8, 'k'));
        break;
      case 17:
        r.put(15, std::string(9, 'k')).put(61, std::string(8, 'k'));
        break;
      case 20:
        r.put(15, std::string(63, 'k'));
        break;
      case 24:
        r.put(40, "k");
        break;
      default:
        break;
    }
    text += r.str() + "\n";
  }
  return text;
}

// The information screen, all white on blue. The product line's separators are character 0, held
// as such in the cells; row 25 holds its two items without having scrolled the rows above.
inline std::string InfoScreenText() {
  std::string rows[25];
  for (std::string& row : rows) row = Row();
  rows[0] = Row().put(1, std::string("Telefiler\0Ver\0SH1.1", 19));
  rows[4] = Row().put(3, "Telefiler is written and supported by").put(44, "Harbour Lane Software");
  rows[5] = Row().put(44, "Unit 4, The Old Chandlery");
  rows[6] = Row().put(44, "Harbour Lane");
  rows[7] = Row().put(44, "Porthaven");
  rows[8] = Row().put(44, "Cornwall");
  rows[9] = Row().put(44, "PV3 7QX");
  rows[11] = Row().put(44, "Telephone : 01632 960412");
  rows[14] = Row().put(3, "We also offer :");
  rows[17] = Row().put(5, "Card index, mailing list and contact programs written to");
  rows[18] = Row().put(8, "order for your own business.");
  rows[20] = Row().put(5, "Transfer of your cards from other card index programs.");
  rows[24] = Row().put(1, "Press Any Key To Continue").put(52, "Information Dated : 19/06/92");
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// A whole screen in white on blue.
inline std::string AllBlueColours() {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += Row('b').str() + "\n";
  return text;
}

}  // namespace tf::testing
