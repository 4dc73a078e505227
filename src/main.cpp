// Telefiler: a keyboard card index of business contacts for the terminal. With no command it is
// the card screen; otherwise it runs one of the commands of the table.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string_view>
#include <vector>

#include "cards/record_file.h"
#include "commands/command_line.h"
#include "commands/command_table.h"
#include "console/posix_terminal.h"
#include "shell/main_menu.h"
#include "text/calendar_date.h"

namespace {

// The card screen on the real terminal, in the current directory.
int runScreen() {
  if (!tf::PosixTerminal::isTerminal(0, 1)) {
    std::fputs("telefiler: needs a terminal: standard input and output must both be a terminal\n", stderr);
    return 2;
  }
  if (const auto refusal = tf::screenRefusal(std::getenv("TERM"))) {
    std::fputs(refusal->c_str(), stderr);
    return 2;
  }
  // A file size limit then fails the save, which puts the card back and shows the fatal-error
  // report, instead of the signal killing the program with a torn card and a raw terminal.
  ::signal(SIGXFSZ, SIG_IGN);
  int status = 70;
  try {
    tf::PosixTerminal terminal(0, 1);
    status = tf::RunTelefiler(terminal, ".");
  } catch (const std::bad_alloc&) {
    // Only before the screen is up or within its own report; the terminal is restored already.
    std::fputs("telefiler: out of memory\n", stderr);
    status = 1;
  } catch (const std::exception& error) {
    // The terminal's guard has restored every mode by the time we get here.
    std::fprintf(stderr, "telefiler: %s\n", error.what());
  }
  return status;
}

// -C DIR: everything after it works in DIR, as if the program had been started there.
bool enterDirectory(const std::string& directory) {
  if (::chdir(directory.c_str()) == 0) return true;
  const int errorNumber = errno;
  // A directory that is not there is a path not found, not a file; a file is not a directory.
  const std::string reason = errorNumber == ENOTDIR
                                 ? "not a directory"
                                 : tf::fileErrorMessage(errorNumber == ENOENT ? ENOTDIR : errorNumber);
  std::fprintf(stderr, "telefiler: %s: %s\n", directory.c_str(), reason.c_str());
  return false;
}

// Runs a command with the program's own streams; output that could not be written is a failure,
// so that `telefiler find ACME > /dev/full` does not end as if done.
int runCommandLine(const tf::CommandLine& line) {
  tf::CommandIo io{std::cin, std::cout, std::cerr, ".", tf::clockToday()};
  int status = tf::answerCommandLine(line, tf::commandTable(), io);
  errno = 0;
  std::cout.flush();
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout;
  const int errorNumber = errno != 0 ? errno : EIO;
  if (!written && status == tf::kExitDone) {
    std::fprintf(stderr, "telefiler: standard output: %s\n", tf::fileErrorMessage(errorNumber).c_str());
    status = tf::kExitFailed;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> words(argv + 1, argv + argc);
  const tf::CommandLine line = tf::parseCommandLine(words, tf::commandTable());
  const bool works =
      line.action == tf::CommandLine::Action::screen || line.action == tf::CommandLine::Action::command;
  if (works && !line.directory.empty() && !enterDirectory(line.directory)) return tf::kExitFailed;
  if (line.action == tf::CommandLine::Action::screen) return runScreen();
  return runCommandLine(line);
}
