/*
 * Writes the results of one time step to the listing and to the save files. writeStepOutput builds
 * a StepOutput for the step, whose heads and drawdowns each fill the flagged layers of the shared
 * BUFF array in single precision and then hand it to printAndSave. Because both use the same
 * buffer, one must be printed and saved before the other fills it. The printed member gathers
 * whether the step needs a closing time summary.
 */
#include "driver/head_output.h"

#include <cstdint>
#include <span>
#include <string>

#include "driver/budget_print.h"
#include "io/array_print.h"
#include "io/layout.h"
#include "io/save.h"
#include "io/stop.h"

namespace aq {

namespace {

// What differs between the head and the drawdown output.
struct ArrayOutput {
  // Flag numbers counted from 1, each selecting a block of numLayers entries in IOFLG.
  int printFlag, saveFlag;
  int printFormat;
  int saveUnit;
  // Refers to the string in sim.oc, which must outlive this object.
  const std::string& saveFormat;
  int saveLabel;
  const char* title;
  // Layout that takes the unit, the time step and the stress period, in that order.
  const char* saveLine;
};

bool isBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

class StepOutput {
 public:
  explicit StepOutput(Sim& sim)
      : sim_(sim),
        layerCells_(static_cast<std::size_t>(sim.numRows) * sim.numCols),
        ioflg_(sim.view(sim.arrays.IOFLG)),
        buff_(sim.view(sim.arrays.BUFF)),
        headNew_(sim.view(sim.arrays.headNew)) {}

  bool printed = false;

  void heads() {
    const ArrayOutput out{kPrintHead,
                          kSaveHead,
                          sim_.oc.headPrintFormat,
                          sim_.oc.headSaveUnit,
                          sim_.oc.headSaveFormat,
                          sim_.oc.headSaveLabel,
                          "            HEAD",
                          "(1X/1X,'HEAD WILL BE SAVED ON UNIT',I4,' AT END OF TIME STEP',I3,"
                          "', STRESS PERIOD',I3)"};
    for (int k = 1; k <= sim_.numLayers; ++k) {
      // A skipped layer keeps old values in the buffer, which printAndSave does not read because
      // it tests the same flags. In a cross section layer 1 answers for each k, so the whole
      // section is filled.
      if (!flag(out.printFlag, k) && !flag(out.saveFlag, k)) continue;
      std::span<float> b = layer(buff_, k);
      std::span<const double> h = layer(headNew_, k);
      for (std::size_t c = 0; c < b.size(); ++c) b[c] = static_cast<float>(h[c]);
    }
    printAndSave(out);
  }

  void drawdowns() {
    const ArrayOutput out{kPrintDrawdown,
                          kSaveDrawdown,
                          sim_.oc.drawdownPrintFormat,
                          sim_.oc.drawdownSaveUnit,
                          sim_.oc.drawdownSaveFormat,
                          sim_.oc.drawdownSaveLabel,
                          "        DRAWDOWN",
                          "(1X/1X,'DRAWDOWN WILL BE SAVED ON UNIT',I4,' AT END OF TIME STEP',I3,"
                          "', STRESS PERIOD',I3)"};
    std::span<const std::int32_t> ibound = sim_.view(sim_.arrays.IBOUND);
    for (int k = 1; k <= sim_.numLayers; ++k) {
      if (!flag(out.printFlag, k) && !flag(out.saveFlag, k)) continue;
      // Tested after the flags, so a run without the initial heads stops only when some layer asks
      // for drawdown.
      if (sim_.ISTRT == 0) {
        throw Stop(formatMessage("(1X/1X,'CANNOT CALCULATE DRAWDOWN BECAUSE INITIAL HEAD',"
                                 "' WAS NOT KEPT AFTER THE'/1X,'SIMULATION STARTED.  SEE "
                                 "\"ISTRT\" PARAMETER IN BAS INPUT.')"),
                   sim_.listUnit);
      }
      std::span<float> b = layer(buff_, k);
      std::span<const double> h = layer(headNew_, k);
      std::span<const float> start = layer(sim_.view(sim_.arrays.startHead), k);
      std::span<const std::int32_t> ib = layer(ibound, k);
      // A no-flow cell shows its head (normally the no-flow head), not a drawdown.
      for (std::size_t c = 0; c < b.size(); ++c) {
        // Subtracts in double precision before narrowing: a start of 100 and a head of 97.5 give
        // 2.5, positive where the head fell.
        b[c] = ib[c] != 0 ? static_cast<float>(static_cast<double>(start[c]) - h[c])
                          : static_cast<float>(h[c]);
      }
    }
    printAndSave(out);
  }

