#include "flow/hfb.h"

#include <algorithm>
#include <string>

#include "core/input_context.h"
#include "core/pool_use.h"
#include "io/layout.h"
#include "io/stop.h"

namespace aq {

namespace {

UnitFile& inputFile(Sim& sim) { return sim.units.at(sim.unitOf(kHFB)); }

// One barrier as its record holds it.
struct Barrier {
  int row1, col1, row2, col2;
  float characteristic;
};

Barrier barrierAt(std::span<const float> list, int number) {
  const float* r = list.data() + static_cast<std::size_t>(number - 1) * kBarrierFields;
  return {static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2]),
          static_cast<int>(r[3]), r[4]};
}

void storeBarrier(std::span<float> list, int number, const Barrier& b) {
  float* r = list.data() + static_cast<std::size_t>(number - 1) * kBarrierFields;
  r[0] = static_cast<float>(b.row1);
  r[1] = static_cast<float>(b.col1);
  r[2] = static_cast<float>(b.row2);
  r[3] = static_cast<float>(b.col2);
  r[4] = b.characteristic;
}

// The face a barrier lies on: the right face (toward the next column) or the front face
// (toward the next row) of the cell at its smaller row and column, and the width of that face.
struct BarrierFace {
  float* conductance;  // in condRight or condFront of the barrier's layer
  float width;
  std::size_t cell1, cell2;  // grid indices of the two cells
};

bool insideGrid(const Sim& sim, const Barrier& b) {
  auto inRows = [&](int i) { return i >= 1 && i <= sim.numRows; };
  auto inCols = [&](int j) { return j >= 1 && j <= sim.numCols; };
  return inRows(b.row1) && inRows(b.row2) && inCols(b.col1) && inCols(b.col2);
}

bool onRightFace(const Barrier& b) { return b.row1 == b.row2 && b.col2 - b.col1 == 1; }
bool onFrontFace(const Barrier& b) { return b.col1 == b.col2 && b.row2 - b.row1 == 1; }

// The face of a normalised barrier that lies inside the grid on a face between two cells.
BarrierFace faceOf(const Sim& sim, const Barrier& b, int k) {
  const std::size_t c = sim.cellIndex(b.col1, b.row1, k);
  if (onRightFace(b)) {
    return {&sim.view(sim.arrays.condRight)[c], sim.view(sim.arrays.DELC)[b.row1 - 1], c, c + 1};
  }
  return {&sim.view(sim.arrays.condFront)[c], sim.view(sim.arrays.DELR)[b.col1 - 1], c,
          c + static_cast<std::size_t>(sim.numCols)};
}

// A face conductance c in series with a barrier of conductance `barrier` per unit face width
// across a face of width w.
float inSeries(float c, float barrier, float w) {
  const float bw = barrier * w;
  return c * bw / (bw + c);
}

