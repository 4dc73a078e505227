// Commands run as child processes for the command benchmarks: each timed from fork to exit with
// its own peak memory from wait4, stopped with its first line of errors when it ends otherwise than
// it should; the medians and spreads of the rounds.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tf::bench {

namespace fs = std::filesystem;

// One run of a child process: its time from fork to exit, its peak memory and how it ended.
struct ChildRun {
  double seconds = 0;
  long peakKiB = 0;
  int status = 0;
};

// A command line, the directory it runs in, where its standard output goes and the exit
// statuses that count as a correct end.
struct Command {
  std::vector<std::string> arguments;
  fs::path directory;
  fs::path output = "/dev/null";
  std::vector<int> goodStatuses{0};
};

// wait4 gives a forked child's peak memory counting the pages it shared with the process that
// forked it, the benchmark itself (tens of MB at 100,000 cards), until it ran the command. So each
// command is started by a fresh copy of this program, a few MB, which forks it, waits for it and
// writes its time and its own peak memory to a file: `PROGRAM --measure-child FILE COMMAND...`.
inline constexpr const char* kMeasureChild = "--measure-child";

// Called first in main: when this process is such a starter, runs the command and exits with
// its status.
inline void MeasureChildIfAsked(int argc, char** argv) {
  if (argc < 4 || std::string(argv[1]) != kMeasureChild) return;
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) _exit(126);
  if (child == 0) {
    ::execvp(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) _exit(126);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::FILE* report = std::fopen(argv[2], "w");
  if (!report || std::fprintf(report, "%.9f %ld\n", seconds, usage.ru_maxrss) < 0 || std::fclose(report) != 0)
    _exit(126);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// Runs a command to its end: standard input from /dev/null, standard error to `errors`; its time
// and peak memory as the starter measured them.
inline ChildRun RunChild(const Command& command, const fs::path& errors) {
  const fs::path report = errors.string() + ".measured";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(kMeasureChild),
                          const_cast<char*>(report.c_str())};
  for (const std::string& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(command.directory.c_str()) != 0) _exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ChildRun run;
  if (::waitpid(child, &run.status, 0) != child) throw std::runtime_error("waitpid failed");
  std::FILE* measured = std::fopen(report.c_str(), "r");
  if (!measured || std::fscanf(measured, "%lf %ld", &run.seconds, &run.peakKiB) != 2)
    throw std::runtime_error("the command's time and memory were not measured");
  std::fclose(measured);
  fs::remove(report);
  return run;
}

// The first line of a file, for a message.
inline std::string FirstLine(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return "";
  char line[512] = "";
  if (!std::fgets(line, sizeof line, file)) line[0] = '\0';
  std::fclose(file);
  std::string text = line;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Runs a command and stops the benchmark when it did not end as it should.
inline ChildRun Measure(const Command& command, const fs::path& scratch) {
  const fs::path errors = scratch / "stderr";
  // What an earlier command wrote goes first, out of the time: the check writes a note for each
  // of its million records, which the next run would otherwise pay to truncate.
  fs::remove(errors);
  const ChildRun run = RunChild(command, errors);
  const int code = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
  if (std::find(command.goodStatuses.begin(), command.goodStatuses.end(), code) ==
      command.goodStatuses.end()) {
    std::string line;
    for (const std::string& argument : command.arguments) line += argument + " ";
    throw std::runtime_error(line + "ended with status " + std::to_string(code) + ": " + FirstLine(errors));
  }
  return run;
}

// The times and peak memories of one thing measured, a value per round.
struct Series {
  std::vector<double> seconds;
  std::vector<long> peakKiB;
  void add(const ChildRun& run) {
    seconds.push_back(run.seconds);
    peakKiB.push_back(run.peakKiB);
  }
};

// The median of the values: the middle one, or the mean of the two middle ones.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "1.23 s (1.20-1.31)": the median and the spread over the rounds, to `decimals` places.
inline std::string Spread(const std::vector<double>& values, int decimals = 3) {
  char text[96];
  std::snprintf(text, sizeof text, "%.*f s (%.*f-%.*f)", decimals, Median(values), decimals,
                *std::min_element(values.begin(), values.end()), decimals,
                *std::max_element(values.begin(), values.end()));
  return text;
}

// The binary to measure: the one given, else $TELEFILER_BINARY, else the telefiler beside us.
inline fs::path TelefilerBinary(const char* given) {
  fs::path binary;
  if (given != nullptr) {
    binary = given;
  } else if (const char* env = std::getenv("TELEFILER_BINARY"); env != nullptr && *env != '\0') {
    binary = env;
  } else {
    binary = fs::read_symlink("/proc/self/exe").parent_path() / "telefiler";
  }
  if (::access(binary.c_str(), X_OK) != 0)
    throw std::runtime_error("no executable telefiler at " + binary.string() +
                             " (give its path as the first argument or in TELEFILER_BINARY)");
  return fs::absolute(binary);
}

}  // namespace tf::bench
