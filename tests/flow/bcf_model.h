#pragma once
// A small model built by hand for the block-centred flow package: grid sizes set, the basic
// arrays reserved in the pool as the basic package reserves them (BUFF sharing the cells of
// RHS unless IAPART is set), the package's input on its unit and a listing file on unit 6.
// `allocate` runs the package's allocate stage and creates the pool, filled with a plain
// starting state: every cell variable-head, heads 0, unit cell widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/sim.h"
#include "flow/bcf.h"
#include "io/stop.h"

namespace aq::testing {

inline constexpr int kBcfListing = 6;
inline constexpr int kBcfInput = 11;

struct BcfModel {
  Sim sim;
  Bcf bcf;
  std::string prefix;

  BcfModel(int layers, int rows, int cols, const std::string& name, int iapart = 1) {
    prefix = ::testing::TempDir() + "bcf_" + name + "_";
    sim.numLayers = layers;
    sim.numRows = rows;
    sim.numCols = cols;
    sim.numCells = layers * rows * cols;
    sim.numPeriods = 1;
    sim.periodIndex = 1;
    sim.stepIndex = 1;
    sim.iterIndex = 1;
    sim.DELT = 1.0f;
    sim.IAPART = iapart;
    sim.listUnit = kBcfListing;
    sim.units.open(kBcfListing, path("listing.txt"));
  }

  std::string path(const std::string& leaf) const { return prefix + leaf; }

  // Writes the package's input file and opens it on the package's unit.
  void input(const std::string& text) {
    std::string name = path("input.txt");
    std::ofstream(name, std::ios::binary) << text;
    sim.units.open(kBcfInput, name, FileForm::Formatted, FileAccess::Sequential, 0,
                   FileStatus::Old);
    sim.packageUnits[kBCF] = kBcfInput;
  }

  void reserveBasic() {
    BasicArrays& a = sim.arrays;
    Pool& p = sim.pool;
    const int n = sim.numCells, nrc = sim.numRows * sim.numCols;
    a.headNew = p.reserve<double>(n);
    a.headOld = p.reserve<float>(n);
    a.IBOUND = p.reserve<std::int32_t>(n);
    a.condRight = p.reserve<float>(n);
    a.condFront = p.reserve<float>(n);
    a.condLower = p.reserve<float>(nrc * (sim.numLayers - 1));
    a.hcof = p.reserve<float>(n);
    a.RHS = p.reserve<float>(n);
    a.DELR = p.reserve<float>(sim.numCols);
    a.DELC = p.reserve<float>(sim.numRows);
    a.IOFLG = p.reserve<std::int32_t>(4 * sim.numLayers);
    a.BUFF = sim.IAPART != 0 ? p.reserve<float>(n) : a.RHS;
  }

  // Reserves the basic arrays, runs the package's allocate stage and creates the pool.
  void allocate(const std::string& text) {
    input(text);
    reserveBasic();
    bcfAllocate(sim, bcf);
    ASSERT_TRUE(sim.pool.create());
    auto fill = [this](auto arr, auto value) {
      auto v = sim.view(arr);
      std::fill(v.begin(), v.end(), value);
    };
    fill(sim.arrays.headNew, 0.0);
    fill(sim.arrays.headOld, 0.0f);
    fill(sim.arrays.IBOUND, 1);
    fill(sim.arrays.condRight, 0.0f);
    fill(sim.arrays.condFront, 0.0f);
    fill(sim.arrays.condLower, 0.0f);
    fill(sim.arrays.hcof, 0.0f);
    fill(sim.arrays.RHS, 0.0f);
    fill(sim.arrays.DELR, 1.0f);
    fill(sim.arrays.DELC, 1.0f);
    fill(sim.arrays.BUFF, 0.0f);
    fill(bcf.anisotropy, 1.0f);
    for (auto a : {bcf.primaryStorage, bcf.secondaryStorage, bcf.cellBottom, bcf.hydCond,
                   bcf.cellTop, bcf.WETDRY, bcf.condLowerSaved}) {
      fill(a, 0.0f);
    }
  }

  std::size_t cell(int layer, int row, int col) const { return sim.cellIndex(col, row, layer); }
  std::size_t inLayer(int row, int col) const { return sim.cellIndex(col, row, 1); }

