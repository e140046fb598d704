#pragma once
// A model built by hand, without the basic package: grid sizes set, the basic arrays reserved in
// the pool as the basic package reserves them, package input written and opened on its unit, a
// listing file, and views of the cells once the pool is created.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/scratch_files.h"
#include "core/sim.h"

namespace aq::testing {

// The grid of a hand-built model, in the first time step of its one stress period.
inline void setGrid(Sim& sim, int layers, int rows, int cols) {
  sim.numLayers = layers;
  sim.numRows = rows;
  sim.numCols = cols;
  sim.numCells = layers * rows * cols;
  sim.numPeriods = 1;
  sim.periodIndex = 1;
  sim.stepIndex = 1;
}

// Which basic arrays a test reserves: a solver needs only the cell equations, while the flow
// and stress packages also need the old heads, the cell widths, the layer flags and BUFF.
struct BasicReserve {
  enum class Buff { Own, SharesRhs, None };
  bool oldHeads = true;
  bool lowerBetweenLayers = true;  // condLower for the numLayers - 1 interfaces, else every layer
  bool widths = true;              // DELR, DELC and IOFLG
  Buff buff = Buff::Own;
};

// Reserves the basic arrays in the order the basic package reserves them (heads first).
inline void reserveBasicArrays(Sim& sim, const BasicReserve& r = {}) {
  BasicArrays& a = sim.arrays;
  Pool& p = sim.pool;
  const std::int64_t n = sim.numCells;
  const std::int64_t nrc = static_cast<std::int64_t>(sim.numRows) * sim.numCols;
  a.headNew = p.reserve<double>(n);
  if (r.oldHeads) a.headOld = p.reserve<float>(n);
  a.IBOUND = p.reserve<std::int32_t>(n);
  a.condRight = p.reserve<float>(n);
  a.condFront = p.reserve<float>(n);
  a.condLower = p.reserve<float>(r.lowerBetweenLayers ? nrc * (sim.numLayers - 1) : n);
  a.hcof = p.reserve<float>(n);
  a.RHS = p.reserve<float>(n);
  if (r.widths) {
    a.DELR = p.reserve<float>(sim.numCols);
    a.DELC = p.reserve<float>(sim.numRows);
    a.IOFLG = p.reserve<std::int32_t>(4 * sim.numLayers);
  }
  if (r.buff == BasicReserve::Buff::Own) a.BUFF = p.reserve<float>(n);
  if (r.buff == BasicReserve::Buff::SharesRhs) a.BUFF = a.RHS;
}

template <class T, class V>
void fillArray(Sim& sim, const PoolArray<T>& a, V value) {
  auto v = sim.view(a);
  std::fill(v.begin(), v.end(), static_cast<T>(value));
}

// A plain starting state in a created pool: every cell variable-head, heads, conductances,
// hcof, RHS and BUFF 0, unit cell widths.
inline void fillPlainStart(Sim& sim) {
  BasicArrays& a = sim.arrays;
  fillArray(sim, a.headNew, 0.0);
  fillArray(sim, a.headOld, 0.0f);
  fillArray(sim, a.IBOUND, 1);
  for (const auto& f : {a.condRight, a.condFront, a.condLower, a.hcof, a.RHS}) fillArray(sim, f, 0.0f);
  fillArray(sim, a.DELR, 1.0f);
  fillArray(sim, a.DELC, 1.0f);
  fillArray(sim, a.BUFF, 0.0f);
}

// Writes a package's input file and opens it on `unit` as the package's unit.
inline void openPackageInput(Sim& sim, int slot, int unit, const std::string& name,
                             const std::string& text) {
  writeFile(name, text);
  sim.units.open(unit, name, FileForm::Formatted, FileAccess::Sequential, 0, FileStatus::Old);
  sim.packageUnits[slot] = unit;
}

// Everything written so far to the file on `unit`; the text after `mark` characters when given.
inline std::string unitText(Sim& sim, int unit, std::size_t mark = 0) {
  UnitFile& f = sim.units.at(unit);
  f.flush();
  const std::string all = fileText(f.name);
  return mark < all.size() ? all.substr(mark) : std::string();
}

// A hand-built model whose scratch files share one prefix, with its listing on unit 6.
struct HandModel {
  static constexpr int kListing = 6;

  Sim sim;
  std::string prefix;

  HandModel(int layers, int rows, int cols, const std::string& scratchPrefix)
      : prefix(::testing::TempDir() + scratchPrefix) {
    setGrid(sim, layers, rows, cols);
    sim.DELT = 1.0f;
    sim.listUnit = kListing;
    sim.units.open(kListing, path("listing.txt"));
  }

  std::string path(const std::string& leaf) const { return prefix + leaf; }

  // Everything written to the listing so far; the text after `mark` characters when given.
  std::string listing(std::size_t mark = 0) { return unitText(sim, kListing, mark); }

  // A binary output file (a budget or link file) on a unit.
  std::string binaryOutput(int unit) {
    std::string name = path("binary_" + std::to_string(unit) + ".bin");
    std::remove(name.c_str());
    sim.units.open(unit, name, FileForm::Unformatted);
    return name;
  }

  std::size_t cell(int layer, int row, int col) const { return sim.cellIndex(col, row, layer); }
  double& head(int k, int i, int j) { return sim.view(sim.arrays.headNew)[cell(k, i, j)]; }
  float& headOld(int k, int i, int j) { return sim.view(sim.arrays.headOld)[cell(k, i, j)]; }
  std::int32_t& ibound(int k, int i, int j) { return sim.view(sim.arrays.IBOUND)[cell(k, i, j)]; }
  float& right(int k, int i, int j) { return sim.view(sim.arrays.condRight)[cell(k, i, j)]; }
  float& front(int k, int i, int j) { return sim.view(sim.arrays.condFront)[cell(k, i, j)]; }
  float& lower(int k, int i, int j) { return sim.view(sim.arrays.condLower)[cell(k, i, j)]; }
  float hcof(int k, int i, int j) { return sim.view(sim.arrays.hcof)[cell(k, i, j)]; }
  float rhs(int k, int i, int j) { return sim.view(sim.arrays.RHS)[cell(k, i, j)]; }
  float buff(int k, int i, int j) { return sim.view(sim.arrays.BUFF)[cell(k, i, j)]; }
};

}  // namespace aq::testing
