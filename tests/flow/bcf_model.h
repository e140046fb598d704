#pragma once
// A small model built by hand for the block-centred flow package: grid sizes set, the basic
// arrays reserved in the pool as the basic package reserves them (BUFF sharing the cells of
// RHS unless IAPART is set), the package's input on its unit and a listing file on unit 6.
// `allocate` runs the package's allocate stage and creates the pool, filled with a plain
// starting state: every cell variable-head, heads 0, unit cell widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/hand_model.h"
#include "common/stops.h"
#include "core/sim.h"
#include "flow/bcf.h"
#include "flow/bcf_options.h"

namespace aq::testing {

inline constexpr int kBcfInput = 11;

struct BcfModel : HandModel {
  Bcf bcf;

  BcfModel(int layers, int rows, int cols, const std::string& name, int iapart = 1)
      : HandModel(layers, rows, cols, "bcf_" + name + "_") {
    sim.iterIndex = 1;
    sim.IAPART = iapart;
  }

  // Writes the package's input file and opens it on the package's unit.
  void input(const std::string& text) { openPackageInput(sim, kBCF, kBcfInput, path("input.txt"), text); }

  void reserveBasic() {
    reserveBasicArrays(sim, {.buff = sim.IAPART != 0 ? BasicReserve::Buff::Own
                                                     : BasicReserve::Buff::SharesRhs});
  }

  // Reserves the basic arrays, runs the package's allocate stage and creates the pool.
  void allocate(const std::string& text) {
    input(text);
    reserveBasic();
    bcfAllocate(sim, bcf);
    ASSERT_TRUE(sim.pool.create());
    fillPlainStart(sim);
    fillArray(sim, bcf.anisotropy, 1.0f);
    for (auto a : {bcf.primaryStorage, bcf.secondaryStorage, bcf.layers.cellBottom, bcf.hydCond,
                   bcf.layers.cellTop, bcf.WETDRY, bcf.condLowerSaved}) {
      fillArray(sim, a, 0.0f);
    }
  }

  std::size_t inLayer(int row, int col) const { return sim.cellIndex(col, row, 1); }

  // Cell (i, j) of slot s of a layered package array.
  float& at(const PoolArray<float>& a, int slot, int i, int j) {
    return layerSlice(sim, a, slot)[inLayer(i, j)];
  }
  float& bottom(int k, int i, int j) { return at(bcf.layers.cellBottom, bcf.layers.bottomSlot[k], i, j); }
  float& top(int k, int i, int j) { return at(bcf.layers.cellTop, bcf.layers.topSlot[k], i, j); }
  float& hydCond(int k, int i, int j) { return at(bcf.hydCond, bcf.layers.bottomSlot[k], i, j); }
  float& wetdry(int k, int i, int j) { return at(bcf.WETDRY, bcf.layers.bottomSlot[k], i, j); }
  float& saved(int k, int i, int j) { return sim.view(bcf.condLowerSaved)[cell(k, i, j)]; }
  float& primary(int k, int i, int j) { return at(bcf.primaryStorage, k, i, j); }
  float& secondary(int k, int i, int j) {
    return at(bcf.secondaryStorage, bcf.layers.topSlot[k], i, j);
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

  std::size_t listingSize() { return listing().size(); }
};

}  // namespace aq::testing