// Reads the barriers of layer k, numbered from `first`, and echoes them as read.
void readLayerBarriers(Sim& sim, Hfb& pkg, const LayerTable& layers, int k, int first) {
  UnitFile& in = inputFile(sim);
  UnitFile& out = sim.list();
  int count = 0;
  auto countContext = [&] {
    return formatMessage("(1X,'HFB INPUT: ERROR IN THE BARRIER COUNT OF LAYER',I4)", k);
  };
  readInContext(countContext, [&] { readLayout(in, "(I10)", count); });
  writeLayout(out, "('0',I5,' HORIZONTAL FLOW BARRIERS IN LAYER',I3)", count, k);
  if (count < 0) {
    throw Stop(formatMessage("(1X/1X,'HFB INPUT ON ',A,', LINE',I6,': THE NUMBER OF BARRIERS',"
                             "I10,' OF LAYER',I4,' IS NEGATIVE')",
                             in.describe(), in.lineNumber, count, k),
               kListing);
  }
  pkg.layerBarrierCount[k] = count;
  if (count == 0) return;
  if (layers.convertible(k)) {
    writeLayout(out,
                "(1X,20X,'IROW1',5X,'ICOL1',5X,'IROW2',5X,'ICOL2',2X,'HYD. COND./WIDTH',"
                "2X,'BARRIER NO.'/1X,20X,71('-'))");
  } else {
    writeLayout(out,
                "(1X,20X,'IROW1',5X,'ICOL1',5X,'IROW2',5X,'ICOL2',3X,'TRANSMIS./WIDTH',"
                "3X,'BARRIER NO.'/1X,20X,71('-'))");
  }
  std::span<float> list = sim.view(pkg.barrierList);
  for (int number = first; number < first + count; ++number) {
    Barrier b{};
    auto context = [&] {
      return formatMessage("(1X,'HFB INPUT: ERROR IN BARRIER NO.',I6,' (LAYER',I4,')')", number, k);
    };
    readInContext(context, [&] {
      readLayout(in, "(4I10,F10.0)", b.row1, b.col1, b.row2, b.col2, b.characteristic);
    });
    writeLayout(out, "(1X,19X,I5,3I10,5X,G12.4,I11)", b.row1, b.col1, b.row2, b.col2,
                b.characteristic, number);
    // The list holds only the declared number of barriers.
    if (number > pkg.barrierCount) {
      throw Stop(formatMessage("(1X/1X,'BARRIER NO.',I6,' IN LAYER',I4,' (ROWS',2I6,',  COLUMNS',"
                               "2I6,') IS ONE MORE THAN THE',I6,' BARRIERS DECLARED'/1X,"
                               "'THE BARRIER COUNTS OF THE LAYERS ADD UP TO MORE THAN THE TOTAL',"
                               "' GIVEN IN THE FIRST RECORD (GRID OF',I6,' ROWS AND',I6,"
                               "' COLUMNS)'/1X,'HFB INPUT ON ',A,', LINE',I6)",
                               number, k, b.row1, b.row2, b.col1, b.col2, pkg.barrierCount,
                               sim.numRows, sim.numCols, in.describe(), in.lineNumber),
                 sim.listUnit);
    }
    storeBarrier(list, number, b);
  }
}

// Normalises every barrier and reports each one that is not on a face between two cells of
// the grid; returns whether all are.
bool checkLocations(Sim& sim, Hfb& pkg) {
  std::span<float> list = sim.view(pkg.barrierList);
  UnitFile& out = sim.list();
  bool valid = true;
  int number = 0;
  for (int k = 1; k <= sim.numLayers; ++k) {
    for (int n = 0; n < pkg.layerBarrierCount[k]; ++n) {
      ++number;
      Barrier b = barrierAt(list, number);
      const int rows[] = {b.row1, b.row2}, cols[] = {b.col1, b.col2};
      b.row1 = std::min(rows[0], rows[1]);
      b.row2 = std::max(rows[0], rows[1]);
      b.col1 = std::min(cols[0], cols[1]);
      b.col2 = std::max(cols[0], cols[1]);
      storeBarrier(list, number, b);
      const bool inside = insideGrid(sim, b);
      if (inside && (onRightFace(b) || onFrontFace(b))) continue;
      valid = false;
      writeLayout(out, "(1X,'ERROR DETECTED IN LOCATION DATA OF BARRIER NO.',I4)", number);
      const char* reason =
          inside ? "ARE NOT NEIGHBOURS IN ONE ROW OR ONE COLUMN" : "ARE NOT BOTH INSIDE THE GRID";
      writeLayout(out,
                  "(1X,'   LAYER',I4,': CELLS (ROW,COL) (',I6,',',I6,') AND (',I6,',',I6,"
                  "') ',A,'; THE GRID HAS',I6,' ROWS AND',I6,' COLUMNS')",
                  k, rows[0], cols[0], rows[1], cols[1], reason, sim.numRows, sim.numCols);
    }
  }
  return valid;
}

}  // namespace

