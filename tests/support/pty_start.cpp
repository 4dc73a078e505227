#include "support/pty_start.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <string_view>
#include <system_error>

extern char** environ;

namespace tf::testing {

namespace {

// Throws with the reason of the last failed system call.
[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Marks a descriptor close-on-exec, so that one session's child never holds another's terminal.
void CloseOnExec(int fd) {
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) Fail("fcntl(FD_CLOEXEC)");
}

// Pointers for execve over strings that outlive the call.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::vector<std::string> ChildEnvironment(const std::string& term, const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view item(*entry);
    if (item.starts_with("TERM=") || item.starts_with("COLUMNS=") || item.starts_with("LINES=")) continue;
    env.emplace_back(item);
  }
  env.push_back("TERM=" + term);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('=')) + "=";
    std::erase_if(env, [&](const std::string& item) { return item.starts_with(name); });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

PtyProcess OpenPty(int rows, int columns) {
  PtyProcess pty;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&pty.master, &pty.slave, nullptr, nullptr, &size) != 0) Fail("openpty");
  CloseOnExec(pty.master);
  CloseOnExec(pty.slave);
  if (fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK) != 0) Fail("fcntl(O_NONBLOCK)");
  return pty;
}

void StartOnPty(PtyProcess& pty, const std::filesystem::path& binary, const std::filesystem::path& directory,
                const std::string& term, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment) {
  // Everything the child needs is made before the fork: after it, only async-signal-safe calls.
  std::vector<std::string> env = ChildEnvironment(term, environment);
  std::vector<char*> envp = PointersTo(env);
  std::string path = binary.string();
  std::string dir = directory.string();
  std::vector<std::string> words = {path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = PointersTo(words);
  const int slave = pty.slave;
  pty.forked = std::chrono::steady_clock::now();
  pty.pid = fork();
  if (pty.pid < 0) Fail("fork");
  if (pty.pid == 0) {
    // login_tty: new session, the terminal as controlling terminal and as descriptors 0, 1 and 2.
    // It takes a copy, so that the parent's slave stays as it is.
    if (login_tty(dup(slave)) != 0 || chdir(dir.c_str()) != 0) _exit(126);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
}

}  // namespace tf::testing
