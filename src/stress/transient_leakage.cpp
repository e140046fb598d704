// Transient leakage input: the options and confining units at allocate, the bed properties and
// the restart record before the first stress period, and the restart record at the end.
#include "stress/transient_leakage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/input_context.h"
#include "core/pool_use.h"
#include "io/array_read.h"
#include "io/framing.h"
#include "io/layout.h"
#include "io/stop.h"

namespace aq {

namespace {

// The exponents and weights of the decaying exponentials for 2 to 5 terms (their weights sum
// to 1/3), and the fixed two-term series.
struct SeriesTable {
  // Room for the longest series; shorter ones leave the remaining entries at zero, and only the
  // first seriesTermCount entries are copied out.
  float a[5], b[5];
};
// The row for a series of n terms is n - 2, so the term count must be within 2 to 5 before this
// table is used; readOptions sees to that.
constexpr SeriesTable kSeries[4] = {
    {{0.2868101f, 0.0465232f}, {16.351557f, 1702.46f}},
    {{0.2648731f, 0.0599943f, 0.0084659f}, {13.657589f, 437.07623f, 49639.1f}},
    {{0.2375983f, 0.073663f, 0.0184244f, 0.0036476f}, {11.464295f, 151.83186f, 3590.24f, 211276.0f}},
    {{0.2243858f, 0.0744159f, 0.025325f, 0.0073358f, 0.0018708f},
     {10.700549f, 94.3073f, 1075.2f, 17848.6f, 631121.0f}},
};
constexpr float kPairAlpha[2] = {-0.25754f, 0.090873f};
constexpr float kPairBeta[2] = {10.764f, 19.805f};

UnitFile& inputFile(Sim& sim) { return sim.units.at(sim.unitOf(kTLK)); }

// Bed cells of all confining units together. The first factor is widened before multiplying, so
// the product is not formed in plain int. Unit arrays of this length hold one whole grid after
// another.
std::size_t unitCells(const Sim& sim, const TransientLeakage& pkg) {
  return static_cast<std::size_t>(sim.numCols) * sim.numRows * pkg.confiningUnitCount;
}

// Reads the first record, refuses unit counts that the grid cannot hold, and replaces an unusable
// term count by 3. The values it leaves in `pkg` set the sizes of the storage reserved in
// tlkAllocate.
void readOptions(Sim& sim, TransientLeakage& pkg) {
  UnitFile& in = inputFile(sim);
  UnitFile& out = sim.list();
  readInContext(formatMessage("(1X,'TLK INPUT: ERROR IN THE FIRST RECORD')"), [&] {
    readLayout(in, "(8I10)", pkg.confiningUnitCount, pkg.tlkBudgetFlag, pkg.seriesTermCount,
               pkg.restartSaveUnit, pkg.restartReadUnit);
  });
  // A unit lies between two layers, so a grid of 3 layers has room for 2 units at most.
  if (pkg.confiningUnitCount >= sim.numLayers) {
    writeLayout(out, "(1X,I3,' CONFINING UNITS EXCEED THE MAXIMUM ALLOWABLE FOR',' THIS PROBLEM')",
                pkg.confiningUnitCount);
    // The reason has just been written to the listing, so the stop carries no message of its own.
    throw Stop("", kNoMessage);
  }
  if (pkg.confiningUnitCount < 0) {
    throw Stop(formatMessage("(1X/1X,'TLK INPUT ON ',A,', LINE',I6,': THE NUMBER OF CONFINING',"
                             "' UNITS',I10,' IS NEGATIVE')",
                             in.describe(), in.lineNumber, pkg.confiningUnitCount),
               kListing);
  }
  writeLayout(out, "(1X,I3,' CONFINING UNITS INCLUDE TRANSIENT LEAKAGE')", pkg.confiningUnitCount);
  // The sign chooses the output: positive is a unit number to record on, negative asks for
  // printing, and zero gives neither.
  if (pkg.tlkBudgetFlag > 0) {
    writeLayout(out, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", pkg.tlkBudgetFlag);
  } else if (pkg.tlkBudgetFlag < 0) {
    writeLayout(out, "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')");
  } else {
    writeLayout(out, "(1X,'CELL-BY-CELL FLOWS WILL NOT BE PRINTED OR RECORDED')");
  }
  // Anything outside 2 to 5, zero included, falls back to 3, which keeps the later index
  // seriesTermCount - 2 within the four rows of kSeries.
  if (pkg.seriesTermCount < 2 || pkg.seriesTermCount > 5) {
    pkg.seriesTermCount = 3;
    writeLayout(out, "(1X,'DEFAULT OF 3 TERMS WILL BE USED IN M1 SERIES')");
  } else {
    writeLayout(out, "(1X,'NUMBER OF TERMS IN M1 SERIES IS',I2)", pkg.seriesTermCount);
  }
  if (pkg.restartSaveUnit > 0) {
    writeLayout(out, "(1X,'RESTART RECORDS WILL BE SAVED AT END OF SIMULATION',' ON UNIT',I4)",
                pkg.restartSaveUnit);
  }
  if (pkg.restartReadUnit > 0) {
    writeLayout(out, "(1X,'RESTART RECORDS WILL BE READ AT START OF SIMULATION',' ON UNIT',I4)",
                pkg.restartReadUnit);
  }
}

// The budget and restart units of the first record must name binary files of the name file,
// and the restart record, which replaces whatever its file holds, may not share the file of
// the cell-by-cell records. Found at the start rather than at the first save or at the end.
void checkBinaryUnits(Sim& sim, const TransientLeakage& pkg) {
  UnitFile& in = inputFile(sim);
  const struct {
    const char* what;
    int unit;
  } units[] = {{"THE CELL-BY-CELL UNIT", pkg.tlkBudgetFlag},
               {"THE RESTART SAVE UNIT", pkg.restartSaveUnit},
               {"THE RESTART READ UNIT", pkg.restartReadUnit}};
  for (const auto& u : units) {
    // Zero or less means that the output or input is not wanted, and for the budget flag a
    // negative value asks for printing, so none of these name a file.
    if (u.unit <= 0) continue;
    const UnitFile* file = sim.units.find(u.unit);
    if (file == nullptr || file->form != FileForm::Unformatted) {
      throw Stop(formatMessage("(1X/1X,'TLK INPUT ON ',A,', LINE',I6,': ',A,' IS',I4,', WHICH',"
                               "' HAS NO BINARY FILE IN THE NAME FILE')",
                               in.describe(), in.lineNumber, u.what, u.unit),
                 kListing);
    }
  }
  // Only the save unit and the budget unit are kept apart. The save and read units may be the
  // same, since the old record is read before the run and replaced at its end.
  if (pkg.restartSaveUnit > 0 && pkg.restartSaveUnit == pkg.tlkBudgetFlag) {
    throw Stop(formatMessage("(1X/1X,'TLK INPUT ON ',A,', LINE',I6,': THE RESTART RECORD WOULD',"
                             "' REPLACE THE CELL-BY-CELL RECORDS ON UNIT',I4)",
                             in.describe(), in.lineNumber, pkg.restartSaveUnit),
               kListing);
  }
}

// The layer above each unit; the unit lies between it and the next layer of the grid.
void readUnitLayers(Sim& sim, TransientLeakage& pkg) {
  UnitFile& in = inputFile(sim);
  // Entry 0 is padding, so that a unit number counted from 1 can be used directly as the index;
  // the span below starts at entry 1 for the read.
  pkg.unitLayerAbove.assign(pkg.confiningUnitCount + 1, 0);
  std::span<std::int32_t> above(pkg.unitLayerAbove.data() + 1, pkg.confiningUnitCount);
  readInContext(formatMessage("(1X,'TLK INPUT: ERROR IN THE LAYERS ABOVE THE CONFINING UNITS')"),
                [&] { readLayout(in, "(40I2)", above); });
  for (int u = 1; u <= pkg.confiningUnitCount; ++u) {
    const int k = pkg.unitLayerAbove[u];
    // The last layer is refused too: the bed below layer k needs a layer k + 1 under it, and
    // tlkReadPrepare lists that layer without a further check.
    if (k < 1 || k >= sim.numLayers) {
      throw Stop(formatMessage("(1X/1X,'TLK INPUT ON ',A,': CONFINING UNIT',I4,' LIES BELOW LAYER',"
                               "I4,', BUT A UNIT MUST LIE BETWEEN TWO OF THE',I4,' LAYERS')",
                               in.describe(), u, k, sim.numLayers),
                 kListing);
    }
    // Two beds under one layer would both claim the one vertical conductance below it.
    for (int v = 1; v < u; ++v) {
      if (pkg.unitLayerAbove[v] == k) {
        throw Stop(formatMessage("(1X/1X,'TLK INPUT ON ',A,': CONFINING UNITS',I4,' AND',I4,"
                                 "' BOTH LIE BELOW LAYER',I4,'; A LAYER HAS ONE CONFINING UNIT',"
                                 "' BELOW IT')",
                                 in.describe(), v, u, k),
                   kListing);
      }
    }
  }
}

// The restart record: previousDelt, tlkTime and the four histories in storage order.
struct RestartParts {
  // Each part points at the live storage and is no copy. The same list therefore serves to write
  // the record and to read one back, as long as `pkg` and the pool arrays stay in place.
  std::array<BinaryPart, 6> parts;
  std::size_t bytes;
};
RestartParts restartParts(const Sim& sim, TransientLeakage& pkg) {
  auto whole = [&](const PoolArray<float>& a) {
    std::span<const float> v = sim.view(a);
    return BinaryPart{v.data(), v.size_bytes()};
  };
  // This order is the layout of the file. Exchanging two histories of equal length would still
  // pass the size test in readRestart and load the values into the wrong arrays.
  RestartParts r{{BinaryPart{&pkg.previousDelt, 4}, BinaryPart{&pkg.tlkTime, 4},
                  whole(pkg.upperHistory), whole(pkg.lowerPairHistory), whole(pkg.lowerHistory),
                  whole(pkg.upperPairHistory)},
                 0};
  // The total is 8 + 4 * cells * (2 * terms + 4) bytes. With 100 bed cells and 3 terms that is 8 +
  // 4 * 100 * 10 = 4008.
  for (const BinaryPart& p : r.parts) r.bytes += p.size;
  return r;
}

// What a record of `bytes` bytes would be if it differed from this model in one count only:
// the series terms, or the bed cells (confining units of this grid, or another grid).
std::string restartRecordFit(const Sim& sim, const TransientLeakage& pkg, std::size_t bytes) {
  // The record opens with two 4-byte numbers and goes on with 4-byte values; a size that does not
  // divide so gets no hint.
  if (bytes < 8 || (bytes - 8) % 4 != 0) return "";
  const std::size_t values = (bytes - 8) / 4, n3 = unitCells(sim, pkg);
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  // First guess: the same cells with another number of terms. A cell holds 2 * terms + 4 values,
  // so the quotient must be even. The test of n3 comes first, as a model without units would
  // divide by zero.
  if (n3 > 0 && values % n3 == 0 && (values / n3) % 2 == 0) {
    // For 100 cells and 1400 values this gives (14 - 4) / 2 = 5 terms. The subtraction is unsigned
    // and wraps round for fewer than 4 values per cell; the test for at least 8 on the next line
    // discards such results.
    const std::size_t terms = (values / n3 - 4) / 2;
    if (values / n3 >= 8 && terms <= 5) {
      return "\n" + formatMessage("(1X,'THE RECORD FITS THESE CELLS WITH',I2,' SERIES TERMS')",
                           static_cast<int>(terms));
    }
  }
  // Second guess: the same number of terms with other cells. With 3 terms a cell takes 10 values,
  // so 3000 values are 300 cells, or 3 units on a grid of 100 cells per layer.
  const std::size_t perCell = 2 * static_cast<std::size_t>(pkg.seriesTermCount) + 4;
  if (values % perCell != 0) return "";
  const std::size_t cells = values / perCell;
  // Whole layers of this grid suggest a different number of units; any other cell count can only
  // come from another grid.
  if (cells % nrc == 0) {
    return "\n" + formatMessage("(1X,'THE RECORD FITS',I4,' CONFINING UNITS OF THIS GRID WITH',I2,"
                         "' SERIES TERMS')",
                         static_cast<int>(cells / nrc), pkg.seriesTermCount);
  }
  return "\n" + formatMessage("(1X,'THE RECORD FITS',I12,' BED CELLS WITH',I2,' SERIES TERMS')",
                       static_cast<int>(cells), pkg.seriesTermCount);
}

// Loads the state saved by tlkWriteRestart. The record goes into a buffer and its size is compared
// before anything is copied, so a record of the wrong length never overwrites part of the
// histories.
void readRestart(Sim& sim, TransientLeakage& pkg) {
  UnitFile& file = sim.units.at(pkg.restartReadUnit);
  std::vector<unsigned char> data;
  const RestartParts r = restartParts(sim, pkg);
  bool found = false;
  readInContext(formatMessage("(1X,'TLK INPUT: ERROR IN THE RESTART RECORD')"),
                [&] { found = readWholeRecord(file, data); });
  // The size is the only sign that the record belongs to this model. A file with no record at all
  // ends in the same message.
  if (!found || data.size() != r.bytes) {
    const std::size_t n3 = unitCells(sim, pkg);
    throw Stop(formatMessage("(1X/1X,'TLK RESTART RECORD ON ',A,' HOLDS',I12,' BYTES, BUT THIS MODEL',"
                             "' NEEDS',I12/1X,'(',I4,' CONFINING UNITS OF',I9,' CELLS EACH AND',I2,"
                             "' SERIES TERMS); IT IS NOT A RESTART RECORD OF THIS MODEL')",
                             file.describe(), static_cast<int>(data.size()), static_cast<int>(r.bytes),
                             pkg.confiningUnitCount,
                             static_cast<int>(n3 / std::max(pkg.confiningUnitCount, 1)),
                             pkg.seriesTermCount) +
                   restartRecordFit(sim, pkg, data.size()),
               kListing);
  }
  std::size_t at = 0;
  // Copies the parts back in the order they were written. The cast removes a const that only the
  // shared part type adds; the targets are members of `pkg` and pool arrays that may be changed.
  for (const BinaryPart& p : r.parts) {
    std::memcpy(const_cast<void*>(p.data), data.data() + at, p.size);
    at += p.size;
  }
  writeLayout(sim.list(), "(1X,'A RESTART RECORD FOR TRANSIENT LEAKAGE HAS BEEN READ',' FOR TIME=',G15.7)",
              pkg.tlkTime);
  writeLayout(sim.list(), "(1X,'TIME SUMMARY WILL REFLECT TIME SINCE START OF ','THIS CONTINUATION OF "
                          "A PREVIOUS SIMULATION.')");
}

// Diffusivity and conductance per unit area of every bed cell from its conductivity,
// thickness and specific storage; a cell without all three takes no part.
void prepareBeds(Sim& sim, TransientLeakage& pkg) {
  // Works in place: on entry these arrays hold the conductivity, the thickness and, in BUFF, the
  // specific storage; on return the first two hold conductance and diffusivity terms. A second
  // call would take the results for input.
  std::span<float> conductance = sim.view(pkg.confiningConductance);
  std::span<float> rate = sim.view(pkg.confiningRate);
  std::span<const float> storage = sim.view(sim.arrays.BUFF);
  for (std::size_t n = 0; n < unitCells(sim, pkg); ++n) {
    // All three inputs are taken out before the arrays that held two of them are overwritten.
    const float kv = conductance[n], b = rate[n], ss = storage[n];
    if (kv <= 0 || b <= 0 || ss <= 0) {
      conductance[n] = rate[n] = 0;
      continue;
    }
    // With conductivity 0.01, thickness 10 and specific storage 0.0001, g is 0.001 and the rate is
    // 0.001 / (10 * 0.0001) = 1, the conductivity over storage times thickness squared.
    const float g = (1.0f / b) * kv;
    rate[n] = (1.0f / (b * ss)) * g;
    conductance[n] = g;
  }
}

// Besides writing the notice this sets the package's unit number to 0, so the input file can no
// longer be found through that number.
void writeCancellation(Sim& sim) {
  writeLayout(sim.list(), "(1X,'TRANSIENT-LEAKAGE INAPPROPRIATE FOR STEADY-STATE',' PROBLEM.'/1X,"
                          "'OPTION CANCELLED, SIMULATION CONTINUING.')");
  sim.packageUnits[kTLK] = 0;
}

}  // namespace

// The options must be read before the unit layers and the reservations, since the unit and term
// counts set the length of both. A steady-state run leaves before any input is read or storage
// taken.
void tlkAllocate(Sim& sim, TransientLeakage& pkg, bool steadyState) {
  UnitFile& out = sim.list();
  writeLayout(out, "('0','TLK1--TRANSIENT LEAKAGE PACKAGE, VERSION 1, 04/07/93')");
  if (steadyState) {
    writeCancellation(sim);
    return;
  }
  readOptions(sim, pkg);
  checkBinaryUnits(sim, pkg);
  readUnitLayers(sim, pkg);
  const std::int64_t first = sim.pool.next;
  const auto n3 = static_cast<std::int64_t>(unitCells(sim, pkg));
  const std::int64_t terms = pkg.seriesTermCount;
  Pool& pool = sim.pool;
  pkg.confiningConductance = pool.reserve<float>(n3);
  pkg.confiningRate = pool.reserve<float>(n3);
  pkg.coefCross = pool.reserve<float>(n3);
  pkg.coefSelf = pool.reserve<float>(n3);
  pkg.rhsUpper = pool.reserve<float>(n3);
  pkg.rhsLower = pool.reserve<float>(n3);
  pkg.seriesA = pool.reserve<float>(terms);
  pkg.pairAlpha = pool.reserve<float>(2);
  pkg.seriesB = pool.reserve<float>(terms);
  pkg.pairBeta = pool.reserve<float>(2);
  // The upper and lower histories keep one value per term for each bed cell, the pair histories
  // two. Together they make up all of the restart record but its two leading numbers, so a changed
  // length here changes the file too.
  pkg.upperHistory = pool.reserve<float>(n3 * terms);
  pkg.lowerPairHistory = pool.reserve<float>(n3 * 2);
  pkg.lowerHistory = pool.reserve<float>(n3 * terms);
  pkg.upperPairHistory = pool.reserve<float>(n3 * 2);
  writePoolUse(sim, first,
               {.used = "(1X,I6,'ELEMENTS IN X ARRAY ARE USED FOR TRANSIENT LEAKAGE')",
                .total = "(1X,I6,'ELEMENTS OF X ARRAY USED OUT OF ',I7)",
                .excess = "(1X,'   *** X ARRAY MUST BE DIMENSIONED LARGER ***')"});
}

// Reads the bed properties, sets the histories from a restart record or to zero, converts the
// properties and loads the series coefficients. It relies on the counts, layers and storage
// settled by tlkAllocate.
void tlkReadPrepare(Sim& sim, TransientLeakage& pkg) {
  const int count = pkg.confiningUnitCount;
  std::vector<std::int32_t> table;
  for (int u = 1; u <= count; ++u) {
    // Three numbers per unit, in the order of the printed columns: the unit, the layer above it
    // and the layer below.
    table.insert(table.end(), {u, pkg.unitLayerAbove[u], pkg.unitLayerAbove[u] + 1});
  }
  writeLayout(sim.list(), "('0',5X,'The following confining units with transient ','leakage are "
                          "active:'/23X,'Model     Model'/8X,'Confining      layer     layer'/11X,"
                          "'unit        above     below'/6X,34('-')/80(2I13,I10,/))",
              std::span<const std::int32_t>(table));
  const ArrayInput in{sim.units, sim.unitOf(kTLK), sim.listUnit};
  const int nr = sim.numRows, nc = sim.numCols;
  const std::size_t nrc = static_cast<std::size_t>(nr) * nc;
  // BUFF is borrowed for the specific storage, which is needed only until prepareBeds has run;
  // nothing in between may use BUFF for other values.
  std::span<float> buff = sim.view(sim.arrays.BUFF);
  for (int u = 1; u <= count; ++u) {
    // Unit u occupies the slice of one grid that starts at (u - 1) * nrc. Its three arrays follow
    // each other in the input before those of the next unit.
    const std::size_t at = (u - 1) * nrc;
    const int k = pkg.unitLayerAbove[u];
    readRealArray2D(in, sim.view(pkg.confiningConductance).subspan(at, nrc), "   VERTICAL CONDUCTIVITY", nr, nc, k);
    readRealArray2D(in, sim.view(pkg.confiningRate).subspan(at, nrc), " CONFINING BED THICKNESS", nr, nc, k);
    readRealArray2D(in, buff.subspan(at, nrc), "        SPECIFIC STORAGE", nr, nc, k);
  }
  if (pkg.restartReadUnit > 0) {
    readRestart(sim, pkg);
  } else {
    // Without a restart record the run starts with no leakage history, so these four arrays must
    // not keep what the pool held before.
    for (const auto& h : {pkg.upperHistory, pkg.lowerPairHistory, pkg.lowerHistory, pkg.upperPairHistory}) {
      std::span<float> v = sim.view(h);
      std::fill(v.begin(), v.end(), 0.0f);
    }
    pkg.tlkTime = 0;
  }
  // Must follow the loop over all units, since it converts every bed cell in one pass.
  prepareBeds(sim, pkg);
  // Three terms select row 1 of the table, the second one.
  const SeriesTable& series = kSeries[pkg.seriesTermCount - 2];
  std::span<float> a = sim.view(pkg.seriesA), b = sim.view(pkg.seriesB);
  std::copy_n(series.a, pkg.seriesTermCount, a.begin());
  std::copy_n(series.b, pkg.seriesTermCount, b.begin());
  std::copy_n(kPairAlpha, 2, sim.view(pkg.pairAlpha).begin());
  std::copy_n(kPairBeta, 2, sim.view(pkg.pairBeta).begin());
}

void tlkCancelForSteadyState(Sim& sim, TransientLeakage&) { writeCancellation(sim); }

// Multiplies the conductance per unit area by the area of its cell. The result replaces the input,
// so this may run only once after prepareBeds; cells set to zero there stay zero.
void tlkBedConductances(Sim& sim, TransientLeakage& pkg) {
  std::span<float> conductance = sim.view(pkg.confiningConductance);
  std::span<const float> delr = sim.view(sim.arrays.DELR), delc = sim.view(sim.arrays.DELC);
  const std::size_t nc = sim.numCols, nrc = nc * sim.numRows;
  for (std::size_t n = 0; n < conductance.size(); ++n) {
    // Removes the whole grids of earlier units, then splits the rest into row and column. With 4
    // columns and 3 rows, entry 17 is cell 5 of the second unit: column index 1 and row index 1,
    // counted from 0.
    const std::size_t cell = n % nrc;
    conductance[n] = conductance[n] * (delr[cell % nc] * delc[cell / nc]);
  }
}

// Saves the state that readRestart takes up in a continued run. Both build the record from
// restartParts, which keeps the order and length of what is written and what is expected the same.
void tlkWriteRestart(Sim& sim, TransientLeakage& pkg) {
  if (pkg.restartSaveUnit <= 0) return;
  UnitFile& file = sim.units.at(pkg.restartSaveUnit);
  // The file holds exactly this one record, even when it is the file the run started from.
  file.rewind();
  const RestartParts r = restartParts(sim, pkg);
  writeRecord(file, r.parts, false);
  // The record is on the disk only once it is flushed, and a full disk shows only then: a
  // record cut short must not be reported as created (the next run refuses it as cut).
  if (std::fflush(file.fp) != 0) {
    throw Stop(" ERROR WRITING " + file.describe() + ": " + std::strerror(errno) +
                   "\n THE TRANSIENT-LEAKAGE RESTART RECORD IS INCOMPLETE",
               kListing);
  }
  writeLayout(sim.list(), "(1X,'A RESTART RECORD FOR TRANSIENT LEAKAGE HAS BEEN CREATED FOR TIME=',G15.7)",
              pkg.tlkTime);
}

}  // namespace aq
