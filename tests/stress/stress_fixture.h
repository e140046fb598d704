#pragma once
// A small model built by hand for the stress packages: grid sizes set, the basic arrays
// reserved in the pool, the package's input on its unit and a listing file on unit 6. A test
// reserves the package's arrays (its allocate stage), then creates the pool, which fills the
// basic arrays with a plain starting state: every cell variable-head, heads 0, hcof, RHS and
// BUFF 0, unit cell widths.
#include <gtest/gtest.h>

#include <string>

#include "common/hand_model.h"
#include "common/stops.h"
#include "core/sim.h"

namespace aq::testing {

// condLower is reserved for every cell of every layer, not only between layers.
struct StressModel : HandModel {
  StressModel(int layers, int rows, int cols, const std::string& name)
      : HandModel(layers, rows, cols, "stress_" + name + "_") {
    reserveBasicArrays(sim, {.lowerBetweenLayers = false});
  }

  // Writes the package's input file and opens it on the unit of the package's slot.
  void input(int slot, int unit, const std::string& text) {
    openPackageInput(sim, slot, unit, path("input_" + std::to_string(unit) + ".txt"), text);
  }

  void createPool() {
    ASSERT_TRUE(sim.pool.create());
    fillPlainStart(sim);
  }
};

}  // namespace aq::testing