 private:
  Sim& sim_;
  std::size_t layerCells_;
  std::span<std::int32_t> ioflg_;
  std::span<float> buff_;
  std::span<double> headNew_;

  // In a cross section only the flags of layer 1 count.
  bool flag(int f, int k) const {
    int kf = sim_.crossSection ? 1 : k;
    // With 4 layers, flag 2 of layer 3 is at (2 - 1) * 4 + 2 = 6.
    return ioflg_[static_cast<std::size_t>(f - 1) * sim_.numLayers + (kf - 1)] != 0;
  }

  template <class T>
  std::span<T> layer(std::span<T> a, int k) const {
    // With 200 cells per layer, layer 3 starts at offset 400.
    return a.subspan(static_cast<std::size_t>(k - 1) * layerCells_, layerCells_);
  }

  void print(const ArrayOutput& out, std::span<const float> values, int rows, int layerNumber) {
    printRealArray(sim_.list(), values, out.title, sim_.stepIndex, sim_.periodIndex,
                   sim_.numCols, rows, layerNumber, out.printFormat);
    printed = true;
  }

  void save(const ArrayOutput& out, std::span<const float> values, int rows, int layerNumber) {
    UnitFile* found = sim_.units.find(out.saveUnit);
    if (!found) {
      std::string_view what = out.title;
      // Drops the padding that right-aligns the title, leaving HEAD or DRAWDOWN for the message.
      what.remove_prefix(what.find_first_not_of(' '));
      throw Stop(" CANNOT SAVE " + std::string(what) + " ON UNIT " +
                     std::to_string(out.saveUnit) +
                     ": NO FILE IS OPEN ON THAT UNIT; NAME ONE IN THE NAME FILE",
                 kListing);
    }
    UnitFile& file = *found;
    // A blank format selects binary records; the label setting matters only for formatted ones.
    if (isBlank(out.saveFormat)) {
      saveLayerBinary(values, out.title, sim_.stepIndex, sim_.periodIndex, sim_.periodTime,
                      sim_.totalTime, sim_.numCols, rows, layerNumber, file);
    } else {
      saveLayerFormatted(values, out.title, sim_.stepIndex, sim_.periodIndex, sim_.periodTime,
                         sim_.totalTime, sim_.numCols, rows, layerNumber, file, out.saveFormat,
                         out.saveLabel);
    }
  }

  void writeSaveLine(const ArrayOutput& out) {
    writeLayout(sim_.list(), out.saveLine, out.saveUnit, sim_.stepIndex, sim_.periodIndex);
  }

  void printAndSave(const ArrayOutput& out) {
    const std::span<const float> all = buff_.first(static_cast<std::size_t>(sim_.numCells));
    // The section goes out as one array with a row per model layer, and -1 takes the place of a
    // layer number.
    if (sim_.crossSection) {
      if (flag(out.printFlag, 1)) print(out, all, sim_.numLayers, -1);
      if (out.saveUnit > 0 && flag(out.saveFlag, 1)) {
        writeSaveLine(out);
        save(out, all, sim_.numLayers, -1);
      }
      return;
    }
    for (int k = 1; k <= sim_.numLayers; ++k) {
      if (flag(out.printFlag, k)) print(out, layer(all, k), sim_.numRows, k);
    }
    // Without a positive save unit the save flags have no effect; printing is already done.
    if (out.saveUnit <= 0) return;
    bool announced = false;
    for (int k = 1; k <= sim_.numLayers; ++k) {
      if (!flag(out.saveFlag, k)) continue;
      // Announced once, before the first layer saved, so the line is in the listing even if that
      // save stops the run.
      if (!announced) writeSaveLine(out);
      announced = true;
      save(out, layer(all, k), sim_.numRows, k);
    }
  }
};

}  // namespace

void writeStepOutput(Sim& sim) {
  StepOutput out(sim);
  UnitFile& list = sim.list();
  if (sim.converged == 0) {
    writeLayout(list,
                "(1X/11X,'****FAILED TO CONVERGE IN TIME STEP',I3,' OF STRESS PERIOD',I3,"
                "'****')",
                sim.stepIndex, sim.periodIndex);
  }
  if (sim.headOutputFlag != 0) {
    out.heads();
    out.drawdowns();
  }
  if (sim.budgetPrintFlag != 0) {
    printBudgetTable(list, sim.budget, sim.stepIndex, sim.periodIndex);
    out.printed = true;
  }
  // A step that only saves, or only reports the convergence failure, gets neither summary nor page
  // break.
  if (out.printed) {
    printTimeSummary(list, sim.stepIndex, sim.periodIndex, sim.DELT, sim.periodTime,
                     sim.totalTime, sim.timeUnit);
    writeLayout(list, "('1')");
  }
}

}  // namespace aq
