// Interbed storage output at the end of every time step: the step's print and save flags (read
// from the package file or by default subsidence printed at the end of each stress period),
// then subsidence, compaction and critical heads printed and saved as they ask.
#include <algorithm>
#include <string>

#include "core/input_context.h"
#include "flow/interbed.h"
#include "io/array_print.h"
#include "io/layout.h"
#include "io/save.h"
#include "io/stop.h"

namespace aq {

namespace {

void readStepFlags(Sim& sim, Interbed& pkg) {
  InterbedStepFlags& f = pkg.step;
  f = InterbedStepFlags{};
  if (pkg.interbedOutputFlag <= 0) {
    f.ISUBPR = sim.stepIndex == sim.numSteps ? 1 : 0;
    return;
  }
  UnitFile& in = sim.units.at(sim.unitOf(kIBS));
  auto context = [&] {
    return formatMessage("(1X,'IBS INPUT: ERROR IN THE OUTPUT RECORD OF TIME STEP',I4,"
                         "' OF STRESS PERIOD',I4)",
                         sim.stepIndex, sim.periodIndex);
  };
  readInContext(context, [&] {
    readLayout(in, "(6I10)", f.ISUBPR, f.ICOMPR, f.IHCPR, f.ISUBSV, f.ICOMSV, f.IHCSV);
  });
  writeLayout(sim.list(), "('0','FLAGS FOR PRINTING AND STORING SUBSIDENCE, ','COMPACTION, AND "
                          "CRITICAL HEAD:'/'   ISUBPR    ICOMPR    IHCPR     ISUBSV    ICOMSV    "
                          "IHCSV   '/' ------------------------------------------------------------'"
                          "/I6,5I10)",
              f.ISUBPR, f.ICOMPR, f.IHCPR, f.ISUBSV, f.ICOMSV, f.IHCSV);
}

// The binary file a save flag writes to; a flag set without a binary file on its unit stops
// the run rather than losing the save.
UnitFile& saveFile(Sim& sim, const char* flag, int unit) {
  const UnitFile* file = unit > 0 ? sim.units.find(unit) : nullptr;
  if (file == nullptr || file->form != FileForm::Unformatted) {
    throw Stop(formatMessage("(1X/1X,'IBS: ',A,' ASKS FOR A SAVE ON UNIT',I4,', WHICH HAS NO ',"
                             "'BINARY FILE IN THE NAME FILE')",
                             flag, unit),
               kListing);
  }
  return sim.units.at(unit);
}

void printLayer(Sim& sim, std::span<const float> values, const char* label, int layer, int code) {
  printRealArray(sim.list(), values, label, sim.stepIndex, sim.periodIndex, sim.numCols,
                 sim.numRows, layer, code);
}

void saveLayer(Sim& sim, std::span<const float> values, const char* label, int layer,
               UnitFile& file) {
  saveLayerBinary(values, label, sim.stepIndex, sim.periodIndex, sim.periodTime, sim.totalTime,
                  sim.numCols, sim.numRows, layer, file);
}

// Prints and saves one array of every interbed layer, each under its model layer number.
void outputLayers(Sim& sim, const Interbed& pkg, const PoolArray<float>& array, const char* label,
                  int print, int printCode, int save, const char* saveFlag, int saveUnit) {
  if (print > 0) {
    forEachInterbedLayer(sim, pkg, [&](int q, int k) {
      printLayer(sim, layerSlice(sim, array, q), label, k, printCode);
    });
  }
  if (save > 0) {
    UnitFile& file = saveFile(sim, saveFlag, saveUnit);
    forEachInterbedLayer(sim, pkg, [&](int q, int k) {
      saveLayer(sim, layerSlice(sim, array, q), label, k, file);
    });
  }
}

}  // namespace

void ibsOutput(Sim& sim, Interbed& pkg) {
  readStepFlags(sim, pkg);
  const InterbedStepFlags& f = pkg.step;
  if (f.ISUBPR > 0 || f.ISUBSV > 0) {
    // The subsidence of a column is the compaction of all its beds.
    std::span<float> subsidence = sim.view(sim.arrays.BUFF).first(static_cast<std::size_t>(sim.numCols) * sim.numRows);
    std::fill(subsidence.begin(), subsidence.end(), 0.0f);
    for (int q = 1; q <= pkg.interbedLayerCount; ++q) {
      std::span<const float> c = layerSlice(sim, pkg.compaction, q);
      for (std::size_t n = 0; n < subsidence.size(); ++n) subsidence[n] += c[n];
    }
    if (f.ISUBPR > 0) printLayer(sim, subsidence, "      SUBSIDENCE", 1, pkg.subsidencePrintCode);
    if (f.ISUBSV > 0) {
      saveLayer(sim, subsidence, "      SUBSIDENCE", 1,
                saveFile(sim, "ISUBSV", pkg.subsidenceSaveUnit));
    }
  }
  outputLayers(sim, pkg, pkg.compaction, "      COMPACTION", f.ICOMPR, pkg.compactionPrintCode,
               f.ICOMSV, "ICOMSV", pkg.compactionSaveUnit);
  outputLayers(sim, pkg, pkg.criticalHead, "   CRITICAL HEAD", f.IHCPR, pkg.criticalHeadPrintCode,
               f.IHCSV, "IHCSV", pkg.criticalHeadSaveUnit);
}

}  // namespace aq
