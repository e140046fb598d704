/*
 * Reads the basic input of a simulation, reserves the grid arrays and controls the length of its
 * time steps. Definition comes first, because the checked grid size fixes how many pool cells
 * allocation reserves; the pool block must then be created before the preparation stage can read
 * boundary codes and heads into it. After that the stress setup finds the first step length of a
 * period, and each advance updates that length, adds it to the elapsed times and saves the heads.
 * The stages pass their results on through Sim, and input that fails a check ends the run by
 * throwing Stop.
 */
#include "driver/basic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "core/input_context.h"
#include "core/pool_use.h"
#include "driver/head_output.h"
#include "driver/namefile.h"
#include "driver/output_control.h"
#include "io/array_read.h"
#include "io/freeform.h"
#include "io/layout.h"
#include "io/stop.h"
#include "io/words.h"

namespace aq {

namespace {

// 2147483647, used both as the limit on grid cells and as the limit on the pool cells of the basic
// arrays.
constexpr std::int64_t kLargestCount = std::numeric_limits<std::int32_t>::max();

UnitFile& basicFile(Sim& sim) { return sim.units.at(sim.basicUnit); }

// One line of the basic package file as 80 characters of text.
std::string readTextLine(UnitFile& file, std::string_view record) {
  std::string line;
  readNamedRecord(record, [&] { readLayout(file, "(A)", line); });
  // Blanks fill up a short line, so that the fixed 10-column fields decoded from it later lie
  // inside the string; a longer line is cut.
  line.resize(kLineLength, ' ');
  return line;
}

// Options: the words of the line up to column 80, in any order and case.
void readOptions(Sim& sim, std::string line) {
  // An option is on only when its word appears, so the flags are cleared before the scan.
  sim.crossSection = 0;
  sim.chToChFlag = 0;
  sim.freeFormat = 0;
  int column = 1, wordStart = 0, wordEnd = 0, intValue = 0;
  float realValue = 0;
  // Nothing else in the loop moves `column`, so it relies on parseWord to advance it past each
  // word. A word that matches none of the three options is skipped.
  while (column < kLineLength) {
    parseWord(line, column, wordStart, wordEnd, kWordUpper, intValue, realValue, -1, 0);
    if (wordIs(line, wordStart, wordEnd, "XSECTION")) {
      sim.crossSection = 1;
    } else if (wordIs(line, wordStart, wordEnd, "CHTOCH")) {
      sim.chToChFlag = 1;
    } else if (wordIs(line, wordStart, wordEnd, "FREE")) {
      sim.freeFormat = 1;
      writeLayout(sim.list(), "(1X,'THE FREE FORMAT OPTION HAS BEEN SELECTED')");
    }
  }
}

// The dimension record, read earlier as line `lineNumber` of the basic package file.
void decodeDimensions(Sim& sim, std::string line, int lineNumber) {
  UnitFile& bas = basicFile(sim);
  // The word FREE stands on the line after the dimensions, so this record can be decoded only once
  // readOptions has set the flag.
  if (sim.freeFormat) {
    int column = 1, wordStart = 0, wordEnd = 0;
    float realValue = 0;
    for (int* target : {&sim.numLayers, &sim.numRows, &sim.numCols, &sim.numPeriods,
                        &sim.timeUnit}) {
      parseWord(line, column, wordStart, wordEnd, kWordInteger, *target, realValue,
                sim.listUnit, sim.basicUnit);
    }
    return;
  }
  // The options line has been read since; decode errors must name the dimension line.
  const int current = bas.lineNumber;
  bas.lineNumber = lineNumber;
  readNamedRecord("THE DIMENSION RECORD OF THE BASIC PACKAGE", [&] {
    readLayoutFromLine(line, bas, "(5I10)", sim.numLayers, sim.numRows, sim.numCols,
                       sim.numPeriods, sim.timeUnit);
  });
  // Restored so that messages about the records read next give the file's real position.
  bas.lineNumber = current;
}

[[noreturn]] void badDimensions(Sim& sim, int lineNumber, const std::string& problem) {
  throw Stop(" ERROR IN THE DIMENSION RECORD, LINE " + std::to_string(lineNumber) + " OF " +
                 basicFile(sim).describe() + ":\n " + problem,
             kListing);
}

void checkDimensions(Sim& sim, int lineNumber) {
  const struct {
    int value;
    const char* name;
  } dims[] = {{sim.numLayers, "NUMBER OF LAYERS"},
              {sim.numRows, "NUMBER OF ROWS"},
              {sim.numCols, "NUMBER OF COLUMNS"},
              {sim.numPeriods, "NUMBER OF STRESS PERIODS"}};
  // This test runs before the products are formed: two negative counts would otherwise multiply to
  // a positive number of cells and pass as a grid.
  for (const auto& d : dims) {
    if (d.value < 1) {
      badDimensions(sim, lineNumber,
                    std::string(d.name) + " MUST BE AT LEAST 1; IT IS " + std::to_string(d.value));
    }
  }
  // Multiplies in two steps to stay within 64 bits: layers times rows always fits, but a third
  // factor might not. With 50000 layers and 50000 rows the product is already 2500000000, so the
  // columns are left out and the grid is refused as it stands.
  std::int64_t cells = static_cast<std::int64_t>(sim.numLayers) * sim.numRows;
  if (cells <= kLargestCount) cells *= sim.numCols;
  if (cells > kLargestCount) {
    badDimensions(sim, lineNumber,
                  "A GRID OF " + std::to_string(sim.numLayers) + " LAYERS, " +
                      std::to_string(sim.numRows) + " ROWS AND " + std::to_string(sim.numCols) +
                      " COLUMNS HAS MORE THAN " + std::to_string(kLargestCount) + " CELLS");
  }
  // A cross section is stored as one row; a layer-by-column array could not fill more.
  if (sim.crossSection && sim.numRows != 1) {
    badDimensions(sim, lineNumber,
                  "THE CROSS SECTION OPTION NEEDS ONE ROW; THE NUMBER OF ROWS IS " +
                      std::to_string(sim.numRows));
  }
}

void writeTimeUnit(Sim& sim) {
  static constexpr const char* kLines[] = {
      "(1X,'MODEL TIME UNITS ARE UNDEFINED')", "(1X,'MODEL TIME UNIT IS SECONDS')",
      "(1X,'MODEL TIME UNIT IS MINUTES')",     "(1X,'MODEL TIME UNIT IS HOURS')",
      "(1X,'MODEL TIME UNIT IS DAYS')",        "(1X,'MODEL TIME UNIT IS YEARS')"};
  // An unknown code becomes 0, undefined. This keeps the index inside kLines, and since the change
  // is stored in Sim, later stages see the corrected code too.
  if (sim.timeUnit < 0 || sim.timeUnit > 5) sim.timeUnit = 0;
  writeLayout(sim.list(), kLines[sim.timeUnit]);
}

// The pool-accounting lines print 32-bit counts; a model whose basic arrays alone need more
// cells than that can never run, so it is refused before anything is reserved.
void checkPoolCount(Sim& sim, std::int64_t cells) {
  // Here next - 1 is the number of cells already reserved. Passing this test does not mean that
  // the arrays fit Pool::kLimit: a need between 15000000 and 2147483647 cells gets through, and
  // writePoolUse only reports it.
  if (sim.pool.next - 1 + cells <= kLargestCount) return;
  throw Stop(" THE BASIC ARRAYS OF A GRID OF " + std::to_string(sim.numCells) +
                 " CELLS NEED MORE THAN " + std::to_string(kLargestCount) +
                 " ELEMENTS OF THE X ARRAY, WHICH HOLDS " + std::to_string(Pool::kLimit),
             kListing);
}

// Layers lie one after another and k counts from 1: with 3 rows and 4 columns, layer 2 is the 12
// values that start at index 12.
template <class T>
std::span<T> layerOf(std::span<T> a, const Sim& sim, int k) {
  const std::size_t n = static_cast<std::size_t>(sim.numRows) * sim.numCols;
  return a.subspan(static_cast<std::size_t>(k - 1) * n, n);
}

// A grid array of the basic package: one array per layer, or one for the whole cross section.
template <class T, class Read>
void readGrid(Sim& sim, std::span<T> values, const char* title, Read read) {
  const ArrayInput in{sim.units, sim.basicUnit, sim.listUnit};
  if (sim.crossSection) {
    // checkDimensions has made sure that there is one row, so layers times columns is exactly the
    // number of values in the span. The -1 takes the place of a layer number.
    read(in, values, title, sim.numLayers, sim.numCols, -1);
    return;
  }
  // The input must hold the arrays in layer order, as each call reads the next one from the same
  // unit.
  for (int k = 1; k <= sim.numLayers; ++k) {
    read(in, layerOf(values, sim, k), title, sim.numRows, sim.numCols, k);
  }
}

}  // namespace

float firstStepLength(float perlen, int numSteps, float tsmult) {
  // With a multiplier of 1 the formula below would be 0 / 0, so equal steps are worked out
  // separately.
  if (tsmult == 1.0f) return perlen / static_cast<float>(numSteps);
  const long double m = tsmult;
  // For a period of 70, 3 steps and a multiplier of 2 this is 70 * (1 - 2) / (1 - 8) = 10, and the
  // steps 10, 20 and 40 add up to 70.
  const long double length =
      static_cast<long double>(perlen) * (1.0L - m) / (1.0L - std::pow(m, numSteps));
  return static_cast<float>(length);
}

void basicDefine(Sim& sim, Basic&) {
  // The name file has to be read first: the listing and basic package files fetched below are
  // looked up by the unit numbers it gives.
  readNameFile(sim);
  UnitFile& list = sim.list();
  UnitFile& bas = basicFile(sim);
  writeLayout(list, "('1',33X,'AQUIRON'/6X,'VELDOR QUELLARION')");

  sim.heading[0] = readTextLine(bas, "THE FIRST TITLE LINE OF THE BASIC PACKAGE");
  sim.heading[1] = readTextLine(bas, "THE SECOND TITLE LINE OF THE BASIC PACKAGE");
  writeLayout(list, "(1X/1X,A)", sim.heading[0]);
  writeLayout(list, "(1X,A)", sim.heading[1]);

  std::string dimensions = readTextLine(bas, "THE DIMENSION RECORD OF THE BASIC PACKAGE");
  // Noted before the options line moves the count on, so that errors found later still name the
  // dimension line.
  const int dimensionLine = bas.lineNumber;
  std::string options = readTextLine(bas, "THE OPTIONS RECORD OF THE BASIC PACKAGE");
  readOptions(sim, std::move(options));
  decodeDimensions(sim, std::move(dimensions), dimensionLine);

  // The sizes are listed before they are checked, so the listing of a refused model still shows
  // what was read.
  writeLayout(list, "(1X,I4,' LAYERS',I10,' ROWS',I10,' COLUMNS')", sim.numLayers, sim.numRows,
              sim.numCols);
  writeLayout(list, "(1X,I3,' STRESS PERIOD(S) IN SIMULATION')", sim.numPeriods);
  checkDimensions(sim, dimensionLine);
  writeTimeUnit(sim);
  if (sim.crossSection) writeLayout(list, "(1X,'CROSS SECTION OPTION IS SPECIFIED')");
  if (sim.chToChFlag) {
    writeLayout(list, "(1X,'CALCULATE FLOW BETWEEN ADJACENT CONSTANT-HEAD CELLS')");
  }

  // This int product cannot overflow: checkDimensions has limited the whole, and as every count is
  // at least 1, columns times rows is no larger than the whole.
  sim.numCells = sim.numCols * sim.numRows * sim.numLayers;
  sim.totalTime = 0;
  // Cells are numbered from 1 because an offset of 0 marks an array as not reserved.
  sim.pool.next = 1;
}

void basicAllocate(Sim& sim, Basic& pkg) {
  UnitFile& list = sim.list();
  UnitFile& bas = basicFile(sim);
  writeLayout(list,
              "(1X/1X,'BAS5 -- BASIC MODEL PACKAGE, VERSION 5, 1/1/95',' INPUT READ FROM UNIT',"
              "I3)",
              sim.basicUnit);

  sim.IAPART = 0;
  sim.ISTRT = 0;
  readNamedRecord("THE STORAGE OPTIONS RECORD (IAPART, ISTRT) OF THE BASIC PACKAGE", [&] {
    if (sim.freeFormat) {
      readFreeRecord(bas, sim.IAPART, sim.ISTRT);
    } else {
      readLayout(bas, "(2I10)", sim.IAPART, sim.ISTRT);
    }
  });
  if (sim.IAPART != 0) {
    writeLayout(list, "(1X,'ARRAYS RHS AND BUFF WILL HAVE SEPARATE MEMORY ALLOCATIONS')");
  } else {
    writeLayout(list, "(1X,'ARRAYS RHS AND BUFF WILL SHARE MEMORY')");
  }
  if (sim.ISTRT != 0) {
    writeLayout(list, "(1X,'INITIAL HEAD WILL BE KEPT THROUGHOUT THE SIMULATION')");
  } else {
    writeLayout(list,
                "(1X,'INITIAL HEAD WILL NOT BE KEPT THROUGHOUT THE',' SIMULATION, WHICH MEANS'/"
                "1X,'DRAWDOWN CANNOT BE CALCULATED')");
  }

  const std::int64_t cells = sim.numCells;
  const std::int64_t layerCells = static_cast<std::int64_t>(sim.numCols) * sim.numRows;
  // A grid of one layer gives 0 here; the array then has no elements and its view is an empty
  // span.
  const std::int64_t lowerFaces = layerCells * (sim.numLayers - 1);
  // The factor 8 counts headNew twice, since a double takes two cells, and headOld, IBOUND,
  // condRight, condFront, hcof and RHS once each. For 10 layers of 100 by 100 with both options 0
  // the sum is 800000 + 90000 + 100 + 100 + 40 = 890240. It has to change together with the
  // reservations below.
  checkPoolCount(sim, 8 * cells + lowerFaces + sim.numCols + sim.numRows +
                          4 * static_cast<std::int64_t>(sim.numLayers) +
                          (sim.IAPART != 0 ? cells : 0) + (sim.ISTRT != 0 ? cells : 0));

  Pool& pool = sim.pool;
  BasicArrays& a = sim.arrays;
  pkg.firstCell = pool.next;
  a.headNew = pool.reserve<double>(cells);
  a.headOld = pool.reserve<float>(cells);
  a.IBOUND = pool.reserve<std::int32_t>(cells);
  a.condRight = pool.reserve<float>(cells);
  a.condFront = pool.reserve<float>(cells);
  a.condLower = pool.reserve<float>(lowerFaces);
  a.hcof = pool.reserve<float>(cells);
  a.RHS = pool.reserve<float>(cells);
  a.DELR = pool.reserve<float>(sim.numCols);
  a.DELC = pool.reserve<float>(sim.numRows);
  a.IOFLG = pool.reserve<std::int32_t>(4 * static_cast<std::int64_t>(sim.numLayers));
  // Copying the handle of RHS makes both names view the same cells, so with IAPART = 0 whatever is
  // written to BUFF replaces RHS.
  a.BUFF = sim.IAPART != 0 ? pool.reserve<float>(cells) : a.RHS;
  a.startHead = sim.ISTRT != 0 ? pool.reserve<float>(cells) : PoolArray<float>{};

  writePoolUse(sim, pkg.firstCell,
               {.used = "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY BAS')"});
}

void basicReadPrepare(Sim& sim, Basic& pkg) {
  UnitFile& list = sim.list();
  UnitFile& bas = basicFile(sim);
  writeLayout(list, "('1'/1X,A)", sim.heading[0]);
  writeLayout(list, "(1X,A)", sim.heading[1]);

  // The pool block must have been created since basicAllocate, which only handed out offsets; a
  // view needs the cells themselves.
  std::span<std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  readGrid(sim, ibound, "          BOUNDARY ARRAY",
           [](const ArrayInput& in, std::span<std::int32_t> v, const char* title, int rows,
              int cols, int layer) { readIntArray2D(in, v, title, rows, cols, layer); });

  readNamedRecord("THE NO-FLOW HEAD RECORD OF THE BASIC PACKAGE", [&] {
    if (sim.freeFormat) {
      readFreeRecord(bas, pkg.noFlowHead);
    } else {
      readLayout(bas, "(F10.0)", pkg.noFlowHead);
    }
  });
  sim.noFlowHead = pkg.noFlowHead;
  writeLayout(list,
              "(1X/1X,'AQUIFER HEAD WILL BE SET TO ',1P,G11.5,' AT ALL NO-FLOW NODES "
              "(IBOUND=0).')",
              pkg.noFlowHead);

  std::span<float> headOld = sim.view(sim.arrays.headOld);
  readGrid(sim, headOld, "            INITIAL HEAD",
           [](const ArrayInput& in, std::span<float> v, const char* title, int rows, int cols,
              int layer) { readRealArray2D(in, v, title, rows, cols, layer); });

  std::span<double> headNew = sim.view(sim.arrays.headNew);
  for (std::size_t c = 0; c < headNew.size(); ++c) {
    // A no-flow cell starts from the no-flow head whatever starting head was read for it. headOld
    // still holds the value as read until the first basicAdvance.
    headNew[c] = ibound[c] == 0 ? sim.noFlowHead : static_cast<double>(headOld[c]);
  }
  // The copy has to be taken now, because the first basicAdvance overwrites headOld.
  if (sim.ISTRT != 0) std::ranges::copy(headOld, sim.view(sim.arrays.startHead).begin());

  sim.budget.clear();
  outputControlInitialise(sim);
}

void basicStressSetup(Sim& sim, Basic&) {
  UnitFile& list = sim.list();
  UnitFile& bas = basicFile(sim);
  auto record = [&] {
    return "THE RECORD (PERLEN, NUMBER OF TIME STEPS, TSMULT) OF STRESS PERIOD " +
           std::to_string(sim.periodIndex);
  };
  readNamedRecord(record, [&] {
    if (sim.freeFormat) {
      readFreeRecord(bas, sim.PERLEN, sim.numSteps, sim.TSMULT);
    } else {
      readLayout(bas, "(F10.0,I10,F10.0)", sim.PERLEN, sim.numSteps, sim.TSMULT);
    }
  });
  writeLayout(list,
              "('1'/28X,'STRESS PERIOD NO.',I4,', LENGTH =',G15.7/28X,46('-')//,30X,"
              "'NUMBER OF TIME STEPS =',I6//,31X,'MULTIPLIER FOR DELT =',F10.3)",
              sim.periodIndex, sim.PERLEN, sim.numSteps, sim.TSMULT);

  // These checks must precede firstStepLength: with 0 steps both of its formulas divide by zero,
  // as any multiplier to the power 0 is 1.
  if (sim.numSteps < 1) {
    throw Stop(formatMessage("(1X/1X,'THERE MUST BE AT LEAST ONE TIME STEP')"), sim.listUnit);
  }
  if (sim.PERLEN <= 0.0f) {
    throw Stop(formatMessage("(1X/1X,'PERLEN MUST BE GREATER THAN 0.0')"), sim.listUnit);
  }
  if (sim.TSMULT <= 0.0f) {
    throw Stop(formatMessage("(1X/1X,'TSMULT MUST BE GREATER THAN 0.0')"), sim.listUnit);
  }

  sim.DELT = firstStepLength(sim.PERLEN, sim.numSteps, sim.TSMULT);
  writeLayout(list, "(1X/28X,'INITIAL TIME STEP SIZE =',G15.7)", sim.DELT);
  // A first step that rounds to no length in single precision (a tiny period, or so many
  // steps or so large a multiplier that the series leaves nothing for its first term) would
  // divide the storage terms by zero and end the run as a diverged solution.
  if (!(sim.DELT >= std::numeric_limits<float>::min())) {
    throw Stop(formatMessage("(1X/1X,'THE FIRST TIME STEP OF STRESS PERIOD',I4,' HAS NO LENGTH"
                             " IN SINGLE PRECISION:'/1X,'PERLEN =',G15.7,', NUMBER OF TIME STEPS"
                             " =',I11,', TSMULT =',G15.7)",
                             sim.periodIndex, sim.PERLEN, sim.numSteps, sim.TSMULT),
               sim.listUnit);
  }
  // Only the period's clock restarts; totalTime runs on from one period to the next.
  sim.periodTime = 0;
}

void basicAdvance(Sim& sim, Basic&) {
  // Step 1 keeps the length that basicStressSetup computed. From a first step of 10 with TSMULT =
  // 2, steps 2 and 3 get 20 and 40. The times below add the new length, so this line must come
  // before them.
  if (sim.stepIndex != 1) sim.DELT = sim.DELT * sim.TSMULT;
  sim.totalTime = sim.totalTime + sim.DELT;
  sim.periodTime = sim.periodTime + sim.DELT;
  std::span<const double> headNew = sim.view(sim.arrays.headNew);
  std::span<float> headOld = sim.view(sim.arrays.headOld);
  // Keeps the heads from the start of the step, rounded to single precision, so it has to run
  // before the step's solution changes headNew. From the first step on, headOld also holds the
  // no-flow head at no-flow cells.
  for (std::size_t c = 0; c < headOld.size(); ++c) headOld[c] = static_cast<float>(headNew[c]);
}

void basicFormulate(Sim& sim, Basic&) {
  std::span<float> hcof = sim.view(sim.arrays.hcof);
  std::span<float> rhs = sim.view(sim.arrays.RHS);
  // Must run before any package adds its terms, since a later call would erase them. When RHS and
  // BUFF share cells, this also wipes what was left there through BUFF.
  std::fill(hcof.begin(), hcof.end(), 0.0f);
  std::fill(rhs.begin(), rhs.end(), 0.0f);
}

void basicOutputControl(Sim& sim, Basic&) { outputControlStep(sim); }

void basicOutput(Sim& sim, Basic&) { writeStepOutput(sim); }

}  // namespace aq
