#pragma once
// Output-control settings: the print formats, save units and labels chosen for the whole
// simulation, the form of the output-control file, and the IOFLG flag numbers.
#include <string>

namespace aq {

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
  // Numeric form: the layer-flag code of the last record of flags, kept for a record that
  // leaves it null; before any record it reuses the flags (all off).
  int layerFlagCode = -1;
  int unit = 0;  // the output-control file (0: default output)
  OcForm form = OcForm::Default;
};

// IOFLG flag numbers: print head, print drawdown, save head, save drawdown.
inline constexpr int kPrintHead = 1, kPrintDrawdown = 2, kSaveHead = 3, kSaveDrawdown = 4;

}  // namespace aq
