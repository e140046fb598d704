// The one-time input of the specified flows and heads: the specified times, then the cells
// with their series, each block read list-directed from the unit its control record names.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/input_context.h"
#include "io/freeform.h"
#include "io/layout.h"
#include "io/stop.h"
#include "stress/fhb.h"
#include "stress/list_input.h"

namespace aq {

namespace {

// A data block's control record: where its values are, by what to multiply them, whether to
// print them.
struct Block {
  // Unit that holds the block's values; it may differ from the package's own unit.
  int unit = 0;
  float factor = 1;
  // The block is listed when this is above 0.
  int print = 0;
};

// Control records come from the package's own unit, one for each block, so the calls must follow
// the order of the blocks in the input.
Block readControl(Sim& sim, std::string_view block) {
  UnitFile& file = sim.units.at(sim.unitOf(kFHB));
  Block b;
  auto context = [&] {
    return formatMessage("(1X,'FHB INPUT: ERROR IN THE CONTROL RECORD OF THE ',A)", block);
  };
  readInContext(context, [&] { readFreeRecord(file, b.unit, b.factor, b.print); });
  // Checked here because the callers go on to fetch this unit and read from it.
  if (!sim.units.isOpen(b.unit)) {
    throw Stop(formatMessage("(1X/1X,'FHB INPUT: UNIT',I4,' NAMED BY THE CONTROL RECORD OF THE ',"
                             "A,' IS NOT OPEN')",
                             b.unit, block),
               kListing);
  }
  return b;
}

// A rule of `length` hyphens, one item each, written with `layout`.
void printRule(Sim& sim, std::string_view layout, int length) {
  // Built once, on the first call, and shared by later ones; its 79 items are the longest rule
  // that can be printed.
  static const auto hyphens = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<OutItem, sizeof...(I)>{((void)I, OutItem("-"))...};
  }(std::make_index_sequence<79>{});
  // length must not exceed 79, or the span would run past the array; the callers cap it with
  // std::min.
  writeItems(sim.list(), compileLayout(layout),
             std::span<const OutItem>(hyphens.data(), static_cast<std::size_t>(length)));
}

void multiply(std::span<float> values, float factor) {
  for (float& v : values) v *= factor;
}

constexpr std::string_view kCellLine = "(1X,I4,3I5,5G12.4/(20X,5G12.4))";

// Expects at least one time, which fhbAllocate guarantees. A wrong starting time and a decreasing
// time are gathered into one message, so both show in a single run.
void checkTimes(std::span<const float> times) {
  std::string message;
  if (times[0] != 0.0f) {
    message = formatMessage("(1X,'STARTING TIME FOR SPECIFIED FLOWS AND HEADS MUST',' BE ZERO. "
                            "ABORTING.')");
  }
  for (std::size_t i = 1; i < times.size(); ++i) {
    // Equal neighbours pass: 0, 5, 5, 9 is accepted and makes the series jump at time 5.
    if (times[i] >= times[i - 1]) continue;
    if (!message.empty()) message += "\n";
    message += formatMessage("(1X,'TIMES FOR SPECIFIED FLOWS MUST INCREASE.','  ABORTING.')");
    // Only the first decrease is reported.
    break;
  }
  if (!message.empty()) throw Stop(message, kListing);
  // An interval of no length is a jump in the series; only where the interpolation must divide
  // by its length, at the start and beyond the end, is it refused.
  const std::size_t n = times.size();
  if (n >= 2 && times[1] == times[0]) {
    throw Stop(formatMessage("(1X/1X,'FHB INPUT: SPECIFIED TIME 2 EQUALS TIME 1 (',G12.4,'): THE',"
                             "' FIRST INTERVAL OF THE SERIES HAS NO LENGTH. ABORTING.')",
                             times[0]),
               kListing);
  }
  // Two times that are equal have been caught above, so this needs at least three: 0, 4, 4 is
  // refused here.
  if (n >= 3 && times[n - 1] == times[n - 2]) {
    throw Stop(formatMessage("(1X/1X,'FHB INPUT: THE LAST TWO SPECIFIED TIMES,',I5,' AND',I5,',',"
                             "' ARE BOTH',G12.4,': THE SERIES CANNOT BE EXTRAPOLATED BEYOND',"
                             "' THEIR INTERVAL OF NO LENGTH. ABORTING.')",
                             static_cast<int>(n) - 1, static_cast<int>(n), times[n - 1]),
               kListing);
  }
}

void readTimes(Sim& sim, Fhb& pkg) {
  UnitFile& out = sim.list();
  const Block b = readControl(sim, "SPECIFIED TIMES");
  writeLayout(out, "(1X,'TIMES FOR SPECIFIED-FLOW AND HEAD VALUES WILL BE READ',' ON UNIT',I4,"
                   "' AND'/' MULTIPLIED BY',G12.4,'.')",
              b.unit, b.factor);
  std::span<float> times = sim.view(pkg.times);
  readInContext(" FHB INPUT: ERROR IN THE SPECIFIED TIMES",
                [&] { readFreeRecord(sim.units.at(b.unit), times); });
  // Scaling comes before the checks, so they judge the times the simulation will use: 0, 1, 2 with
  // a factor of -1 becomes a decreasing series and is refused.
  multiply(times, b.factor);
  if (b.print > 0) {
    writeLayout(out, "(1X,I5,' TIMES FOR SPECIFYING FLOWS AND HEADS:')", pkg.timeCount);
    std::vector<std::int32_t> indices(pkg.timeCount);
    std::iota(indices.begin(), indices.end(), 1);
    writeLayout(out, "(16X,I8,4I12)", std::span<const std::int32_t>(indices));
    // Each time takes 12 characters, with five to a line, so the rule stops growing at 60.
    printRule(sim, "(17X,60A1)", std::min(12 * pkg.timeCount, 60));
    writeLayout(out, "(17X,5G12.4)", std::span<const float>(times));
  }
  const UnitFile& data = sim.units.at(b.unit);
  // The check follows the listing, so times that are refused can still be seen there when printing
  // was asked for.
  readInContext([&] { return " FHB INPUT: THE SPECIFIED TIMES READ FROM " + data.describe(); },
                [&] { checkTimes(times); });
}

// The flow cells or the head cells: their listing texts, their cells and their series.
struct CellKind {
  std::string_view name;  // "SPECIFIED-FLOW" or "SPECIFIED-HEAD", for messages
  std::string_view valuesLine, valuesHeading, rule, auxLine;
  int count;
  // A reference and views into the package's data, so a CellKind serves only for the length of the
  // call it is passed to.
  const FhbAuxiliary& aux;
  std::span<std::int32_t> cells;
  std::span<float> series;
  bool heads;  // the cells become constant head
};

std::string cellName(const CellKind& kind, int c) {
  return formatMessage("('FHB ',A,' CELL',I6)", kind.name, c);
}

void readCellValues(Sim& sim, const CellKind& kind, int n) {
  UnitFile& out = sim.list();
  const Block b = readControl(sim, std::string(kind.name) + " VALUES");
  writeLayout(out, kind.valuesLine, b.unit, b.factor);
  // 19 characters for the cell numbers and 12 for each value, up to five on the first line: 3
  // times give 55, and 5 or more give 79.
  const int ruleLength = std::min(12 * n + 19, 79);
  if (b.print > 0) {
    writeLayout(out, kind.valuesHeading);
    printRule(sim, kind.rule, ruleLength);
  }
  UnitFile& data = sim.units.at(b.unit);
  std::span<std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  // Values stored per cell: n rates or heads, then n for each auxiliary variable. This must agree
  // with the sizes reserved in fhb.cpp and the strides used in fhbAdvance.
  const std::size_t width = static_cast<std::size_t>(kind.aux.count + 1) * n;
  for (int c = 0; c < kind.count; ++c) {
    std::int32_t* ids = kind.cells.data() + static_cast<std::size_t>(c) * kFhbCellWidth;
    std::span<float> values = kind.series.subspan(c * width, n);
    auto context = [&] {
      return formatMessage("(1X,'FHB INPUT: ERROR IN ',A,' CELL',I6,' OF',I6)", kind.name, c + 1,
                           kind.count);
    };
    // One record holds the cell's layer, row, column and IAUX, followed by its n values.
    readInContext(context, [&] { readFreeRecord(data, ids[0], ids[1], ids[2], ids[3], values); });
    multiply(values, b.factor);
    auto name = [&] { return cellName(kind, c + 1); };
    // Must come before the cell numbers are used to index ibound below.
    checkCellInGrid(sim, name, ids[0], ids[1], ids[2], data);
    bool listed = b.print > 0;
    if (kind.heads) {
      std::int32_t& code = ibound[sim.cellIndex(ids[2], ids[1], ids[0])];
      // An inactive cell stays inactive: the entry is reported and left out of the listing, but
      // its values remain stored.
      if (code == 0) {
        writeLayout(out, "(1X,'SPECIFIED-HEAD VALUE IGNORED AT ROW',I5,', COLUMN',I5,', AND LAYER',"
                         "I5,'.')",
                    ids[1], ids[2], ids[0]);
      } else {
        // Negative marks constant head. Taking the absolute value first means a cell that is
        // already negative, for instance one listed twice, is not turned back to positive.
        code = -std::abs(code);
      }
      listed = listed && code != 0;
    }
    if (listed) writeLayout(out, kCellLine, ids[0], ids[1], ids[2], ids[3], values);
  }

  for (int k = 0; k < kind.aux.count; ++k) {
    const std::string& name = kind.aux.names[k];
    // Each variable has its own control record, so its values may come from another unit and have
    // another factor.
    const Block ab = readControl(sim, std::string(kind.name) + " VARIABLE " + name);
    writeLayout(out, kind.auxLine, name, ab.unit, ab.factor);
    if (ab.print > 0) {
      writeLayout(out, "(1X,'LAYER  ROW  COL IAUX  ',A16)", name);
      printRule(sim, "(1X,78A1)", ruleLength);
    }
    UnitFile& auxData = sim.units.at(ab.unit);
    for (int c = 0; c < kind.count; ++c) {
      const std::int32_t* ids = kind.cells.data() + static_cast<std::size_t>(c) * kFhbCellWidth;
      // Part 0 is the rates or heads, so variable k starts at part k + 1. With n = 3 and one
      // variable, width is 6 and the variable's values for cell 1 are elements 9 to 11.
      std::span<float> values = kind.series.subspan(c * width + (k + 1) * n, n);
      auto context = [&] {
        return formatMessage("(1X,'FHB INPUT: ERROR IN VARIABLE ',A,' OF ',A,' CELL',I6,' OF',I6)",
                             name, kind.name, c + 1, kind.count);
      };
      // These records carry values only. They are matched to cells by position, so they must come
      // in the same order as the cells of the first block.
      readInContext(context, [&] { readFreeRecord(auxData, values); });
      multiply(values, ab.factor);
      if (ab.print > 0) writeLayout(out, kCellLine, ids[0], ids[1], ids[2], ids[3], values);
    }
  }
}

}  // namespace

