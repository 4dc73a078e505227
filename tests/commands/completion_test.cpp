// The bash completion written from the command table, loaded in a real bash: what it offers for
// each kind of word, and every command and option of the table offered.

#include "commands/completion.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "commands/command_table.h"
#include "support/temp_dir.h"

namespace tf {
namespace {

// What bash prints for `script` run in `directory` (standard error too), and its exit status.
struct BashRun {
  // Stays -1 when the shell cannot be started, and is also -1 when it ends by a signal, so no such
  // run passes for a success.
  int status = -1;
  std::string output;
};

// The script is left behind as run.sh in the directory, which is why the completion of file names
// is expected to offer it.
BashRun RunBash(const std::filesystem::path& directory, const std::string& script) {
  const std::filesystem::path file = directory / "run.sh";
  // The stream is a temporary that closes at the end of the statement, so the script is complete
  // on disk before bash opens it.
  std::ofstream(file) << script;
  // The two options keep the user's own startup files, and any completions they define, out of the
  // result.
  const std::string command = "cd '" + directory.string() + "' && /bin/bash --norc --noprofile run.sh 2>&1";
  BashRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A directory holding the completion script, a file and a folder for the completion to offer.
class BashCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(directory_.path() / "telefiler.bash") << bashCompletion(commandTable());
    std::ofstream(directory_.path() / "cards.csv") << "";
    std::filesystem::create_directory(directory_.path() / "contacts");
  }

  // The words the completion offers for the command line `line` (completed at its end), sorted.
  std::string Offered(const std::string& line) {
    // Sets up by hand what bash prepares before it calls a completion function. Since read drops
    // the blank at the end, an empty word is added for a line that ends in one: "telefiler " gives
    // two words and COMP_CWORD 1, the same place as the d in "telefiler d". The line stands in
    // single quotes, so it must not contain one.
    const BashRun run = RunBash(directory_.path(),
                                "source ./telefiler.bash\n"
                                "read -ra COMP_WORDS <<< '" +
                                    line +
                                    "'\n"
                                    "[[ '" +
                                    line +
                                    "' == *' ' ]] && COMP_WORDS+=('')\n"
                                    "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                    "_telefiler\n"
                                    "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n");
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
  }

  testing::TempDir directory_{"completion"};
};

TEST_F(BashCompletion, IsRegisteredForTheProgram) {
  // complete -p prints the registration in a form bash can read back, so the text shows both the
  // function and the program it serves.
  const BashRun run = RunBash(directory_.path(), "source ./telefiler.bash && complete -p telefiler\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "complete -F _telefiler telefiler\n");
}

TEST_F(BashCompletion, OffersWhatEachWordMayBe) {
  struct {
    std::string line;
    std::string offered;
  } cases[] = {
      {"telefiler ", "add\ncalled\ndelete\ndue\nexport\nfind\nimport\nset\nsync\nwho\n"},
      {"telefiler d", "delete\ndue\n"},
      {"telefiler --v", "--version\n"},
      {"telefiler -C ", "contacts\n"},
      {"telefiler -C contacts ex", "export\n"},
      {"telefiler export --format ", "csv\nvcard\nvcard3\n"},
      {"telefiler export -o ", "cards.csv\ncontacts\nrun.sh\ntelefiler.bash\n"},
      {"telefiler export --", "--bom\n--format\n--help\n--output\n"},
      {"telefiler sync --prefer ", "cards\nfolder\n"},
      {"telefiler sync --format v", "vcard\nvcard3\n"},
      {"telefiler sync ", "contacts\n"},
      {"telefiler import c", "cards.csv\ncontacts\n"},
      {"telefiler set 1 --clear p", "phone-back\npost-code\n"},
      {"telefiler who --", "--help\n--name\n--region\n"},
      {"telefiler who --region ", "\n"},
      {"telefiler find ", "\n"},
  };
  // An offer of "\n" means no words at all, because printf still prints one empty line for an
  // empty COMPREPLY.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Offered(c.line), c.offered);
  }
}

// Works from the table itself, so an option added there is checked without a change here. The
// single dash at the end of the line asks for short and long options together.
TEST_F(BashCompletion, OffersEveryOptionOfEveryCommandInTheTable) {
  for (const CommandSpec& command : commandTable()) {
    SCOPED_TRACE(command.name);
    const std::string offered = Offered("telefiler " + std::string(command.name) + " -");
    for (const OptionSpec& option : command.options) {
      // The newline is part of the search so that an option is not taken as found when it is only
      // the beginning of a longer one.
      EXPECT_NE(offered.find("--" + std::string(option.longName) + "\n"), std::string::npos)
          << option.longName;
      // A short name of 0 marks an option that has only its long form.
      if (option.shortName != 0) {
        EXPECT_NE(offered.find(std::string("-") + option.shortName + "\n"), std::string::npos);
      }
    }
  }
}

TEST(ZshCompletion, LoadsAsTheCompletionOfTheProgram) {
  if (!std::filesystem::exists("/usr/bin/zsh")) GTEST_SKIP() << "zsh is not installed";
  testing::TempDir directory("completion");
  std::ofstream(directory.path() / "_telefiler") << zshCompletion(commandTable());
  // The first zsh only parses the file. The second skips the startup files with -f, puts this
  // directory first in fpath and runs compinit, with -u to use the directories without asking and
  // -D to write no dump file. The _comps entry then names the function bound to the program.
  const BashRun run = RunBash(directory.path(),
                              "zsh -n _telefiler && zsh -fc 'fpath=($PWD $fpath); autoload -Uz compinit; "
                              "compinit -u -D; print -r -- ${_comps[telefiler]}'\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "_telefiler\n");
}

}  // namespace
}  // namespace tf
