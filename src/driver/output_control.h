#pragma once
// Output control's reading: what each time step prints and saves (heads, drawdowns, the budget
// table, the cell-by-cell flow terms), read in the default, numeric or word form.
#include "core/output_settings.h"

namespace aq {

struct Sim;

// Called once, from the basic package's one-time input: chooses the form from the first line
// of the output-control file (slot OC), reads the settings and writes what was chosen.
// Needs IOFLG in the pool.
void outputControlInitialise(Sim& sim);

// Called once per time step after the outer iterations: sets headOutputFlag,
// budgetPrintFlag, ICBCFL and IOFLG for this step. The budget table is always printed at
// the last step of a period and at a step that did not converge.
void outputControlStep(Sim& sim);

}  // namespace aq
