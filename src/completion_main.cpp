// Writes the shell completion of the program, from its command table, for the build to install:
// `telefiler_completion bash FILE` or `telefiler_completion zsh FILE`.

#include <fstream>
#include <iostream>
#include <string_view>

#include "commands/command_table.h"
#include "commands/completion.h"

int main(int argc, char** argv) {
  const std::string_view shell = argc == 3 ? argv[1] : "";
  if (shell != "bash" && shell != "zsh") {
    std::cerr << "usage: telefiler_completion bash|zsh FILE\n";
    return 2;
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << (shell == "bash" ? tf::bashCompletion(tf::commandTable()) : tf::zshCompletion(tf::commandTable()));
  file.close();
  if (!file) {
    std::cerr << "telefiler_completion: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
