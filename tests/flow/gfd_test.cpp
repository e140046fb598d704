// General finite-difference flow on hand-built grids: the first records and their listing,
// bad input, the cut of inactive and isolated cells, the mean thickness of the faces of
// convertible layers, drying, and the implicit correction below a layer top.
#include "flow/gfd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/hand_model.h"
#include "common/input_fields.h"
#include "common/stops.h"

namespace aq {
namespace {

using testing::i10;

constexpr int kGfdInput = 11;

struct GfdModel : testing::HandModel {
  Gfd gfd;

  GfdModel(int layers, int rows, int cols, const std::string& name, const std::string& text)
      : HandModel(layers, rows, cols, "gfd_" + name + "_") {
    sim.iterIndex = 1;
    testing::openPackageInput(sim, kGFD, kGfdInput, path("input.txt"), text);
    testing::reserveBasicArrays(sim);
  }

  // Runs the allocate stage and creates the pool in a plain starting state.
  void allocate() {
    gfdAllocate(sim, gfd);
    ASSERT_TRUE(sim.pool.create());
    testing::fillPlainStart(sim);
    for (auto a : {gfd.gfdPrimaryCapacity, gfd.gfdSecondaryCapacity, gfd.condPerThickRow,
                   gfd.condPerThickCol, gfd.layers.cellBottom, gfd.layers.cellTop}) {
      testing::fillArray(sim, a, 0.0f);
    }
  }
};

TEST(GfdAllocate, ListsOptionsLayerTypesAndPoolUse) {
  GfdModel m(3, 2, 3, "listing", i10(0) + i10(40) + "\n 1 0 3\n");
  m.allocate();
  EXPECT_EQ(m.listing(),
            "0GFD1 -- GENERAL FINITE-DIFFERENCE FLOW PACKAGE, VERSION 1, 9/19/89 INPUT READ FROM"
            " UNIT 11\n"
            " TRANSIENT SIMULATION\n"
            " CELL BUDGET WILL BE SAVED ON UNIT 40\n"
            "      LAYER  AQUIFER TYPE\n"
            "      -------------------\n"
            "         1         1\n"
            "         2         0\n"
            "         3         3\n"
            // Capacities 18 + 6, bottoms and conductances per thickness 3 x 12, tops 6; the
            // basic arrays before them take 191 cells.
            "       66 ELEMENTS IN X ARRAY ARE USED BY GFD\n"
            "      257 ELEMENTS OF X ARRAY USED OUT OF15000000\n");
  EXPECT_EQ(m.gfd.layers.bottomSlot[3], 2);
  EXPECT_EQ(m.gfd.layers.topSlot[3], 1);
  EXPECT_EQ(m.gfd.layers.topSlot[2], 0);
}

TEST(GfdAllocate, BadFirstRecordsStopTheRun) {
  struct Case {
    const char* name;
    int layers;
    std::string input;
    std::string message;  // the end of the listing and the stop's message
  };
  const std::vector<Case> cases = {
      {"type_1_below_the_top", 2, i10(1) + i10(0) + "\n 0 1\n",
       "         2         1\n0AQUIFER TYPE 1 IS ONLY ALLOWED IN TOP LAYER"},
      {"type_out_of_range", 2, i10(1) + i10(0) + "\n 0 5\n",
       "         2         5\n \n GFD INPUT ON UNIT 11 ("},
      {"more_than_200_layers", 201, i10(1) + i10(0) + "\n",
       "0YOU HAVE SPECIFIED MORE THAN 200 MODEL LAYERS\n SPACE IS RESERVED FOR A MAXIMUM OF 200"
       " LAYERS IN ARRAY LAYCON"},
      {"unreadable_options", 1, "         x\n", " GFD INPUT: ERROR IN THE FIRST RECORD"},
      {"missing_layer_types", 1, i10(1) + i10(0) + "\n",
       " GFD INPUT: ERROR IN THE AQUIFER TYPES (LAYCON)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GfdModel m(c.layers, 1, 2, c.name, c.input);
    const std::string message = testing::stopMessage([&] { gfdAllocate(m.sim, m.gfd); });
    const std::string text = m.listing() + message;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
  GfdModel m(2, 1, 2, "type_message", i10(1) + i10(0) + "\n 0 5\n");
  EXPECT_NE(testing::stopMessage([&] {
              gfdAllocate(m.sim, m.gfd);
            }).find("), LINE     2: AQUIFER TYPE   5 OF LAYER   2 IS NOT 0, 1, 2 OR 3"),
            std::string::npos);
}

TEST(GfdReadPrepare, CutsInactiveCellsAndEliminatesCellsLeftWithoutConductance) {
  // One row of four cells in two layers, steady state. Layer 1 (type 3) is joined along the
  // row by conductances per thickness; layer 2 (type 0) by conductances. Cell 2 of layer 1 is
  // inactive, which leaves cell 1 of layer 1 without any connection (its only one led to
  // cell 2); cell 4 of layer 2 has none of its own.
  const std::string input = i10(1) + i10(0) + "\n 3 0\n" +
                            "CONSTANT 10.0\nCONSTANT 10.0\n"
                            // layer 1: per thickness along rows and columns, bottom, vertical, top
                            "INTERNAL 1.0 (FREE) -1\n 2 3 4 4\nCONSTANT 0.5\nCONSTANT 0.0\n"
                            "INTERNAL 1.0 (FREE) -1\n 0 7 7 0\nCONSTANT 50.0\n"
                            // layer 2: conductances along rows and columns
                            "INTERNAL 1.0 (FREE) -1\n 6 6 0 9\nCONSTANT 0.0\n";
  GfdModel m(2, 1, 4, "isolated", input);
  m.allocate();
  m.ibound(1, 1, 2) = 0;
  gfdReadPrepare(m.sim, m.gfd);
  auto perRow = m.sim.view(m.gfd.condPerThickRow);
  EXPECT_EQ(std::vector<float>(perRow.begin(), perRow.end()), (std::vector<float>{0, 0, 4, 4}));
  EXPECT_EQ(m.sim.view(m.gfd.condPerThickCol)[1], 0.0f);
  EXPECT_EQ(m.lower(1, 1, 2), 0.0f);
  EXPECT_EQ(m.lower(1, 1, 3), 7.0f);
  EXPECT_EQ(m.ibound(1, 1, 1), 0);
  EXPECT_EQ(m.head(1, 1, 1), static_cast<double>(888.88f));
  EXPECT_EQ(m.ibound(2, 1, 4), 0);
  // Cell 4 of layer 1 keeps its one connection (to cell 3); cell 2 of layer 2 keeps its own.
  EXPECT_EQ(m.ibound(1, 1, 4), 1);
  EXPECT_EQ(m.ibound(2, 1, 2), 1);
  const std::string listing = m.listing();
  const std::string line = " ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0\n";
  EXPECT_NE(listing.find("\n NODE (LAYER,ROW,COL)   1   1   1" + line +
                         " NODE (LAYER,ROW,COL)   2   1   4" + line),
            std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("   1   1   2" + line), std::string::npos);  // inactive already
}

TEST(GfdFormulate, FacesTakeTheArithmeticOrLogarithmicMeanThickness) {
  // A water-table layer of 2 x 2 cells on a bottom at 0, conductances per thickness 1: the
  // conductances are the mean thicknesses of the faces from cell (1,1) of head 10.
  struct Case {
    const char* name;
    double right, front;  // heads of cells (1,2) and (2,1)
    double rightMean, frontMean;
  };
  const std::vector<Case> cases = {
      {"nearly_equal", 11, 11, 10.5, 10.5},
      {"twice", 20, 20, 10 / std::log(2.0), 10 / std::log(2.0)},
      // A ratio of exactly 0.8 is logarithmic along the row, arithmetic along the column.
      {"ratio_0_8", 8, 8, -2 / std::log(0.8), 9.0},
      {"ratio_1_25", 12.5, 12.5, 2.5 / std::log(1.25), 2.5 / std::log(1.25)},
      {"dry_neighbour_joins_nothing", -1, 11, 0, 10.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GfdModel m(1, 2, 2, c.name, i10(1) + i10(0) + "\n 1\n");
    m.allocate();
    testing::fillArray(m.sim, m.gfd.condPerThickRow, 1.0f);
    testing::fillArray(m.sim, m.gfd.condPerThickCol, 1.0f);
    m.head(1, 1, 1) = 10;
    m.head(1, 1, 2) = c.right;
    m.head(1, 2, 1) = c.front;
    m.head(1, 2, 2) = 10;
    gfdFormulate(m.sim, m.gfd);
    EXPECT_NEAR(m.right(1, 1, 1), c.rightMean, 2e-6 * c.rightMean);
    EXPECT_NEAR(m.front(1, 1, 1), c.frontMean, 2e-6 * c.frontMean);
    EXPECT_EQ(m.right(1, 1, 2), 0.0f);  // the last column
  }
}

TEST(GfdFormulate, CellWithoutSaturatedThicknessGoesDryOnce) {
  // Two layers of one cell each: a water table over a confined layer, its head at its bottom.
  GfdModel m(2, 1, 1, "dry", i10(1) + i10(0) + "\n 1 0\n");
  m.allocate();
  m.sim.iterIndex = 3;
  m.sim.stepIndex = 2;
  m.sim.periodIndex = 4;
  layerBottom(m.sim, m.gfd.layers, 1)[0] = 5;
  m.head(1, 1, 1) = 5;
  m.lower(1, 1, 1) = 2;
  const std::size_t mark = m.listing().size();
  gfdFormulate(m.sim, m.gfd);
  EXPECT_EQ(m.ibound(1, 1, 1), 0);
  EXPECT_EQ(m.head(1, 1, 1), static_cast<double>(1.0e30f));
  EXPECT_EQ(m.lower(1, 1, 1), 0.0f);
  EXPECT_EQ(m.listing(mark),
            "0**********NODE   1   1   1 (LAYER,ROW,COL) WENT DRY AT ITERATION =  3"
            "  TIME STEP =  2  STRESS PERIOD =  4\n");
  // A dry cell stays out: the next iteration reports nothing.
  const std::size_t next = m.listing().size();
  gfdFormulate(m.sim, m.gfd);
  EXPECT_EQ(m.listing(next), "");
  EXPECT_EQ(m.ibound(1, 1, 1), 0);
}

TEST(GfdFormulate, FlowFromAboveIntoACellBelowItsTopIsHeldImplicitly) {
  // A confined cell over a cell of type 2 with top 20, joined by a vertical conductance of 3.
  GfdModel m(2, 1, 1, "below_top", i10(1) + i10(0) + "\n 0 2\n");
  m.allocate();
  layerTop(m.sim, m.gfd.layers, 2)[0] = 20;
  m.lower(1, 1, 1) = 3;
  m.head(1, 1, 1) = 30;
  for (double below : {12.0, 25.0}) {
    SCOPED_TRACE(below);
    m.head(2, 1, 1) = below;
    testing::fillArray(m.sim, m.sim.arrays.hcof, 0.0f);
    testing::fillArray(m.sim, m.sim.arrays.RHS, 0.0f);
    gfdFormulate(m.sim, m.gfd);
    // Below its top the lower cell takes 3 (h_above - 20) whatever its own head: RHS 3 x 20
    // and hcof 3 cancel the solver's 3 (h_above - h); the cell above loses 3 (h_above - 20),
    // of which the solver holds 3 (h_above - h), the rest explicitly.
    const bool belowTop = below < 20;
    EXPECT_EQ(m.rhs(2, 1, 1), belowTop ? 60.0f : 0.0f);
    EXPECT_EQ(m.hcof(2, 1, 1), belowTop ? 3.0f : 0.0f);
    EXPECT_EQ(m.rhs(1, 1, 1), belowTop ? -3.0f * 8 : 0.0f);
    EXPECT_EQ(m.hcof(1, 1, 1), 0.0f);
  }
}

// The rules of one outer iteration written plainly, cell by cell, in the same arithmetic: the
// reference for the layer-at-a-time and row-at-a-time kernels of the package.
struct PlainIteration {
  Sim& sim;
  const Gfd& pkg;

  float& at(const PoolArray<float>& a, std::size_t n) { return sim.view(a)[n]; }

  float mean(float t1, float t2, bool alongRow) {
    const float ratio = (1.0f / t1) * t2;
    if (ratio == 0) return 0;
    const bool unequal = ratio >= 1.25f || (alongRow ? ratio <= 0.8f : ratio < 0.8f);
    if (!unequal) return (t1 + t2) * 0.5f;
    return static_cast<float>(1.0 / std::log(static_cast<double>(ratio))) * (t2 - t1);
  }

  void run() {
    const int nc = sim.numCols, nr = sim.numRows, nl = sim.numLayers;
    const std::size_t nrc = static_cast<std::size_t>(nc) * nr;
    auto ib = sim.view(sim.arrays.IBOUND);
    auto h = sim.view(sim.arrays.headNew);
    auto h0 = sim.view(sim.arrays.headOld);
    auto cr = sim.view(sim.arrays.condRight);
    auto cc = sim.view(sim.arrays.condFront);
    auto cv = sim.view(sim.arrays.condLower);
    auto hcof = sim.view(sim.arrays.hcof);
    auto rhs = sim.view(sim.arrays.RHS);
    const LayerTable& L = pkg.layers;
    for (int k = 1; k <= nl; ++k) {
      if (!L.convertible(k)) continue;
      const std::size_t b = (L.bottomSlot[k] - 1) * nrc, t = (L.topSlot[k] - 1) * nrc;
      for (std::size_t n = 0; n < nrc; ++n) {
        const std::size_t c = (k - 1) * nrc + n;
        cc[c] = 0;
        if (ib[c] == 0) continue;
        float top = static_cast<float>(h[c]);
        if (L.hasTop(k) && top > at(L.cellTop, t + n)) top = at(L.cellTop, t + n);
        const float thick = top - at(L.cellBottom, b + n);
        if (thick > 0) {
          cc[c] = thick;
          continue;
        }
        h[c] = static_cast<double>(1.0e30f);
        ib[c] = 0;
        if (k < nl) cv[c] = 0;
        if (k > 1) cv[c - nrc] = 0;
      }
      for (int i = 0; i < nr; ++i) {
        for (int j = 0; j < nc; ++j) {
          const std::size_t n = static_cast<std::size_t>(i) * nc + j, c = (k - 1) * nrc + n;
          const float t1 = cc[c];
          cr[c] = 0;
          if (t1 == 0) continue;
          if (j + 1 < nc) cr[c] = mean(t1, cc[c + 1], true) * at(pkg.condPerThickRow, b + n);
          if (i + 1 < nr) cc[c] = mean(t1, cc[c + nc], false) * at(pkg.condPerThickCol, b + n);
        }
      }
    }
    const float r = 1.0f / sim.DELT;
    for (int k = 1; k <= nl; ++k) {
      const std::size_t t = (L.topSlot[k] - 1) * nrc;
      for (std::size_t n = 0; n < nrc; ++n) {
        const std::size_t c = (k - 1) * nrc + n;
        if (ib[c] <= 0) continue;
        const float s1 = at(pkg.gfdPrimaryCapacity, c) * r;
        if (!L.hasTop(k)) {
          rhs[c] -= s1 * h0[c];
          hcof[c] -= s1;
          continue;
        }
        const float z = at(L.cellTop, t + n), s2 = at(pkg.gfdSecondaryCapacity, t + n) * r;
        const float hn = static_cast<float>(h[c]);
        const float sOld = h0[c] > z ? s1 : s2, sNew = hn > z ? s1 : s2;
        rhs[c] -= sOld * (h0[c] - z);
        rhs[c] -= sNew * z;
        hcof[c] -= sNew;
      }
    }
    for (int k = 2; k <= nl; ++k) {
      if (!L.hasTop(k)) continue;
      const std::size_t t = (L.topSlot[k] - 1) * nrc;
      for (std::size_t n = 0; n < nrc; ++n) {
        const std::size_t c = (k - 1) * nrc + n;
        const float hn = static_cast<float>(h[c]), z = at(L.cellTop, t + n);
        if (hn >= z) continue;
        if (ib[c] > 0) {
          rhs[c] += z * cv[c - nrc];
          hcof[c] += cv[c - nrc];
        }
        if (ib[c - nrc] > 0) rhs[c - nrc] -= cv[c - nrc] * (z - hn);
      }
    }
  }
};

TEST(GfdFormulate, MatchesAPlainCellByCellIterationToTheBit) {
  // Three layers with tops, the last of fixed conductance, over irregular thicknesses: cells
  // near their bottoms, below it (they go dry), inactive and constant-head cells, neighbours of
  // very different thickness, faces of a ratio of exactly 0.8, and rows of nearly equal
  // thicknesses throughout.
  for (int seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    const int nl = 3, nr = 7, nc = 9;
    auto build = [&](const std::string& name) {
      auto m = std::make_unique<GfdModel>(nl, nr, nc, name + std::to_string(seed),
                                          i10(0) + i10(0) + "\n 3 3 2\n");
      m->allocate();
      m->sim.DELT = 0.75f;
      unsigned state = 2654435761u * static_cast<unsigned>(seed);
      auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
      };
      const std::size_t nrc = static_cast<std::size_t>(nr) * nc;
      for (std::size_t c = 0; c < nrc * nl; ++c) {
        const float u = next();
        m->sim.view(m->sim.arrays.IBOUND)[c] = u < 0.1f ? 0 : u < 0.15f ? -1 : 1;
        const float kind = next();
        double h = 10 + 40 * next();                 // above the bottom at 10 by up to 40
        if (kind < 0.1f) h = 10 - next();            // at or below it: dry
        if (kind > 0.9f) h = 10 + 0.01 * next();     // a thin film
        if (kind > 0.85f && kind <= 0.9f) h = 18.0;  // 8 against 10 across a face
        if (c % nc == 0) h = 20.0;
        // Rows 4 and 5 of every layer: thicknesses all nearly equal (inactive cells apart).
        if ((c / nc) % nr == 3 || (c / nc) % nr == 4) h = 30 + next();
        m->sim.view(m->sim.arrays.headNew)[c] = h;
        m->sim.view(m->sim.arrays.headOld)[c] = static_cast<float>(h) + 2 * next() - 1;
        m->sim.view(m->gfd.gfdPrimaryCapacity)[c] = 1e-3f * (1 + next());
        if (c < nrc * (nl - 1)) m->sim.view(m->sim.arrays.condLower)[c] = next();
        m->sim.view(m->sim.arrays.hcof)[c] = next();
        m->sim.view(m->sim.arrays.RHS)[c] = next();
      }
      for (std::size_t n = 0; n < nrc * 2; ++n) {
        m->sim.view(m->gfd.layers.cellBottom)[n] = 10;
        m->sim.view(m->gfd.condPerThickRow)[n] = next();
        m->sim.view(m->gfd.condPerThickCol)[n] = next();
      }
      for (std::size_t n = 0; n < nrc * 3; ++n) {
        m->sim.view(m->gfd.layers.cellTop)[n] = 30 + 10 * next();
        m->sim.view(m->gfd.gfdSecondaryCapacity)[n] = 0.1f * next();
      }
      for (std::size_t n = 0; n < nrc; ++n) {  // the fixed conductances of layer 3
        m->sim.view(m->sim.arrays.condRight)[2 * nrc + n] = next();
        m->sim.view(m->sim.arrays.condFront)[2 * nrc + n] = next();
      }
      return m;
    };
    auto fast = build("diff_fast_");
    auto plain = build("diff_plain_");
    gfdFormulate(fast->sim, fast->gfd);
    PlainIteration{plain->sim, plain->gfd}.run();
    auto same = [&](const auto& a) {
      auto x = fast->sim.view(a), y = plain->sim.view(a);
      for (std::size_t n = 0; n < x.size(); ++n) ASSERT_EQ(x[n], y[n]) << "element " << n;
    };
    const BasicArrays& a = fast->sim.arrays;
    same(a.IBOUND);
    same(a.headNew);
    same(a.condRight);
    same(a.condFront);
    same(a.condLower);
    same(a.hcof);
    same(a.RHS);
  }
}

}  // namespace
}  // namespace aq
