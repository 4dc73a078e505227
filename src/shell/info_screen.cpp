#include "shell/info_screen.h"

#include <string_view>

namespace tf {

namespace {

struct InfoLine {
  int row;
  int column;
  std::string_view text;
};

// The maker's block: credit, name and address, telephone, and the services offered.
constexpr InfoLine kMakerLines[] = {
    {5, 3, "Telefiler is written and supported by"},
    {5, 44, "Harbour Lane Software"},
    {6, 44, "Unit 4, The Old Chandlery"},
    {7, 44, "Harbour Lane"},
    {8, 44, "Porthaven"},
    {9, 44, "Cornwall"},
    {10, 44, "PV3 7QX"},
    {12, 44, "Telephone : 01632 960412"},
    {15, 3, "We also offer :"},
    {18, 5, "Card index, mailing list and contact programs written to"},
    {19, 8, "order for your own business."},
    {21, 5, "Transfer of your cards from other card index programs."},
};

// "Telefiler Ver SH1.1" with character 0 between the words, which the screen shows as blank cells.
constexpr char kProductLine[] = {'T', 'e', 'l', 'e',  'f', 'i', 'l', 'e', 'r', '\0',
                                 'V', 'e', 'r', '\0', 'S', 'H', '1', '.', '1'};

}  // namespace

void InfoScreen(Console& console) {
  console.clearScreen();
  console.moveCursor(1, 1);
  for (char c : kProductLine) console.print(std::string_view(&c, 1));
  for (const InfoLine& line : kMakerLines) {
    console.moveCursor(line.row, line.column);
    console.print(line.text);
  }
  // Row 25 lies outside the scrolling area; nothing there ends a line, so nothing scrolls.
  console.moveCursor(25, 52);
  console.print("Information Dated : 19/06/92");
  console.moveCursor(25, 1);
  console.print("Press Any Key To Continue");
  console.waitKey();
  console.clearScreen();
}

}  // namespace tf
