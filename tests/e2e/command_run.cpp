/*
 * Runs the program under test as a child with its input and both outputs on pipes, and holds the
 * file and shell helpers used around such runs. RunCommand readies the pipes and argument arrays,
 * forks, and lets the child set its limits and descriptors before execve. The parent then drops
 * the child's pipe ends, Exchange moves the bytes, and Reap collects the status. Reading comes
 * before reaping because a program blocked on a full pipe could not exit.
 */
#include "e2e/command_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tf::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, never negative.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Pointers for execve over strings that outlive the call.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  // The pointers aim into the strings themselves, so the vector must not grow or change
  // afterwards; execve finds the end by the null.
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Gives the input, then reads both outputs until the program closes them or the limit runs out.
void Exchange(int in, int out, int err, std::string input, PlainRun& run, Clock::time_point deadline) {
  std::vector<pollfd> fds = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  if (!input.empty()) {
    fds.push_back({in, POLLOUT, 0});
  } else {
    // With nothing to send, closing at once gives the program end of file instead of a wait.
    close(in);
  }
  while (!fds.empty() && MillisecondsLeft(deadline) > 0) {
    // A timeout gives 0 and an interrupting signal -1; both go back to the deadline check above.
    if (poll(fds.data(), fds.size(), MillisecondsLeft(deadline)) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t n;
      if (fds[i].fd == in) {
        n = write(in, input.data(), input.size());
        // What was taken leaves the front, so a short write resumes at the next byte. Once the
        // input is empty, control falls through to the close, which tells the program its input
        // has ended.
        if (n > 0) input.erase(0, static_cast<std::size_t>(n));
        if (n > 0 && !input.empty()) continue;
      } else {
        char buffer[4096];
        n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) (fds[i].fd == out ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
      }
      close(fds[i].fd);
      fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      // The erase shifted the later entries, so the scan stops here and poll starts afresh.
      break;
    }
  }
  for (const pollfd& fd : fds) close(fd.fd);
}

// The exit status (128 + signal when killed by one); after the deadline the program is killed and
// gives nothing.
std::optional<int> Reap(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  while (true) {
    // WNOHANG returns at once, which lets the loop look at the deadline between naps of 2 ms.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      // This wait may block: SIGKILL cannot be caught, and the child must be collected or it stays
      // a zombie.
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    usleep(2000);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace

PlainRun RunCommand(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                    const CommandOptions& options) {
  int in[2], out[2], err[2];
  // Close-on-exec rids the new program of these ends; the dup2 copies on 0, 1 and 2 lack the flag
  // and survive. Were the child to keep in[1], it would never see its input end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2 failed");
  }
  std::vector<std::string> words = {options.memoryLimit ? std::string(TELEFILER_PLAIN_BINARY)
                                                        : TelefilerBinary().string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = options.environment;
  std::vector<char*> argv = PointersTo(words);
  std::vector<char*> envp = PointersTo(environment);
  const std::string dir = directory.string();
  int outputFile = -1;
  if (options.outputFile) outputFile = open(options.outputFile->c_str(), O_WRONLY | O_CLOEXEC);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A session of its own: no controlling terminal to be found by any way.
    setsid();
    const int output = options.outputFile ? outputFile : out[1];
    if (options.fileSizeLimit) {
      const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.memoryLimit) {
      const rlimit limit{*options.memoryLimit, *options.memoryLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (dup2(in[0], 0) < 0 || dup2(output, 1) < 0 || dup2(err[1], 2) < 0 || chdir(dir.c_str()) != 0)
      _exit(126);
    execve(argv[0], argv.data(), envp.data());
    // Status 127 means execve failed, 126 that the setup before it did. _exit leaves alone the
    // stdio buffers copied from the parent.
    _exit(127);
  }
  // While the parent held out[1] or err[1], its reads would never reach end of file.
  for (const int fd : {in[0], out[1], err[1], outputFile}) {
    if (fd >= 0) close(fd);
  }
  // A program that does not read its input must not stop the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  PlainRun run;
  const auto deadline = Clock::now() + kExitLimit;
  Exchange(in[1], out[0], err[0], options.input, run, deadline);
  // One second beyond the exchange's limit, for a program that closes its outputs just before it
  // exits.
  run.exitStatus = Reap(pid, deadline + milliseconds(1000));
  return run;
}

Shell Sh(const std::filesystem::path& directory, const std::string& command) {
  // The parentheses make 2>&1 cover the whole of a compound command, not just its last part.
  const std::string line = "cd '" + directory.string() + "' && (" + command + ") 2>&1";
  FILE* pipe = ::popen(line.c_str(), "r");
  Shell result{-1, {}};
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool Installed(const char* program) {
  return Sh("/", std::string("command -v ") + program + " >/dev/null").status == 0;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

void WriteCardFile(const std::filesystem::path& directory, const std::string& bytes) {
  WriteText(directory / "tfc1", bytes);
}

std::string ReadFile(const std::filesystem::path& path) {
  // Whole blocks at a time: a character at a time takes seconds over a large card file.
  std::ifstream file(path, std::ios::binary);
  std::string bytes;
  char block[1 << 16];
  // The last, short read fails yet leaves its bytes: 70000 bytes come as 65536, then 4464 counted
  // by gcount, then 0, which ends the loop.
  while (file.read(block, sizeof block) || file.gcount() > 0)
    bytes.append(block, static_cast<std::size_t>(file.gcount()));
  return bytes;
}

}  // namespace tf::e2e
