// Running the program as if the disk were full: in a child process whose files may not grow past a
// given size, so every write beyond it fails as a full disk would.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "shell/main_menu.h"
#include "support/fake_terminal.h"

namespace tf::testing {

// What the child tells its parent besides the program's own exit status.
inline constexpr int kNoFatalReport = 98;
inline constexpr int kScriptLeftOver = 97;
inline constexpr int kThrew = 96;

// Runs the program on the terminal's script in `dir`, with files limited to `limit` bytes, and
// returns how the child ended: the program's exit status when its last frame shows `message` and
// "Hit any key to return to system" on the two bottom rows of the scrolling area and every key was
// read, else one of the codes above. -1 when the child did not end normally.
inline int RunOnAFullDisk(FakeTerminal& terminal, const std::filesystem::path& dir, rlim_t limit,
                          const std::string& message) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    int status = kThrew;
    try {
      status = RunTelefiler(terminal, dir);
      const TextScreen& screen = terminal.lastFrame;
      if (screen.rowText(23).find(message) == std::string::npos ||
          screen.rowText(24).find("Hit any key to return to system") == std::string::npos) {
        status = kNoFatalReport;
      } else if (!terminal.script.empty()) {
        status = kScriptLeftOver;
      }
    } catch (...) {
    }
    _exit(status);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace tf::testing
