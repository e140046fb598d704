#pragma once
// Runs the built program in a scratch directory of its own and collects what it printed and
// wrote, so a test can compare the console and listing text of a whole simulation.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "common/scratch_files.h"

namespace aq::testing {

struct ProgramRun {
  std::filesystem::path dir;
  std::string console;
  int status = -1;

  explicit ProgramRun(const std::string& name) : dir(freshDirectory("aquiron_e2e_" + name)) {}

  void write(const std::string& file, const std::string& text) const { writeFile(dir / file, text); }

  std::string read(const std::string& file) const { return fileText(dir / file); }

  bool exists(const std::string& file) const { return std::filesystem::exists(dir / file); }

  // Runs the program with the given arguments, feeding `input` to its standard input.
  int run(const std::string& args, const std::string& input = "") {
    write(".stdin", input);
    std::string cmd = "cd '" + dir.string() + "' && '" AQUIRON_EXE "' " + args +
                      " < .stdin > .stdout 2>&1";
    int raw = std::system(cmd.c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    console = read(".stdout");
    return status;
  }
};

}  // namespace aq::testing
