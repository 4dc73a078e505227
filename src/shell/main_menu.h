// Start-up and the main menu: the program's one loop.
#pragma once

#include <filesystem>

#include "console/terminal_device.h"
#include "screens/session.h"

namespace tf {

// Runs the whole program on a terminal device with the card file in `directory`; returns the
// exit status: 0 after Esc at the menu, non-zero after a fatal-error report.
int RunTelefiler(TerminalDevice& device, const std::filesystem::path& directory);

// Opens the card file.
void startUp(Session& s);
// The menu loop: full draw, then options until Esc at the prompt.
void MainMenu(Session& s);
// Clears the screen, takes today's date and draws the header, then the form.
void fullDraw(Session& s);
// Blanks cardBuffer and draws the blank card form.
void formDraw(Session& s);

}  // namespace tf
