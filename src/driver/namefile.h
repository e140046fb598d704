#pragma once
// The name file: which file is the listing, which holds the basic package's input, which
// feeds each other package, and which are plain data files read or written by unit number.
#include "core/sim.h"

namespace aq {

inline constexpr int kNameFileUnit = 99;
inline constexpr int kBatchControlUnit = 98;
inline constexpr int kBatchReportUnit = 97;

// Reads the name file already open on kNameFileUnit: sets listUnit, basicUnit and
// packageUnits, opens every file it names, and closes the name file.
void readNameFile(Sim& sim);

}  // namespace aq
