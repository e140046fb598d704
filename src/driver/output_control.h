#pragma once
// Output control: what each time step prints and saves (heads, drawdowns, the budget table,
// the cell-by-cell flow terms), in the default, numeric or word form.
#include <string>

namespace aq {

struct Sim;

struct OutputControl {
  // Settings for the whole simulation.
  int headPrintFormat = 0;
  int drawdownPrintFormat = 0;
  int headSaveUnit = 0;
  int drawdownSaveUnit = 0;
  std::string headSaveFormat = std::string(20, ' ');
  std::string drawdownSaveFormat = std::string(20, ' ');
  int headSaveLabel = 0;
  int drawdownSaveLabel = 0;
  int budgetSaveMode = 1;
  // Word-form position: period and step of the next block.
  int ocPeriod = 0;
  int ocStep = 0;
  int unit = 0;  // the output-control file (0: default output)
};

}  // namespace aq
