#include "shell/main_menu.h"

#include <new>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "screens/card_entry.h"
#include "screens/card_form.h"
#include "screens/card_scan.h"
#include "screens/delete_screen.h"
#include "screens/find_view.h"
#include "screens/phone_back.h"
#include "shell/fatal_report.h"
#include "shell/info_screen.h"
#include "text/text_ops.h"

namespace tf {

namespace {

using Screen = void (*)(Session&);

// An option of the menu: the title drawn on row 8 before its screen runs, filling the 80 columns.
struct MenuEntry {
  std::string_view option;
  Title title;
  Screen screen;
};

constexpr MenuEntry kCardScreens[] = {
    {"A", {32, "Add New Records", 33}, CardEntry},  {"F", {34, "Find Record", 35}, FindViewScreen},
    {"D", {32, "Delete Record", 35}, DeleteScreen}, {"T", kToPhoneTitle, PhoneBackList},
    {"V", {35, "View All", 37}, FindViewScreen},
};

// Every menu title fills row 8 exactly.
constexpr bool fillsTheRow(const Title& title) {
  return title.dashesBefore + static_cast<int>(title.text.size()) + title.dashesAfter == 80;
}
static_assert(fillsTheRow(kCardScreens[0].title) && fillsTheRow(kCardScreens[1].title) &&
              fillsTheRow(kCardScreens[2].title) && fillsTheRow(kCardScreens[3].title) &&
              fillsTheRow(kCardScreens[4].title));

// A fixed text of the header and where it starts.
struct HeaderLabel {
  int row;
  int column;
  std::string_view text;
};

// The keys of row 1 and the options between the two rules.
constexpr HeaderLabel kHeaderLabels[] = {
    {1, 1, "Esc = Quit"},          {1, 14, "I = Info"},
    {4, 2, "A = Add New Records"}, {4, 23, "F = Find / Alter Record"},
    {4, 48, "D = Delete Record"},  {4, 67, "T = To Phone"},
    {5, 2, "V = View All"},
};

// Rows 1 to 6: the keys, today's date, and the options between two rules of "=".
void drawHeader(Session& s) {
  Console& console = s.console;
  for (const HeaderLabel& label : kHeaderLabels) {
    console.moveCursor(label.row, label.column);
    console.print(label.text);
  }
  console.moveCursor(1, 65);
  console.print("Date : " + dayMonthYear(s.today));
  for (const int row : {3, 6}) {
    console.moveCursor(row, 1);
    console.print(repeated('=', 80));
  }
}

// Reads one option letter at row 24, column 40. Returns false when the user quits with Esc.
bool optionPrompt(Session& s) {
  Console& console = s.console;
  console.setColours(7, 1);
  console.blankRow(24);
  // Up ends the answer just as Enter does.
  if (askOnRow24(s, 25, "Enter Option : ", 40) == EditEnd::esc) return false;
  s.menuOption = upperCase(s.editBuffer);
  console.blankRow(24);
  return true;
}

const MenuEntry* findCardScreen(std::string_view option) {
  for (const MenuEntry& entry : kCardScreens) {
    if (entry.option == option) return &entry;
  }
  return nullptr;
}

}  // namespace

void startUp(Session& s) { OpenCardFile(s.store); }

void fullDraw(Session& s) {
  Console& console = s.console;
  console.setColours(7, 1);
  console.clearScreen();
  s.today = console.todayDate();
  drawHeader(s);
  formDraw(s);
}

void formDraw(Session& s) { BlankCard(s); }

void MainMenu(Session& s) {
  fullDraw(s);
  while (optionPrompt(s)) {
    if (const MenuEntry* entry = findCardScreen(s.menuOption)) {
      drawTitle(s.console, entry->title);
      entry->screen(s);
      formDraw(s);
    } else if (s.menuOption == "I") {
      InfoScreen(s.console);
      fullDraw(s);
    } else {
      // A refused option: only the prompt is drawn again; the form keeps what it shows.
      s.console.errorTone();
    }
  }
}

int RunTelefiler(TerminalDevice& device, const std::filesystem::path& directory) {
  Console console(device);
  Session s(console);
  s.store.directory = directory;
  try {
    startUp(s);
    MainMenu(s);
    console.flush();
  } catch (const FileError& error) {
    return FatalErrorReport(console, error);
  } catch (const std::bad_alloc&) {
    // What was being built is freed on the way here, so the report's few bytes are there; a save
    // or a deletion that could not get its memory has left tfc1 as it was.
    return FatalErrorReport(console, FileError(kOutOfMemory));
  } catch (const QuitRequested&) {
    // Esc at the terminal's too-small-window notice: the program ends as after Esc at the menu.
  }
  return 0;
}

}  // namespace tf
