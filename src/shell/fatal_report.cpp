#include "shell/fatal_report.h"

#include <string>

namespace tf {

int FatalErrorReport(Console& console, const FileError& error) {
  std::string message = error.what();
  if (!error.detail().empty()) message += "  (" + error.detail() + ")";
  // The report starts on a line of its own below whatever the screen shows; nothing is cleared.
  console.printLine("");
  console.printLine(message.substr(0, 80));
  console.print("Hit any key to return to system");
  try {
    console.waitKey();
  } catch (const QuitRequested&) {
    // Esc at the too-small-window notice is a key too; the failure still ends the run.
  }
  return kFatalExitStatus;
}

}  // namespace tf
