#pragma once
// The order in which the row-by-row triangular sweeps of the solvers visit the grid: groups of
// kSweepLayers layers, and at each step every layer of the group takes one row, one row behind
// the layer before it, so that a row always finds done the row before it in its layer and the
// same row of the layer before it: the numbers are those of the plain cell-by-cell order.
#include <algorithm>
#include <utility>

namespace aq {

inline constexpr int kSweepLayers = 4;

// For each step: row(slot, q, kk, ii) for each row the step takes, slot counting them from 0,
// q the layer's place in its group, kk and ii the layer and row in sweep order (0-based);
// then step(count) with the number of rows taken.
template <class Row, class Step>
void forEachSweepStep(int numLayers, int numRows, Row&& row, Step&& step) {
  for (int g0 = 0; g0 < numLayers; g0 += kSweepLayers) {
    const int layers = std::min(kSweepLayers, numLayers - g0);
    for (int s = 0; s < numRows + layers - 1; ++s) {
      int count = 0;
      for (int q = 0; q < layers; ++q) {
        const int ii = s - q;
        if (ii < 0 || ii >= numRows) continue;
        row(count++, q, g0 + q, ii);
      }
      step(count);
    }
  }
}

// Calls chains.template operator()<R>() with R = count (1 .. kSweepLayers): the chains of a
// step's rows side by side are compiled for each number of rows.
template <class Chains>
void withRowCount(int count, Chains&& chains) {
  [&]<int... Less>(std::integer_sequence<int, Less...>) {
    ((count == Less + 1 ? (chains.template operator()<Less + 1>(), true) : false), ...);
  }(std::make_integer_sequence<int, kSweepLayers>());
}

}  // namespace aq
