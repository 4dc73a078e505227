// Telefiler: a keyboard card index of business contacts for the terminal.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "console/posix_terminal.h"
#include "shell/main_menu.h"

int main(int argc, char**) {
  if (argc > 1) {
    std::fputs("telefiler: takes no arguments; run it in the directory that holds your card file tfc1\n",
               stderr);
    return 2;
  }
  if (!tf::PosixTerminal::isTerminal(0, 1)) {
    std::fputs("telefiler: needs a terminal: standard input and output must both be a terminal\n", stderr);
    return 2;
  }
  if (const auto refusal = tf::screenRefusal(std::getenv("TERM"))) {
    std::fputs(refusal->c_str(), stderr);
    return 2;
  }
  int status = 70;
  try {
    tf::PosixTerminal terminal(0, 1);
    status = tf::RunTelefiler(terminal, ".");
  } catch (const std::exception& error) {
    // The terminal's guard has restored every mode by the time we get here.
    std::fprintf(stderr, "telefiler: %s\n", error.what());
  }
  return status;
}
