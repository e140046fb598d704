// Transient leakage through the confining beds: at every time step the convolution of the head
// history gives the four coefficients of each bed cell, which the outer iterations put into
// the equations of the cells above and below it; the budget separates the water the beds
// release from storage from what they pass on.
#include <algorithm>
#include <cmath>

#include "io/layout.h"
#include "stress/list_budget.h"
#include "stress/transient_leakage.h"

namespace aq {

namespace {

// 1 - exp(-x); for small x from its series, where the exponential loses digits.
float oneMinusDecay(float x) {
  if (x <= 0.1f) return (((4 - x) * x - 12) * x + 24) * x * 0.041666668f;
  return 1 - std::exp(-x);
}

// The cells above and below one bed cell and whether the bed joins them: both take part and
// they are not both held at a constant head.
struct BedCell {
  std::size_t upper, lower;  // cell indices
  std::size_t inLayer;       // index within a layer
  int lowerLayer;
  bool joined;
};

// Calls visit(n, cell) for every bed cell n, unit by unit, row by row, column fastest.
template <class Visit>
void forEachBedCell(const Sim& sim, const TransientLeakage& pkg, Visit&& visit) {
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  for (int u = 1; u <= pkg.confiningUnitCount; ++u) {
    const int above = pkg.unitLayerAbove[u];
    for (std::size_t m = 0; m < nrc; ++m) {
      BedCell c{(above - 1) * nrc + m, above * nrc + m, m, above + 1, false};
      const std::int32_t bu = ibound[c.upper], bl = ibound[c.lower];
      c.joined = bu != 0 && bl != 0 && !(bu < 0 && bl < 0);
      visit((u - 1) * nrc + m, c);
    }
  }
}

// The heads of the layers on either side of a bed cell as the bed sees them: the lower head
// as the flow through the top of its layer sees it, the top while the head lies below it.
struct BedHeads {
  float upper, lower;
};
BedHeads bedHeads(const Sim& sim, const LayerTable& layers, std::span<const double> head,
                  const BedCell& c) {
  const double lower = headSeenFromAbove(sim, layers, c.lowerLayer, c.inLayer, head[c.lower]);
  return {static_cast<float>(head[c.upper]), static_cast<float>(lower)};
}

}  // namespace

void tlkAdvance(Sim& sim, TransientLeakage& pkg, const LayerTable& layers) {
  pkg.tlkTime += sim.DELT;
  if (pkg.tlkTime <= sim.DELT) pkg.previousDelt = 1.0f;
  const bool continuing = pkg.tlkTime > sim.DELT;
  std::span<const double> head = sim.view(sim.arrays.headNew);
  std::span<const float> conductance = sim.view(pkg.confiningConductance);
  std::span<const float> rate = sim.view(pkg.confiningRate);
  std::span<float> self = sim.view(pkg.coefSelf), cross = sim.view(pkg.coefCross);
  std::span<float> rhsUpper = sim.view(pkg.rhsUpper), rhsLower = sim.view(pkg.rhsLower);
  std::span<float> upperH = sim.view(pkg.upperHistory), lowerH = sim.view(pkg.lowerHistory);
  std::span<float> lowerPairH = sim.view(pkg.lowerPairHistory);
  std::span<float> upperPairH = sim.view(pkg.upperPairHistory);
  std::span<const float> a = sim.view(pkg.seriesA), b = sim.view(pkg.seriesB);
  std::span<const float> alpha = sim.view(pkg.pairAlpha), beta = sim.view(pkg.pairBeta);
  const std::size_t n3 = conductance.size();
  forEachBedCell(sim, pkg, [&](std::size_t n, const BedCell& c) {
    self[n] = cross[n] = rhsUpper[n] = rhsLower[n] = 0;
    const float ca = conductance[n], d = rate[n];
    if (!(ca > 0) || !c.joined) return;
    const BedHeads h = bedHeads(sim, layers, head, c);
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    const float t1 = d * sim.DELT, t2 = pkg.previousDelt * d;
    // A bed that equilibrates within a small part of the step is a plain conductance.
    if (t1 <= 1000) {
      const float r1 = 1 / t1, r2 = 1 / t2;
      for (int k = 0; k < pkg.seriesTermCount; ++k) {
        const std::size_t at = k * n3 + n;
        const float e1 = oneMinusDecay(t1 * b[k]), g1 = 1 - e1;
        const float f1 = a[k] * r1 * e1;
        s3 += f1;
        const float f2 = a[k] * r2 * oneMinusDecay(b[k] * t2);
        if (continuing) {
          upperH[at] += h.upper * f2;
          lowerH[at] += f2 * h.lower;
        }
        upperH[at] = g1 * upperH[at] - h.upper * f1;
        lowerH[at] = g1 * lowerH[at] - f1 * h.lower;
        s0 -= upperH[at];
        s1 -= lowerH[at];
        if (k >= 2) continue;
        const float e3 = oneMinusDecay(t1 * beta[k]), g3 = 1 - e3;
        const float f3 = r1 * alpha[k] * e3;
        s2 += f3;
        const float f4 = alpha[k] * r2 * oneMinusDecay(t2 * beta[k]);
        if (continuing) {
          lowerPairH[at] += h.lower * f4;
          upperPairH[at] += f4 * h.upper;
        }
        lowerPairH[at] = g3 * lowerPairH[at] - h.lower * f3;
        upperPairH[at] = g3 * upperPairH[at] - f3 * h.upper;
        s0 += lowerPairH[at];
        s1 += upperPairH[at];
      }
      s0 *= ca;
      s1 *= ca;
    }
    self[n] = (-s3 - 1) * ca;
    cross[n] = (s2 + 1) * ca;
    rhsUpper[n] = s0;
    rhsLower[n] = s1;
  });
  pkg.previousDelt = sim.DELT;
}

void tlkFormulate(Sim& sim, TransientLeakage& pkg, const LayerTable& layers) {
  std::span<float> condLower = sim.view(sim.arrays.condLower);
  std::span<float> hcof = sim.view(sim.arrays.hcof), rhs = sim.view(sim.arrays.RHS);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  std::span<const float> conductance = sim.view(pkg.confiningConductance);
  std::span<const float> self = sim.view(pkg.coefSelf), cross = sim.view(pkg.coefCross);
  std::span<const float> rhsUpper = sim.view(pkg.rhsUpper), rhsLower = sim.view(pkg.rhsLower);
  forEachBedCell(sim, pkg, [&](std::size_t n, const BedCell& c) {
    if (!(conductance[n] > 0)) return;
    // A cell that left the flow since the step began (one that went dry) keeps no connection:
    // the solver takes every conductance of an inactive cell to be zero.
    condLower[c.upper] = c.joined ? cross[n] : 0.0f;
    if (!c.joined) return;
    const float diagonal = self[n] + cross[n];
    hcof[c.upper] += diagonal;
    hcof[c.lower] += diagonal;
    rhs[c.upper] -= rhsUpper[n];
    rhs[c.lower] -= rhsLower[n];
    if (layers.hasTop(c.lowerLayer)) {
      const float top = layerTop(sim, layers, c.lowerLayer)[c.inLayer];
      const auto h2 = static_cast<float>(head[c.lower]);
      if (h2 <= top) rhs[c.lower] -= (top - h2) * diagonal;
    }
  });
}

namespace {

// The confining-bed storage flow of every bed cell, for a negative budget flag: a heading, then
// one line per cell of every unit.
void printBedStorage(Sim& sim, const TransientLeakage& pkg) {
  UnitFile& out = sim.list();
  writeLayout(out, "(1X/1X,A,'   PERIOD',I3,'   STEP',I3)", "    C.B. STORAGE", sim.periodIndex,
              sim.stepIndex);
  std::span<const float> buff = sim.view(sim.arrays.BUFF);
  forEachBedCell(sim, pkg, [&](std::size_t n, const BedCell& c) {
    const int nc = sim.numCols, nrc = nc * sim.numRows;
    const int unit = static_cast<int>(n / nrc) + 1, m = static_cast<int>(c.inLayer);
    writeLayout(out, "(1X,'UNIT',I4,'   LAYER',I3,'   ROW',I4,'   COL',I4,'   RATE',1P,G15.6)",
                unit, c.lowerLayer - 1, m / nc + 1, m % nc + 1, c.joined ? buff[c.upper] : 0.0f);
  });
}

// Writes one of the three whole-grid records; values are at the upper cells of the beds.
void saveBedRecord(Sim& sim, const TransientLeakage& pkg, const char* label,
                   std::span<const float> values) {
  std::span<float> buff = sim.view(sim.arrays.BUFF);
  if (!values.empty()) {
    forEachBedCell(sim, pkg, [&](std::size_t n, const BedCell& c) { buff[c.upper] = values[n]; });
  }
  saveBudgetGrid(sim, pkg.tlkBudgetFlag, label);
}

}  // namespace

void tlkBudget(Sim& sim, TransientLeakage& pkg, const LayerTable& layers) {
  const bool save = sim.ICBCFL != 0 && pkg.tlkBudgetFlag > 0;
  const bool print = sim.ICBCFL != 0 && pkg.tlkBudgetFlag < 0;
  std::span<float> buff = sim.view(sim.arrays.BUFF);
  if (save || print) std::fill(buff.begin(), buff.end(), 0.0f);
  std::span<float> condLower = sim.view(sim.arrays.condLower);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  std::span<const float> conductance = sim.view(pkg.confiningConductance);
  std::span<float> self = sim.view(pkg.coefSelf), cross = sim.view(pkg.coefCross);
  std::span<const float> rhsUpper = sim.view(pkg.rhsUpper), rhsLower = sim.view(pkg.rhsLower);
  float storageIn = 0, storageOut = 0, headIn = 0, headOut = 0;
  forEachBedCell(sim, pkg, [&](std::size_t n, const BedCell& c) {
    if (!(conductance[n] > 0) || !c.joined) {
      // The records are refilled from these: a cell that left the flow during the step still
      // holds its coefficients, which are no flows.
      if (save || print) self[n] = cross[n] = 0;
      return;
    }
    const BedHeads h = bedHeads(sim, layers, head, c);
    // The face-flow budget of the flow package, later in this step, must not count the bed again.
    condLower[c.upper] = 0;
    const float p = self[n], q = cross[n];
    const float intoUpper = q * h.lower + rhsUpper[n] + p * h.upper;
    const float intoLower = q * h.upper + rhsLower[n] + p * h.lower;
    const float stored = intoUpper + intoLower;
    float constantHead = 0;
    if (ibound[c.upper] < 0) constantHead = intoUpper;
    if (ibound[c.lower] < 0) constantHead = intoLower;
    if (save || print) {
      buff[c.upper] = stored;
      self[n] = -intoUpper;
      cross[n] = -intoLower;
    }
    if (stored >= 0) {
      storageIn += stored;
    } else {
      storageOut -= stored;
    }
    if (constantHead >= 0) {
      headOut += constantHead;
    } else {
      headIn -= constantHead;
    }
  });
  if (save) {
    saveBedRecord(sim, pkg, "    C.B. STORAGE", {});
    saveBedRecord(sim, pkg, "     FLOW IN TOP", self);
    saveBedRecord(sim, pkg, "    FLOW IN BASE", cross);
  }
  if (print) printBedStorage(sim, pkg);
  addBudgetEntry(sim.budget, storageIn, storageOut, sim.DELT, "    C.B. STORAGE");
  addBudgetEntry(sim.budget, headIn, headOut, sim.DELT, "    C.H. LEAKAGE");
}

}  // namespace aq
