#pragma once
// A small model built by hand for the stress packages: grid sizes set, the basic arrays
// reserved in the pool, the package's input on its unit and a listing file on unit 6. A test
// reserves the package's arrays (its allocate stage), then creates the pool, which fills the
// basic arrays with a plain starting state: every cell variable-head, heads 0, hcof, RHS and
// BUFF 0, unit cell widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/sim.h"
#include "io/stop.h"

namespace aq::testing {

inline constexpr int kListingUnit = 6;

struct StressModel {
  Sim sim;
  std::string prefix;

  StressModel(int layers, int rows, int cols, const std::string& name) {
    prefix = ::testing::TempDir() + "stress_" + name + "_";
    sim.numLayers = layers;
    sim.numRows = rows;
    sim.numCols = cols;
    sim.numCells = layers * rows * cols;
    sim.numPeriods = 1;
    sim.periodIndex = 1;
    sim.stepIndex = 1;
    sim.DELT = 1.0f;
    sim.listUnit = kListingUnit;
    sim.units.open(kListingUnit, path("listing.txt"));
    BasicArrays& a = sim.arrays;
    a.headNew = sim.pool.reserve<double>(sim.numCells);
    a.headOld = sim.pool.reserve<float>(sim.numCells);
    a.IBOUND = sim.pool.reserve<std::int32_t>(sim.numCells);
    a.condRight = sim.pool.reserve<float>(sim.numCells);
    a.condFront = sim.pool.reserve<float>(sim.numCells);
    a.condLower = sim.pool.reserve<float>(sim.numCells);
    a.hcof = sim.pool.reserve<float>(sim.numCells);
    a.RHS = sim.pool.reserve<float>(sim.numCells);
    a.DELR = sim.pool.reserve<float>(cols);
    a.DELC = sim.pool.reserve<float>(rows);
    a.IOFLG = sim.pool.reserve<std::int32_t>(layers * 4);
    a.BUFF = sim.pool.reserve<float>(sim.numCells);
  }

  std::string path(const std::string& leaf) const { return prefix + leaf; }

  // Writes the package's input file and opens it on the unit of the package's slot.
  void input(int slot, int unit, const std::string& text) {
    std::string name = path("input_" + std::to_string(unit) + ".txt");
    std::ofstream(name, std::ios::binary) << text;
    sim.units.open(unit, name, FileForm::Formatted, FileAccess::Sequential, 0, FileStatus::Old);
    sim.packageUnits[slot] = unit;
  }

  // A binary output file (budget or link file) on a unit.
  std::string binaryOutput(int unit) {
    std::string name = path("binary_" + std::to_string(unit) + ".bin");
    std::remove(name.c_str());
    sim.units.open(unit, name, FileForm::Unformatted);
    return name;
  }

  void createPool() {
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
  }

  std::size_t cell(int layer, int row, int col) const { return sim.cellIndex(col, row, layer); }
  double& head(int layer, int row, int col) { return sim.view(sim.arrays.headNew)[cell(layer, row, col)]; }
  std::int32_t& ibound(int layer, int row, int col) {
    return sim.view(sim.arrays.IBOUND)[cell(layer, row, col)];
  }
  float hcof(int layer, int row, int col) { return sim.view(sim.arrays.hcof)[cell(layer, row, col)]; }
  float rhs(int layer, int row, int col) { return sim.view(sim.arrays.RHS)[cell(layer, row, col)]; }
  float buff(int layer, int row, int col) { return sim.view(sim.arrays.BUFF)[cell(layer, row, col)]; }

  // Everything written to the listing so far; the text after `mark` characters when given.
  std::string listing(std::size_t mark = 0) {
    sim.units.at(kListingUnit).flush();
    std::ifstream in(path("listing.txt"), std::ios::binary);
    std::string all(std::istreambuf_iterator<char>(in), {});
    return mark < all.size() ? all.substr(mark) : std::string();
  }

  void flush(int unit) { sim.units.at(unit).flush(); }
};

// The message of the Stop that `run` throws; fails the test when it returns normally.
template <class Run>
std::string stopMessage(Run&& run) {
  try {
    run();
  } catch (const Stop& stop) {
    return stop.message;
  }
  ADD_FAILURE() << "the run did not stop";
  return {};
}

}  // namespace aq::testing