void hfbAllocate(Sim& sim, Hfb& pkg) {
  UnitFile& in = inputFile(sim);
  UnitFile& out = sim.list();
  writeLayout(out,
              "('0','HFB1 -- HORIZONTAL FLOW BARRIER PACKAGE, VERSION 1',', 06/13/86',"
              "' INPUT READ FROM UNIT',I3)",
              sim.unitOf(kHFB));
  readInContext(formatMessage("(1X,'HFB INPUT: ERROR IN THE FIRST RECORD')"),
                [&] { readLayout(in, "(I10)", pkg.barrierCount); });
  if (pkg.barrierCount < 0) {
    throw Stop(formatMessage("(1X/1X,'HFB INPUT ON ',A,', LINE',I6,': THE NUMBER OF BARRIERS',"
                             "I10,' IS NEGATIVE')",
                             in.describe(), in.lineNumber, pkg.barrierCount),
               kListing);
  }
  writeLayout(out, "(' ','A TOTAL OF',I5,' HORIZONTAL FLOW BARRIERS')", pkg.barrierCount);
  const std::int64_t first = sim.pool.next;
  pkg.barrierList =
      sim.pool.reserve<float>(static_cast<std::int64_t>(kBarrierFields) * pkg.barrierCount);
  writePoolUse(sim, first,
               {.used = "(1X,I6,' ELEMENTS IN X ARRAY ARE USED FOR HORIZONTAL FLOW',' BARRIERS')",
                .total = "(1X,I6,' ELEMENTS OF X ARRAY USED OUT OF',I7)"});
}

void hfbReadPrepare(Sim& sim, Hfb& pkg, const LayerTable& layers) {
  writeLayout(sim.list(),
              "(///,1X,'HORIZONTAL FLOW BARRIERS -- LISTED BY ','LAYERS.  WITHIN EACH LAYER, THE "
              "LOCATION OF A BARRIER IS ','IDENTIFIED BY'/1X,'THE 2 CELLS ON BOTH SIDES OF THE "
              "BARRIER.  ','THE ROW AND COLUMN NUMBER OF THE TWO CELLS ARE RESPECTIVELY '/1X,"
              "'IROW1, ICOL1, AND IROW2, ICOL2.')");
  int first = 1;
  for (int k = 1; k <= sim.numLayers; ++k) {
    readLayerBarriers(sim, pkg, layers, k, first);
    first += pkg.layerBarrierCount[k];
  }
  // Every barrier is examined, so that one run names every bad one.
  if (!checkLocations(sim, pkg)) throw Stop("", kNoMessage);

  // Barriers of layers whose transmissivity never changes act once, on the conductances
  // formed from it. A face without conductance (an inactive neighbour) stays without.
  std::span<const float> list = sim.view(pkg.barrierList);
  int number = 0;
  for (int k = 1; k <= sim.numLayers; ++k) {
    for (int n = 0; n < pkg.layerBarrierCount[k]; ++n) {
      const Barrier b = barrierAt(list, ++number);
      if (layers.convertible(k)) continue;
      BarrierFace f = faceOf(sim, b, k);
      if (*f.conductance != 0) *f.conductance = inSeries(*f.conductance, b.characteristic, f.width);
    }
  }
}

void hfbFormulate(Sim& sim, const Hfb& pkg, const LayerTable& layers) {
  std::span<const float> list = sim.view(pkg.barrierList);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  int number = 0;
  for (int k = 1; k <= sim.numLayers; ++k) {
    const int count = pkg.layerBarrierCount[k];
    if (!layers.convertible(k)) {
      number += count;
      continue;
    }
    std::span<const float> bottom = layerBottom(sim, layers, k);
    std::span<const float> top;
    if (layers.hasTop(k)) top = layerTop(sim, layers, k);
    const std::size_t layerStart = static_cast<std::size_t>(k - 1) * nrc;
    for (int n = 0; n < count; ++n) {
      const Barrier b = barrierAt(list, ++number);
      BarrierFace f = faceOf(sim, b, k);
      if (*f.conductance == 0) continue;
      // The barrier's conductance follows the mean saturated thickness of its two cells.
      const std::size_t n1 = f.cell1 - layerStart, n2 = f.cell2 - layerStart;
      const float thickness =
          (saturatedThickness(static_cast<float>(head[f.cell1]), top, bottom, n1) +
           saturatedThickness(static_cast<float>(head[f.cell2]), top, bottom, n2)) *
          0.5f;
      *f.conductance = inSeries(*f.conductance, b.characteristic * thickness, f.width);
    }
  }
}

}  // namespace aq
