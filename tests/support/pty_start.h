// A program started on a pseudo-terminal of its own: the part of a terminal session that the
// end-to-end tests and the terminal benchmark share.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tf::testing {

// Both ends of the pseudo-terminal and the program on it.
struct PtyProcess {
  int master = -1;  // non-blocking; what the program writes is read here, keys are written here
  int slave = -1;   // the parent's own descriptor of the program's terminal; the caller closes it
  pid_t pid = -1;   // the program, leader of its own session and process group
  std::chrono::steady_clock::time_point forked;  // the moment just before the fork
};

// Our environment with TERM set and any size override removed, so that the program takes its size
// from the pseudo-terminal itself; then the caller's changes: "NAME=value" sets a variable, a bare
// "NAME" removes it.
std::vector<std::string> ChildEnvironment(const std::string& term,
                                          const std::vector<std::string>& changes = {});

// Opens a pseudo-terminal of the given size: both ends close-on-exec, the master non-blocking.
// Throws std::system_error when it cannot.
PtyProcess OpenPty(int rows, int columns);

// Starts `binary` with `arguments` on the pseudo-terminal in `directory`, with the terminal as its
// controlling one and as descriptors 0, 1 and 2, in ChildEnvironment(term, environment); sets pid
// and forked. Throws std::system_error when it cannot
// fork; a child that cannot start ends with status 126 or 127.
void StartOnPty(PtyProcess& pty, const std::filesystem::path& binary, const std::filesystem::path& directory,
                const std::string& term, const std::vector<std::string>& arguments = {},
                const std::vector<std::string>& environment = {});

}  // namespace tf::testing