  double& head(int k, int i, int j) { return sim.view(sim.arrays.headNew)[cell(k, i, j)]; }
  float& headOld(int k, int i, int j) { return sim.view(sim.arrays.headOld)[cell(k, i, j)]; }
  std::int32_t& ibound(int k, int i, int j) { return sim.view(sim.arrays.IBOUND)[cell(k, i, j)]; }
  float& right(int k, int i, int j) { return sim.view(sim.arrays.condRight)[cell(k, i, j)]; }
  float& front(int k, int i, int j) { return sim.view(sim.arrays.condFront)[cell(k, i, j)]; }
  float& lower(int k, int i, int j) { return sim.view(sim.arrays.condLower)[cell(k, i, j)]; }
  float hcof(int k, int i, int j) { return sim.view(sim.arrays.hcof)[cell(k, i, j)]; }
  float rhs(int k, int i, int j) { return sim.view(sim.arrays.RHS)[cell(k, i, j)]; }
  float buff(int k, int i, int j) { return sim.view(sim.arrays.BUFF)[cell(k, i, j)]; }

  // Cell (i, j) of slot s of a layered package array.
  float& at(const PoolArray<float>& a, int slot, int i, int j) {
    return layerSlice(sim, a, slot)[inLayer(i, j)];
  }
  float& bottom(int k, int i, int j) { return at(bcf.cellBottom, bcf.bottomSlot[k], i, j); }
  float& top(int k, int i, int j) { return at(bcf.cellTop, bcf.topSlot[k], i, j); }
  float& hydCond(int k, int i, int j) { return at(bcf.hydCond, bcf.bottomSlot[k], i, j); }
  float& wetdry(int k, int i, int j) { return at(bcf.WETDRY, bcf.bottomSlot[k], i, j); }
  float& saved(int k, int i, int j) { return sim.view(bcf.condLowerSaved)[cell(k, i, j)]; }
  float& primary(int k, int i, int j) { return at(bcf.primaryStorage, k, i, j); }
  float& secondary(int k, int i, int j) {
    return at(bcf.secondaryStorage, bcf.topSlot[k], i, j);
  }

  // Sets every cell of slot s of a package array, or of layer k of a basic array.
  void fillSlice(const PoolArray<float>& a, int slot, float value) {
    auto v = layerSlice(sim, a, slot);
    std::fill(v.begin(), v.end(), value);
  }
  void fillLayer(const PoolArray<double>& a, int k, double value) {
    auto v = layerSlice(sim, a, k);
    std::fill(v.begin(), v.end(), value);
  }

  // Everything written to the listing so far; the text after `mark` characters when given.
  std::string listing(std::size_t mark = 0) {
    sim.units.at(kBcfListing).flush();
    std::ifstream in(path("listing.txt"), std::ios::binary);
    std::string all(std::istreambuf_iterator<char>(in), {});
    return mark < all.size() ? all.substr(mark) : std::string();
  }
  std::size_t listingSize() { return listing().size(); }

  // A binary output file (the budget file) on a unit.
  std::string binaryOutput(int unit) {
    std::string name = path("binary_" + std::to_string(unit) + ".bin");
    std::remove(name.c_str());
    sim.units.open(unit, name, FileForm::Unformatted);
    return name;
  }
};

// The message of the Stop that `run` throws; fails the test when it returns normally.
template <class Run>
std::string bcfStopMessage(Run&& run) {
  try {
    run();
  } catch (const Stop& stop) {
    return stop.message;
  }
  ADD_FAILURE() << "the run did not stop";
  return {};
}

// The record-1 line of the package: steady-state flag, budget unit flag, dry head, wetting
// flag, wetting factor, wetting interval and wetted-head equation, in fixed columns.
inline std::string optionsLine(int steady, int cbc, float dryHead = -1e30f, int wetting = 0,
                               float factor = 1.0f, int interval = 1, int method = 0) {
  char line[100];
  std::snprintf(line, sizeof line, "%10d%10d%10.4G%10d%10.4G%10d%10d\n", steady, cbc,
                static_cast<double>(dryHead), wetting, static_cast<double>(factor), interval,
                method);
  return line;
}

}  // namespace aq::testing