// Everything is read in one pass: times, then flow cells, then head cells. The clearing has to
// come first, since the records are read over it.
void fhbReadPrepare(Sim& sim, Fhb& pkg) {
  // The pool is not cleared: a value that a record leaves out by a null value or a slash reads
  // as 0, not as whatever its cell held.
  for (std::span<float> values : {sim.view(pkg.times), sim.view(pkg.flowSeries),
                                  sim.view(pkg.headSeries)}) {
    std::fill(values.begin(), values.end(), 0.0f);
  }
  for (std::span<std::int32_t> cells : {sim.view(pkg.flowCells), sim.view(pkg.headCells)}) {
    std::fill(cells.begin(), cells.end(), 0);
  }
  // The times have a block of their own even when only one kind of cell is present.
  readTimes(sim, pkg);
  const int n = pkg.timeCount;
  // A kind without cells has no control record in the input, so nothing is read for it.
  if (pkg.flowCellCount > 0) {
    readCellValues(
        sim,
        {.name = "SPECIFIED-FLOW",
         .valuesLine = "(/,1X,'CELL INDICIES AND SPECIFIED-FLOW RATES ','WILL BE READ ON UNIT',I4,"
                       "'. RATES WILL'/1X,'BE MULTIPLIED BY',G12.4,'.')",
         .valuesHeading = "(1X,'LAYER  ROW  COL IAUX              FLOW RATES')",
         .rule = "(1X,78A1)",
         .auxLine = "(/,1X,A16,'FOR SPECIFIED-FLOW CELLS WILL BE READ ON UNIT',I4,'.'/' VALUES "
                    "WILL BE MULTIPLIED BY',G12.4,'.')",
         .count = pkg.flowCellCount,
         .aux = pkg.flowAux,
         .cells = sim.view(pkg.flowCells),
         .series = sim.view(pkg.flowSeries),
         .heads = false},
        n);
  }
  if (pkg.headCellCount > 0) {
    readCellValues(
        sim,
        {.name = "SPECIFIED-HEAD",
         .valuesLine = "(/,1X,'CELL INDICIES AND SPECIFIED-HEAD VALUES ','WILL BE READ ON UNIT',"
                       "I4,'. HEAD VALUES'/1X,'WILL BE MULTIPLIED BY',G12.4,'.')",
         .valuesHeading = "(1X,'LAYER  ROW  COL IAUX             HEAD VALUES')",
         .rule = "(1X,79A1)",
         .auxLine = "(/,1X,A16,'FOR SPECIFIED-HEAD CELLS WILL BE READ ON UNIT',I4,'.'/' VALUES "
                    "WILL BE MULTIPLIED BY',G12.4,'.')",
         .count = pkg.headCellCount,
         .aux = pkg.headAux,
         .cells = sim.view(pkg.headCells),
         .series = sim.view(pkg.headSeries),
         .heads = true},
        n);
  }
}

}  // namespace aq
