#pragma once
// Output control: what each time step prints and saves (heads, drawdowns, the budget table,
// the cell-by-cell flow terms), in the default, numeric or word form.
#include <string>

namespace aq {

struct Sim;

enum class OcForm {
  Default,  // no output-control file: heads, drawdowns and budget at the end of each period
  Numeric,  // one record of flags every time step
  Words,    // keyword blocks, each headed by the period and step it applies to
};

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
  OcForm form = OcForm::Default;
};

// IOFLG flag numbers: print head, print drawdown, save head, save drawdown.
inline constexpr int kPrintHead = 1, kPrintDrawdown = 2, kSaveHead = 3, kSaveDrawdown = 4;

// Called once, from the basic package's one-time input: chooses the form from the first line
// of the output-control file (slot OC), reads the settings and writes what was chosen.
// Needs IOFLG in the pool.
void outputControlInitialise(Sim& sim);

// Called once per time step after the outer iterations: sets headOutputFlag,
// budgetPrintFlag, ICBCFL and IOFLG for this step. The budget table is always printed at
// the last step of a period and at a step that did not converge.
void outputControlStep(Sim& sim);

}  // namespace aq
