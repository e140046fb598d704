/*
 * Applies flows and heads that vary with simulation time to listed cells. Allocation reads the
 * dimensions and reserves the arrays, whose series must be filled before the first advance. Each
 * advance samples the series for the new step, leaving flow rates in flowCurrent and writing heads
 * straight into headNew and headOld. The formulate and budget steps then use the sampled rates
 * without going back to the series, so the advance has to come before them in every step.
 */
#include "stress/fhb.h"

#include <span>
#include <string>

#include "core/input_context.h"
#include "core/pool_use.h"
#include "io/freeform.h"
#include "io/layout.h"
#include "io/stop.h"
#include "io/words.h"
#include "stress/list_budget.h"
#include "stress/time_series.h"

namespace aq {

namespace {

constexpr const char* kLabel = " SPECIFIED FLOWS";

void rejectNegative(std::string_view what, int value) {
  throw Stop(formatMessage("(1X/1X,'FHB INPUT, FIRST RECORD: THE NUMBER OF ',A,I10,"
                           "' IS NEGATIVE')",
                           what, value),
             kListing);
}

void echoDimensions(Sim& sim, const Fhb& pkg) {
  UnitFile& out = sim.list();
  if (pkg.timeCount == 1) {
    writeLayout(out, "(1X,' SPECIFIED FLOW AND HEAD VALUES WILL REMAIN ','CONSTANT FOR ENTIRE "
                     "SIMULATION.')");
  } else {
    writeLayout(out, "(' ','TOTAL OF',I5,' TIMES WILL BE USED TO DEFINE ','VARIATIONS IN FLOW "
                     "AND HEAD.')",
                pkg.timeCount);
  }
  writeLayout(out, "(' ','FLOW WILL BE SPECIFIED AT A TOTAL OF',I5,' CELLS.')", pkg.flowCellCount);
  writeLayout(out, "(' ','HEAD WILL BE SPECIFIED AT A TOTAL OF',I5,' CELLS.')", pkg.headCellCount);
  // The steady-state option matters only in a steady run; a transient one interpolates whenever
  // there is more than one time.
  if (!pkg.steadyRun) {
    writeLayout(out, "(' ','FHB STEADY-STATE OPTION FLAG WILL BE IGNORED,'/' ','SIMULATION IS "
                     "TRANSIENT.')");
  } else if (pkg.steadyOption == 0) {
    writeLayout(out, "(' ','FLOW, HEAD, AND AUX VARIABLES AT TIME=0 WILL BE '/' ','USED IN "
                     "STEADY-STATE SIMULATIONS.')");
  } else {
    writeLayout(out, "(' ','FLOW, HEAD, AND AUX VARIABLES WILL BE ','INTERPOLATED'/' ','IN "
                     "STEADY-STATE SIMULATIONS.')");
  }
  if (pkg.budgetFlag > 0) {
    writeLayout(out, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", pkg.budgetFlag);
  } else if (pkg.budgetFlag < 0) {
    writeLayout(out, "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')");
  }
}

// The names and weights of one kind of cell's auxiliary variables, one line each.
void readAuxiliary(Sim& sim, FhbAuxiliary& aux, std::string_view countLayout,
                   std::string_view cells, int unit) {
  UnitFile& out = sim.list();
  writeLayout(out, countLayout, aux.count);
  // The count line is written even for zero variables, but no records are then read.
  if (aux.count == 0) return;
  writeLayout(out, "('       NAME      WEIGHTING FACTOR'/1X,32('-'))");
  UnitFile& file = sim.units.at(unit);
  for (int k = 0; k < aux.count; ++k) {
    auto context = [&] {
      return formatMessage("(1X,'FHB INPUT: ERROR IN AUXILIARY VARIABLE',I2,' OF THE SPECIFIED-',"
                           "A,' CELLS')",
                           k + 1, cells);
    };
    readInContext(context, [&] {
      std::string line = nextInputLine(file, "FHB AUXILIARY VARIABLE NAME AND WEIGHT");
      fitLine(line);
      int column = 1, start = 0, end = 0, ival = 0;
      float weight = 0;
      parseWord(line, column, start, end, kWordUpper, ival, weight, sim.listUnit, unit);
      // Names are cut or padded to exactly 16 characters, the width of the A16 fields that list
      // them.
      std::string name(wordText(line, start, end).substr(0, 16));
      name.resize(16, ' ');
      // parseWord moves column past the name, so this second call picks up the weight that follows
      // it.
      parseWord(line, column, start, end, kWordReal, ival, weight, sim.listUnit, unit);
      aux.names[k] = name;
      aux.weights[k] = weight;
    });
    writeLayout(out, "(1X,A16,F11.2)", aux.names[k], aux.weights[k]);
    // The weight is a fraction of the step, so a value outside 0 to 1 would sample outside the
    // step. The check follows the echo, which leaves the rejected weight in the listing.
    if (aux.weights[k] < 0.0f || aux.weights[k] > 1.0f) {
      throw Stop(" Aborting. Weights for Auxiliary variables cannot\n be less than 0.0 or "
                 "greater than 1.0.",
                 kListing);
    }
  }
}

// The sizes here must match the strides used elsewhere: a series holds count + 1 parts of n values
// per cell, and flowCurrent holds count + 2 values per cell. With 3 times, 2 flow variables and 4
// flow cells, flowSeries takes 3 * 3 * 4 = 36 elements and flowCurrent 4 * 4 = 16.
void reserve(Sim& sim, Fhb& pkg) {
  Pool& pool = sim.pool;
  const std::int64_t first = pool.next;
  const std::int64_t n = pkg.timeCount, flows = pkg.flowCellCount, heads = pkg.headCellCount;
  pkg.times = pool.reserve<float>(n);
  pkg.flowCells = pool.reserve<std::int32_t>(kFhbCellWidth * flows);
  pkg.flowSeries = pool.reserve<float>((pkg.flowAux.count + 1) * n * flows);
  pkg.flowCurrent = pool.reserve<float>((pkg.flowAux.count + 2) * flows);
  pkg.headCells = pool.reserve<std::int32_t>(kFhbCellWidth * heads);
  pkg.headSeries = pool.reserve<float>((pkg.headAux.count + 1) * n * heads);
  pkg.headAuxCurrent = pool.reserve<float>(pkg.headAux.count * heads);
  writePoolUse(sim, first,
               {.used = "(1X,I8,' ELEMENTS IN X ARRAY ARE USED BY FHB1')",
                .total = "(1X,I8,' ELEMENTS OF X ARRAY USED OUT OF',I8)"});
}

// Where the values of a step are taken: the mean over the step for the flows, the end of the
// step for the heads, a time within the step for each auxiliary variable. Without
// interpolation every value is the series value at the first time.
struct StepSampling {
  // A view of the pool array, not a copy of the times.
  std::span<const float> times;
  bool interpolate;
  // The time at which the step ends, and its length.
  float end, length;
  // Stays at its default without interpolation, when value and mean do not look at it.
  SeriesStep step;

  StepSampling(std::span<const float> times, bool interpolate, float end, float length)
      : times(times), interpolate(interpolate), end(end), length(length),
        step(interpolate ? locateStep(times, end, length) : SeriesStep{}) {}

  // The point of a variable sampled at weight w: 0 the start of the step, 1 its end.
  SeriesPoint weighted(float weight) const {
    // For a step of length 10 that ends at 30, weight 0.25 gives 30 - 0.75 * 10 = 22.5.
    return interpolate ? locateTime(times, end - (1.0f - weight) * length) : SeriesPoint{};
  }
  float value(std::span<const float> series, SeriesPoint at) const {
    // The first element is the value at the first time, because each part lists its values in time
    // order. The series must therefore hold at least one value, which the check of timeCount in
    // fhbAllocate ensures.
    return interpolate ? seriesValue(series, at) : series[0];
  }
  float mean(std::span<const float> series) const {
    return interpolate ? stepMean(times, series, step) : series[0];
  }
};

// The series of one kind of cell: per cell `width` values, in parts of `timeCount` values
// (part 0 the rates or heads, part k the auxiliary variable k).
struct CellSeries {
  std::size_t width, timeCount;
  int cells;
  std::span<const float> part(std::span<const float> series, int cell, int k) const {
    // With 3 times and one auxiliary variable, width is 6; variable 1 of cell 2 starts at 2 * 6 +
    // 1 * 3 = 15 and covers elements 15 to 17.
    return series.subspan(cell * width + k * timeCount, timeCount);
  }
};

// Each cell's current value of every auxiliary variable: variable k of cell c goes to
// current[c * currentWidth + offset + k].
void sampleAuxiliary(const StepSampling& sampling, const FhbAuxiliary& aux,
                     const CellSeries& cells, std::span<const float> series,
                     std::span<float> current, std::size_t currentWidth, std::size_t offset) {
  for (int k = 0; k < aux.count; ++k) {
    // The sampling time depends on the variable's weight alone, so it is located once and used for
    // all cells.
    const SeriesPoint at = sampling.weighted(aux.weights[k]);
    for (int c = 0; c < cells.cells; ++c) {
      // Part 0 holds the rates or heads, hence k + 1 in the series but k in the current values.
      // With width 4 and offset 2, variable 1 of cell 3 goes to element 3 * 4 + 2 + 1 = 15.
      current[c * currentWidth + offset + k] = sampling.value(cells.part(series, c, k + 1), at);
    }
  }
}

}  // namespace

void fhbAllocate(Sim& sim, Fhb& pkg, bool steadyRun) {
  UnitFile& out = sim.list();
  const int unit = sim.unitOf(kFHB);
  writeLayout(out,
              "('0','FHB1 -- SPECIFIED FLOW PACKAGE, VERSION 1,12/3/96',' INPUT READ FROM',I3)",
              unit);
  pkg.steadyRun = steadyRun;
  UnitFile& file = sim.units.at(unit);
  readInContext(" FHB INPUT: ERROR IN THE FIRST RECORD", [&] {
    readFreeRecord(file, pkg.timeCount, pkg.flowCellCount, pkg.headCellCount, pkg.steadyOption,
                   pkg.budgetFlag, pkg.flowAux.count, pkg.headAux.count);
  });
  // Without cells the package is switched off before the other dimensions are checked, so a time
  // count of 0 is no error here. Nothing has been reserved at this point.
  if (pkg.flowCellCount < 1 && pkg.headCellCount < 1) {
    writeLayout(out, "(1X,'SPECIFIED FLOW AND HEAD BOUNDARY OPTION ','CANCELLED.'/1X,'NO BOUNDARY "
                     "CELLS WERE SPECIFIED.')");
    sim.packageUnits[kFHB] = 0;
    return;
  }
  if (pkg.timeCount < 1) {
    throw Stop(formatMessage("(1X,'SIMULATION ABORTING.  NOT ENOUGH TIMES ','SPECIFIED FOR FHB1 "
                             "PACKAGE.')"),
               kListing);
  }
  // Reached with a negative count only when the other kind has cells; the count would otherwise go
  // into the array sizes.
  if (pkg.flowCellCount < 0) rejectNegative("SPECIFIED-FLOW CELLS", pkg.flowCellCount);
  if (pkg.headCellCount < 0) rejectNegative("SPECIFIED-HEAD CELLS", pkg.headCellCount);
  echoDimensions(sim, pkg);
  // names and weights have room for kFhbMaxAuxiliary entries, and readAuxiliary indexes them
  // without a check, so the limit must be enforced before it runs.
  if (pkg.flowAux.count > kFhbMaxAuxiliary || pkg.headAux.count > kFhbMaxAuxiliary) {
    throw Stop(" ABORTING. A MAXIMUM OF 5 AUXILIARY VARIABLES CAN BE DEFINED BY FHB.", kListing);
  }
  if (pkg.flowAux.count < 0) rejectNegative("FLOW-CELL AUXILIARY VARIABLES", pkg.flowAux.count);
  if (pkg.headAux.count < 0) rejectNegative("HEAD-CELL AUXILIARY VARIABLES", pkg.headAux.count);
  // The records of the flow variables come before those of the head variables in the input.
  readAuxiliary(sim, pkg.flowAux,
                "(1X,I2,' AUXILIARY VARIABLES FOR SPECIFIED-FLOW CELLS WILL'/'  BE DEFINED BY FHB "
                "FOR USE BY OTHER PACKAGES.')",
                "FLOW", unit);
  readAuxiliary(sim, pkg.headAux,
                "(1X,I2,' AUXILIARY VARIABLES FOR SPECIFIED-HEAD CELLS WILL'/'  BE DEFINED BY FHB "
                "FOR USE BY OTHER PACKAGES.')",
                "HEAD", unit);
  reserve(sim, pkg);
}

void fhbAdvance(Sim& sim, Fhb& pkg) {
  const std::size_t n = static_cast<std::size_t>(pkg.timeCount);
  // totalTime is taken as the end of the step and DELT as its length, so both must already
  // describe the new step. A single time gives no interval to interpolate in, so its values then
  // hold throughout.
  const StepSampling sampling(sim.view(pkg.times),
                              (!pkg.steadyRun || pkg.steadyOption != 0) && n != 1,
                              sim.totalTime, sim.DELT);

  std::span<const float> flowSeries = sim.view(pkg.flowSeries);
  std::span<float> flowCurrent = sim.view(pkg.flowCurrent);
  const CellSeries flows{(pkg.flowAux.count + 1) * n, n, pkg.flowCellCount};
  // Per cell: element 0 the rate, element 1 the flow kept by fhbBudget, then the auxiliary
  // variables, which is why they are stored at offset 2.
  const std::size_t flowWidth = pkg.flowAux.count + 2;
  for (int c = 0; c < pkg.flowCellCount; ++c) {
    // The mean, not the value at one time, keeps the volume right: over a step in which the rate
    // climbs evenly from 0 to 10, the cell receives 5 throughout.
    flowCurrent[c * flowWidth] = sampling.mean(flows.part(flowSeries, c, 0));
  }
  sampleAuxiliary(sampling, pkg.flowAux, flows, flowSeries, flowCurrent, flowWidth, 2);

  std::span<const std::int32_t> headCells = sim.view(pkg.headCells);
  std::span<const float> headSeries = sim.view(pkg.headSeries);
  std::span<double> headNew = sim.view(sim.arrays.headNew);
  std::span<float> headOld = sim.view(sim.arrays.headOld);
  const CellSeries heads{(pkg.headAux.count + 1) * n, n, pkg.headCellCount};
  for (int c = 0; c < pkg.headCellCount; ++c) {
    const std::int32_t* ids = headCells.data() + c * kFhbCellWidth;
    // step.last is the point of the series at the end of the step.
    const float head = sampling.value(heads.part(headSeries, c, 0), sampling.step.last);
    // The stored order is layer, row, column, while cellIndex takes column, row, layer.
    const std::size_t cell = sim.cellIndex(ids[2], ids[1], ids[0]);
    // Setting both heads leaves no head change over the step at this cell. If a cell is listed
    // twice, the later entry wins.
    headNew[cell] = head;
    headOld[cell] = head;
  }
  // Head cells keep only their auxiliary variables here, with no rate or budget flow in front,
  // hence offset 0 and a width equal to the count.
  sampleAuxiliary(sampling, pkg.headAux, heads, headSeries, sim.view(pkg.headAuxCurrent),
                  pkg.headAux.count, 0);
}

void fhbFormulate(Sim& sim, Fhb& pkg) {
  std::span<const std::int32_t> flowCells = sim.view(pkg.flowCells);
  std::span<const float> flowCurrent = sim.view(pkg.flowCurrent);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  std::span<float> rhs = sim.view(sim.arrays.RHS);
  const std::size_t width = pkg.flowAux.count + 2;
  for (int c = 0; c < pkg.flowCellCount; ++c) {
    const std::int32_t* ids = flowCells.data() + c * kFhbCellWidth;
    const std::size_t cell = sim.cellIndex(ids[2], ids[1], ids[0]);
    // A positive rate is inflow and lowers rhs. Inactive and constant-head cells take none, and a
    // cell listed more than once receives the sum of its entries.
    if (ibound[cell] > 0) rhs[cell] -= flowCurrent[c * width];
  }
}

void fhbBudget(Sim& sim, Fhb& pkg) {
  ListBudget budget(sim, pkg.budgetFlag, kLabel, pkg.flowCellCount);
  std::span<const std::int32_t> flowCells = sim.view(pkg.flowCells);
  std::span<float> flowCurrent = sim.view(pkg.flowCurrent);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  const std::size_t width = pkg.flowAux.count + 2;
  for (int c = 0; c < pkg.flowCellCount; ++c) {
    const std::int32_t* ids = flowCells.data() + c * kFhbCellWidth;
    const int layer = ids[0], row = ids[1], col = ids[2];
    const std::size_t cell = sim.cellIndex(col, row, layer);
    const bool active = ibound[cell] > 0;
    float* current = flowCurrent.data() + c * width;
    // The same test as in fhbFormulate, so the budget reports a flow only where one was applied.
    const float q = active ? current[0] : 0.0f;
    if (active && budget.mode() == -1) {
      writeLayout(sim.list(), "('0',A16,'   PERIOD',I3,'   STEP',I3,' SEQ NO',I4,'   LAYER',I3,"
                              "'   ROW ',I4,'   COL',I4,'   RATE',G15.7)",
                  kLabel, sim.periodIndex, sim.stepIndex, c + 1, layer, row, col, q);
    }
    // Inactive cells are passed on too, with a flow of 0 and the flag that marks them.
    budget.add(cell, layer, row, col, q, active);
    // Stored for inactive cells as well, so that no flow of an earlier step stays behind in this
    // element.
    current[1] = q;
  }
  // Must follow the loop, once every entry has been added.
  budget.finish();
}

}  // namespace aq
