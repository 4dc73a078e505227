// The fatal-error report: the one place where a failing file operation ends the program.
#pragma once

#include "cards/record_file.h"
#include "console/console.h"

namespace tf {

// Shows the failure's message and "Hit any key to return to system", waits for a key, and
// returns the exit status to end with.
int FatalErrorReport(Console& console, const FileError& error);

inline constexpr int kFatalExitStatus = 1;

// The report's message when the program cannot get the memory it needs.
inline constexpr const char* kOutOfMemory = "Out of memory";

}  // namespace tf
