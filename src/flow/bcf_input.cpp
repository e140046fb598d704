// The aquifer arrays of the block-centred flow package: reading them, and turning leakances and
// storage coefficients into conductances and capacities once, before the first stress period.

#include "flow/bcf.h"
#include "flow/bcf_conductance.h"
#include "io/array_read.h"
#include "io/layout.h"

namespace aq {

namespace {

void readLayerArrays(Sim& sim, Bcf& pkg, const ArrayInput& in, int k) {
  const int nr = sim.numRows, nc = sim.numCols;
  const int b = pkg.layers.bottomSlot[k], t = pkg.layers.topSlot[k];
  if (pkg.transient()) {
    readRealArray2D(in, layerSlice(sim, pkg.primaryStorage, k), "    PRIMARY STORAGE COEF", nr,
                    nc, k);
  }
  if (pkg.convertible(k)) {
    readRealArray2D(in, layerSlice(sim, pkg.hydCond, b), "   HYD. COND. ALONG ROWS", nr, nc, k);
    readRealArray2D(in, layerSlice(sim, pkg.layers.cellBottom, b), "                  BOTTOM", nr, nc,
                    k);
  } else {
    readRealArray2D(in, layerSlice(sim, sim.arrays.condFront, k), "    TRANSMIS. ALONG ROWS",
                    nr, nc, k);
  }
  if (k < sim.numLayers) {
    readRealArray2D(in, layerSlice(sim, sim.arrays.condLower, k), "VERT HYD COND /THICKNESS", nr,
                    nc, k);
  }
  if (pkg.hasTop(k)) {
    if (pkg.transient()) {
      readRealArray2D(in, layerSlice(sim, pkg.secondaryStorage, t), "  SECONDARY STORAGE COEF",
                      nr, nc, k);
    }
    readRealArray2D(in, layerSlice(sim, pkg.layers.cellTop, t), "                     TOP", nr, nc, k);
  }
  if (pkg.convertible(k) && pkg.wettingFlag != 0) {
    readRealArray2D(in, layerSlice(sim, pkg.WETDRY, b), "        WETDRY PARAMETER", nr, nc, k);
  }
}

void readArrays(Sim& sim, Bcf& pkg) {
  const ArrayInput in{sim.units, sim.unitOf(kBCF), sim.listUnit};
  readRealArray1D(in, sim.view(pkg.anisotropy), "COLUMN TO ROW ANISOTROPY", sim.numLayers);
  readRealArray1D(in, sim.view(sim.arrays.DELR), "                    DELR", sim.numCols);
  readRealArray1D(in, sim.view(sim.arrays.DELC), "                    DELC", sim.numRows);
  for (int k = 1; k <= sim.numLayers; ++k) readLayerArrays(sim, pkg, in, k);
}

// Multiplies every cell of every slice of a layered array by the cell's area.
void timesCellArea(const Sim& sim, std::span<float> values) {
  auto delr = sim.view(sim.arrays.DELR);
  auto delc = sim.view(sim.arrays.DELC);
  const std::size_t nc = sim.numCols, nr = sim.numRows;
  for (std::size_t n = 0; n < values.size(); ++n) {
    const std::size_t j = n % nc, i = (n / nc) % nr;
    values[n] = values[n] * delc[i] * delr[j];
  }
}

// Removes every connection of an inactive cell: its vertical conductances and, in layers of
// fixed transmissivity, the transmissivity from which its horizontal conductances are formed.
void cutInactiveCells(const Sim& sim) {
  auto ibound = sim.view(sim.arrays.IBOUND);
  auto front = sim.view(sim.arrays.condFront);
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  for (int k = 1; k <= sim.numLayers; ++k) {
    const std::size_t first = (k - 1) * nrc;
    for (std::size_t c = first; c < first + nrc; ++c) {
      if (ibound[c] != 0) continue;
      cutVerticalConductances(sim, k, c);
      front[c] = 0;
    }
  }
}

// Whether cell n of layer k (cell c of the grid) has no conductance at all. A convertible cell
// that may wet later is judged on its conductances before inactive cells were cut off.
bool allConductancesZero(const Sim& sim, const Bcf& pkg, int k, std::size_t n, std::size_t c) {
  auto ibound = sim.view(sim.arrays.IBOUND);
  if (!pkg.convertible(k)) {
    return ibound[c] != 0 && sim.view(sim.arrays.condFront)[c] == 0 &&
           noVerticalConnection(sim, sim.view(sim.arrays.condLower), k, c);
  }
  const float hk = layerSlice(sim, pkg.hydCond, pkg.layers.bottomSlot[k])[n];
  if (pkg.wettingFlag != 0 && layerSlice(sim, pkg.WETDRY, pkg.layers.bottomSlot[k])[n] != 0) {
    return noVerticalConnection(sim, sim.view(pkg.condLowerSaved), k, c) && hk == 0;
  }
  return ibound[c] != 0 && noVerticalConnection(sim, sim.view(sim.arrays.condLower), k, c) &&
         hk == 0;
}

void eliminateIsolatedCells(Sim& sim, Bcf& pkg) {
  for (int k = 1; k <= sim.numLayers; ++k) {
    for (int i = 1; i <= sim.numRows; ++i) {
      for (int j = 1; j <= sim.numCols; ++j) {
        const std::size_t c = sim.cellIndex(j, i, k);
        const std::size_t n = sim.cellIndex(j, i, 1);
        if (!allConductancesZero(sim, pkg, k, n, c)) continue;
        // A cell that can never take part in the flow must never wet either.
        if (pkg.convertible(k) && pkg.wettingFlag != 0) {
          layerSlice(sim, pkg.WETDRY, pkg.layers.bottomSlot[k])[n] = 0;
        }
        eliminateCell(sim, k, i, j);
      }
    }
  }
}

}  // namespace

void bcfReadPrepare(Sim& sim, Bcf& pkg) {
  readArrays(sim, pkg);
  if (sim.numLayers > 1) {
    auto lower = sim.view(sim.arrays.condLower);
    timesCellArea(sim, lower);
    if (pkg.wettingFlag != 0) {
      auto saved = sim.view(pkg.condLowerSaved);
      std::copy(lower.begin(), lower.end(), saved.begin());
    }
  }
  cutInactiveCells(sim);
  eliminateIsolatedCells(sim, pkg);
  for (int k = 1; k <= sim.numLayers; ++k) {
    if (!pkg.convertible(k)) fixedLayerConductances(sim, pkg, k);
  }
  if (pkg.transient()) {
    timesCellArea(sim, sim.view(pkg.primaryStorage));
    timesCellArea(sim, sim.view(pkg.secondaryStorage));
  }
}

}  // namespace aq
