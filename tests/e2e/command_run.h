// The commands run as a user runs them from a script: the real binary, no terminal anywhere,
// standard output and error on pipes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/pty_session.h"

namespace tf::e2e {

struct CommandOptions {
  std::string input{};  // what the program reads on standard input
  // The whole environment of the program: no TERM, the plain C locale, unless a test says otherwise.
  std::vector<std::string> environment{"PATH=/usr/bin:/bin", "LC_ALL=C"};
  // Standard output to this file (opened for writing) instead of a pipe: /dev/full, say.
  std::optional<std::filesystem::path> outputFile{};
  // Files may not grow past this many bytes, as on a full disk.
  std::optional<unsigned long> fileSizeLimit{};
  // The program's address space may not grow past this many bytes; the plain build (no sanitizer,
  // which cannot run under such a limit) is run.
  std::optional<unsigned long> memoryLimit{};
};

// Runs `telefiler ARGUMENTS...` in `directory` in a session of its own, with no controlling
// terminal; gives its exit status and what it wrote.
PlainRun RunCommand(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                    const CommandOptions& options = {});

struct Shell {
  int status;
  std::string output;  // standard output and error together
};

// Runs a shell command in `directory` (another program a user has: khard, vdirsyncer), its output
// captured.
Shell Sh(const std::filesystem::path& directory, const std::string& command);

// Whether a program is on the PATH.
bool Installed(const char* program);

// Writes a file of the given bytes, replacing what it held.
void WriteText(const std::filesystem::path& path, const std::string& text);

// Writes a tfc1 of the given bytes into `directory`.
void WriteCardFile(const std::filesystem::path& directory, const std::string& bytes);

// Reads a file's bytes; empty when there is none.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace tf::e2e
