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
  console.waitKey();
  return kFatalExitStatus;
}

}  // namespace tf
