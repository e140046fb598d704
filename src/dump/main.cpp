// aquiron-dump FILE [--summary]: prints a binary result file of the simulator (layer saves,
// cell-by-cell budgets, the flow-transport link file) as CSV on standard output.
#include <cstring>
#include <iostream>
#include <string>

#include "dump/dump.h"

namespace {

constexpr const char* kUsage =
    "usage: aquiron-dump FILE [--summary]\n"
    "  Prints a head, drawdown or other layer save, a cell-by-cell budget file or the\n"
    "  flow-transport link file as CSV with one header line; --summary prints one line per\n"
    "  save instead (label, period, step, shape, min, max, sum).\n";

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::string path;
  bool summary = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--summary") == 0) {
      summary = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage;
      return 0;
    } else if (path.empty() && argv[i][0] != '-') {
      path = argv[i];
    } else {
      std::cerr << "aquiron-dump: unexpected argument '" << argv[i] << "'\n" << kUsage;
      return 1;
    }
  }
  if (path.empty()) {
    std::cerr << kUsage;
    return 1;
  }
  return aq::dump::dumpFile(path, summary, std::cout, std::cerr);
}
