/*
 * Sets up a flow package in two stages that share the Sim pool and the Gfd record. gfdAllocate
 * reads the flags and layer types, and the slot counts that follow from them size the arrays it
 * reserves. gfdReadPrepare then fills those arrays layer by layer from the same input unit, so it
 * must run second. Once every layer is read, it clears the faces of inactive cells and hands cells
 * left without a connection to eliminateCell. Convertible layers keep their horizontal input in
 * compact arrays found by slot; the others write straight into the conductance arrays of the whole
 * grid.
 */
#include "flow/gfd.h"

// The package's options and layer types, the reservation of its arrays, the reading of the
// conductances and capacities, and the cutting off of inactive and isolated cells.

#include <algorithm>

#include "core/input_context.h"
#include "core/pool_use.h"
#include "flow/flow_terms.h"
#include "io/array_read.h"
#include "io/layout.h"
#include "io/stop.h"

namespace aq {

namespace {

// transient() rests on the first flag read here, so this record has to come before reserveArrays
// and readLayerArrays, which both branch on it.
void readOptions(Sim& sim, Gfd& pkg, UnitFile& in) {
  readInContext(formatMessage("(1X,'GFD INPUT: ERROR IN THE FIRST RECORD')"),
                [&] { readLayout(in, "(2I10)", pkg.steadyStateFlag, pkg.cbcUnitFlag); });
  UnitFile& out = sim.list();
  if (pkg.transient()) {
    writeLayout(out, "(1X,'TRANSIENT SIMULATION')");
  } else {
    writeLayout(out, "(1X,'STEADY-STATE SIMULATION')");
  }
  if (pkg.cbcUnitFlag > 0) {
    writeLayout(out, "(1X,'CELL BUDGET WILL BE SAVED ON UNIT',I3)", pkg.cbcUnitFlag);
  } else if (pkg.cbcUnitFlag < 0) {
    writeLayout(out, "(1X,'CONSTANT HEAD CELL-BY-CELL FLOWS WILL BE PRINTED')");
  }
}

void readLayerTypes(Sim& sim, Gfd& pkg, UnitFile& in) {
  // Checked before the read because the local array below has exactly kMaxFlowLayers elements and
  // the span over it takes numLayers of them.
  if (sim.numLayers > kMaxFlowLayers) {
    throw Stop(formatMessage("('0','YOU HAVE SPECIFIED MORE THAN 200 MODEL LAYERS'/1X,"
                             "'SPACE IS RESERVED FOR A MAXIMUM OF 200 LAYERS IN ARRAY LAYCON')"),
               sim.listUnit);
  }
  std::array<std::int32_t, kMaxFlowLayers> types{};
  std::span<std::int32_t> layerTypes(types.data(), sim.numLayers);
  readInContext(formatMessage("(1X,'GFD INPUT: ERROR IN THE AQUIFER TYPES (LAYCON)')"),
                [&] { readLayout(in, "(40I2)", layerTypes); });
  UnitFile& out = sim.list();
  writeLayout(out, "(1X,5X,'LAYER  AQUIFER TYPE'/1X,5X,19('-'))");
  for (int k = 1; k <= sim.numLayers; ++k) {
    const int type = layerTypes[k - 1];
    writeLayout(out, "(1X,I9,I10)", k, type);
    // The type is listed before it is checked, so the listing ends with the offending layer. The
    // stop leaves the layer table without an entry for it.
    if (type < 0 || type > 3) {
      throw Stop(formatMessage("(1X/1X,'GFD INPUT ON ',A,', LINE',I6,': AQUIFER TYPE',I4,"
                               "' OF LAYER',I4,' IS NOT 0, 1, 2 OR 3')",
                               in.describe(), in.lineNumber, type, k),
                 kListing);
    }
    if (type == 1 && k != 1) {
      throw Stop(formatMessage("('0','AQUIFER TYPE 1 IS ONLY ALLOWED IN TOP LAYER')"),
                 sim.listUnit);
    }
    pkg.layers.setType(k, type);
  }
}

// Needs the final slot counts, hence every layer's type. For 200 cells per layer, 3 layers, 2
// bottom slots and 1 top slot, a transient run reserves 600 + 200 for the capacities, 3 x 400 for
// bottoms and per-thickness conductances, and 200 for tops: 2200 elements. A steady-state run
// reserves 1400 and leaves both capacity arrays unset, so they may be used only under transient().
void reserveArrays(Sim& sim, Gfd& pkg) {
  // Widened before multiplying, so that the element counts of a large grid are formed in 64 bits.
  const std::int64_t nrc = static_cast<std::int64_t>(sim.numCols) * sim.numRows;
  Pool& pool = sim.pool;
  const std::int64_t first = pool.next;
  const int bottoms = pkg.layers.bottomLayerCount, tops = pkg.layers.topLayerCount;
  if (pkg.transient()) {
    pkg.gfdPrimaryCapacity = pool.reserve<float>(nrc * sim.numLayers);
    pkg.gfdSecondaryCapacity = pool.reserve<float>(nrc * tops);
  }
  pkg.layers.cellBottom = pool.reserve<float>(nrc * bottoms);
  pkg.condPerThickRow = pool.reserve<float>(nrc * bottoms);
  pkg.condPerThickCol = pool.reserve<float>(nrc * bottoms);
  pkg.layers.cellTop = pool.reserve<float>(nrc * tops);
  writePoolUse(sim, first,
               {.used = "(1X,I8,' ELEMENTS IN X ARRAY ARE USED BY GFD')",
                .total = "(1X,I8,' ELEMENTS OF X ARRAY USED OUT OF',I8)"});
}

// The order of the calls is the order of the arrays in the input, so moving one would assign later
// data to the wrong array. Whole-grid arrays are sliced by layer number k, compact ones by slot.
void readLayerArrays(Sim& sim, Gfd& pkg, const ArrayInput& in, int k) {
  const int nr = sim.numRows, nc = sim.numCols;
  // Looked up for every layer, but b is used only when the layer is convertible and t only when it
  // has a top.
  const int b = pkg.layers.bottomSlot[k], t = pkg.layers.topSlot[k];
  if (pkg.transient()) {
    readRealArray2D(in, layerSlice(sim, pkg.gfdPrimaryCapacity, k), "PRIMARY STORAGE CAPACITY", nr,
                    nc, k);
  }
  if (pkg.layers.convertible(k)) {
    readRealArray2D(in, layerSlice(sim, pkg.condPerThickRow, b), "   COND/THICK ALONG ROWS", nr, nc,
                    k);
    readRealArray2D(in, layerSlice(sim, pkg.condPerThickCol, b), "   COND/THICK ALONG COLS", nr, nc,
                    k);
    readRealArray2D(in, layerSlice(sim, pkg.layers.cellBottom, b), "                  BOTTOM", nr,
                    nc, k);
  } else {
    readRealArray2D(in, layerSlice(sim, sim.arrays.condRight, k), "  CONDUCTANCE ALONG ROWS", nr,
                    nc, k);
    readRealArray2D(in, layerSlice(sim, sim.arrays.condFront, k), "  CONDUCTANCE ALONG COLS", nr,
                    nc, k);
  }
  // The conductance leads to the layer below, so the bottom layer has none and its input must not
  // contain this array.
  if (k < sim.numLayers) {
    readRealArray2D(in, layerSlice(sim, sim.arrays.condLower, k), "    VERTICAL CONDUCTANCE", nr,
                    nc, k);
  }
  if (pkg.layers.hasTop(k)) {
    if (pkg.transient()) {
      readRealArray2D(in, layerSlice(sim, pkg.gfdSecondaryCapacity, t), "   SEC. STORAGE CAPACITY",
                      nr, nc, k);
    }
    readRealArray2D(in, layerSlice(sim, pkg.layers.cellTop, t), "                     TOP", nr, nc,
                    k);
  }
}

// The conductances along rows and columns of layer k: per unit saturated thickness in a
// convertible layer, else the conductances themselves.
struct HorizontalConnections {
  std::span<float> row, col;
};

// The spans are views into the pool, so writing through them changes the stored conductances even
// though sim is const. In convertible layers condRight and condFront are still zero during
// preparation; testing those instead would make every cell there look unconnected horizontally.
HorizontalConnections connectionsOf(const Sim& sim, const Gfd& pkg, int k) {
  if (pkg.layers.convertible(k)) {
    const int b = pkg.layers.bottomSlot[k];
    return {layerSlice(sim, pkg.condPerThickRow, b), layerSlice(sim, pkg.condPerThickCol, b)};
  }
  return {layerSlice(sim, sim.arrays.condRight, k), layerSlice(sim, sim.arrays.condFront, k)};
}

// Removes every connection of an inactive cell, toward all six neighbours.
void cutInactiveCells(const Sim& sim, const Gfd& pkg) {
  auto ibound = sim.view(sim.arrays.IBOUND);
  const int nc = sim.numCols, nr = sim.numRows;
  for (int k = 1; k <= sim.numLayers; ++k) {
    const HorizontalConnections perThick = connectionsOf(sim, pkg, k);
    auto right = layerSlice(sim, sim.arrays.condRight, k);
    auto front = layerSlice(sim, sim.arrays.condFront, k);
    for (int i = 1; i <= nr; ++i) {
      for (int j = 1; j <= nc; ++j) {
        const std::size_t c = sim.cellIndex(j, i, k);
        if (ibound[c] != 0) continue;
        // Index within the layer, since the slices start at its first cell. With 10 columns, the
        // cell in row 2, column 3 has n = 12: its own faces are element 12, the face shared with
        // the previous column is 11 and the one shared with the previous row is 2.
        const std::size_t n = c - sim.cellIndex(1, 1, k);
        cutVerticalConductances(sim, k, c);
        // In a convertible layer the two spans differ, and the per-thickness one must be cleared
        // too because gfdFormulate rebuilds condRight from it. In other layers both are the same
        // slice and the second turn merely repeats the zeros.
        for (std::span<float> a : {right, perThick.row}) {
          a[n] = 0;
          if (j > 1) a[n - 1] = 0;
        }
        for (std::span<float> a : {front, perThick.col}) {
          a[n] = 0;
          if (i > 1) a[n - nc] = 0;
        }
      }
    }
  }
}

// Whether cell (j, i, k) has no connection at all; a face at the edge of the grid counts as
// none.
bool isolated(const Sim& sim, const HorizontalConnections& h, int k, int i, int j) {
  const std::size_t c = sim.cellIndex(j, i, k);
  const std::size_t n = c - sim.cellIndex(1, 1, k);
  const std::size_t nc = sim.numCols;
  // Elements in the last column or row may hold nonzero input although no cell lies beyond them,
  // so they are not examined.
  if (j < sim.numCols && h.row[n] != 0) return false;
  if (j > 1 && h.row[n - 1] != 0) return false;
  if (i < sim.numRows && h.col[n] != 0) return false;
  if (i > 1 && h.col[n - nc] != 0) return false;
  return noVerticalConnection(sim, sim.view(sim.arrays.condLower), k, c);
}

void eliminateIsolatedCells(Sim& sim, const Gfd& pkg) {
  auto ibound = sim.view(sim.arrays.IBOUND);
  for (int k = 1; k <= sim.numLayers; ++k) {
    const HorizontalConnections h = connectionsOf(sim, pkg, k);
    for (int i = 1; i <= sim.numRows; ++i) {
      for (int j = 1; j <= sim.numCols; ++j) {
        const std::size_t c = sim.cellIndex(j, i, k);
        // Constant-head cells (negative IBOUND) are tested as well as variable-head ones. One pass
        // is enough: an isolated cell has no face in use, so eliminating it cannot take a
        // connection from a neighbour already visited.
        if (ibound[c] == 0 || !isolated(sim, h, k, i, j)) continue;
        eliminateCell(sim, k, i, j);
      }
    }
  }
}

}  // namespace

void gfdAllocate(Sim& sim, Gfd& pkg) {
  const int inUnit = sim.unitOf(kGFD);
  UnitFile& in = sim.units.at(inUnit);
  writeLayout(sim.list(),
              "('0','GFD1 -- GENERAL FINITE-DIFFERENCE FLOW PACKAGE, ',"
              "'VERSION 1, 9/19/89 INPUT READ FROM UNIT',I3)",
              inUnit);
  readOptions(sim, pkg, in);
  readLayerTypes(sim, pkg, in);
  reserveArrays(sim, pkg);
}

void gfdReadPrepare(Sim& sim, Gfd& pkg) {
  const ArrayInput in{sim.units, sim.unitOf(kGFD), sim.listUnit};
  // The conductances are given directly, yet the cell sizes are still needed elsewhere: barriers
  // take their face widths from them and interbed storage its cell areas.
  readRealArray1D(in, sim.view(sim.arrays.DELR), "                    DELR", sim.numCols);
  readRealArray1D(in, sim.view(sim.arrays.DELC), "                    DELC", sim.numRows);
  for (int k = 1; k <= sim.numLayers; ++k) {
    readLayerArrays(sim, pkg, in, k);
    // Convertible layers get their horizontal conductances at every iteration; until the
    // first, they have none.
    if (pkg.layers.convertible(k)) {
      for (const PoolArray<float>& a : {sim.arrays.condRight, sim.arrays.condFront}) {
        auto slice = layerSlice(sim, a, k);
        std::fill(slice.begin(), slice.end(), 0.0f);
      }
    }
  }
  // Runs after all layers are read, because cutting a cell also reaches the layers above and
  // below. It must precede the isolation test: a cell whose only nonzero face leads to an inactive
  // neighbour becomes isolated once that face is cleared.
  cutInactiveCells(sim, pkg);
  eliminateIsolatedCells(sim, pkg);
}

}  // namespace aq
