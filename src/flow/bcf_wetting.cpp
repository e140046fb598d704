/*
 * Updates one convertible layer for an outer iteration and, separately, sets the old heads of dry
 * cells that may be wetted. convertibleLayerPass runs a LayerPass over the layer row by row: an
 * inactive cell may be wetted by a neighbour, and a cell that is active or just wetted gets its
 * transmissivity, which may in turn dry it. The results stay in shared arrays, so
 * layerConductances must follow before anything overwrites them. ConversionLine gathers the
 * conversions for the listing.
 */
#include "flow/bcf_wetting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "flow/bcf_conductance.h"
#include "io/layout.h"
#include "io/stop.h"

namespace aq {

namespace {

template <std::size_t... I>
std::array<OutItem, sizeof...(I)> placeholders(std::index_sequence<I...>) {
  return {((void)I, OutItem(0))...};
}

// The conversions of one pass, printed five to a line under one header per pass.
class ConversionLine {
 public:
  ConversionLine(Sim& sim, int layer) : sim_(sim), layer_(layer) {}

  void add(const char* word, int row, int col) {
    // A full buffer is printed at once and count_ returns to 0, so the index stays below kPerLine.
    entries_[count_++] = Entry{word, row, col};
    if (count_ == kPerLine) print();
  }

  void flush() {
    if (count_ > 0) print();
  }

 private:
  struct Entry {
    const char* word;
    int row, col;
  };
  static constexpr int kPerLine = 5;

  void print() {
    UnitFile& out = sim_.list();
    if (!headerPrinted_) {
      writeLayout(out,
                  "(1X/1X,'CELL CONVERSIONS FOR ITER.=',I3,'  LAYER=',I3,'  STEP=',I3,"
                  "'  PERIOD=',I3,'   (ROW,COL)')",
                  sim_.iterIndex, layer_, sim_.stepIndex, sim_.periodIndex);
      headerPrinted_ = true;
    }
    auto items = placeholders(std::make_index_sequence<3 * kPerLine>());
    for (int e = 0; e < count_; ++e) {
      items[3 * e] = OutItem(entries_[e].word);
      items[3 * e + 1] = OutItem(entries_[e].row);
      items[3 * e + 2] = OutItem(entries_[e].col);
    }
    writeItems(out, compileLayout("(1X,3X,5(A,'(',I3,',',I3,')   '))"),
               std::span<const OutItem>(items.data(), 3 * count_));
    count_ = 0;
  }

  Sim& sim_;
  int layer_;
  std::array<Entry, kPerLine> entries_{};
  int count_ = 0;
  bool headerPrinted_ = false;
};

// Everything one pass over a layer works on.
struct LayerPass {
  Sim& sim;
  Bcf& pkg;
  int k;
  int nc, nr;
  std::size_t nrc;
  std::size_t first;  // grid index of the layer's first cell
  // ibound, head and lower cover the whole grid and take a grid index c; the layer slices below
  // take n, counted from 0 within the layer.
  std::span<std::int32_t> ibound;
  std::span<double> head;
  std::span<float> lower;
  std::span<float> t;       // cell transmissivities, in the layer's condFront slice
  std::span<float> thick;   // saturated thicknesses (BUFF slice), unconfined rule only
  std::span<float> bottom, hydCond, top, wetdry;
  ConversionLine line;

  LayerPass(Sim& s, Bcf& p, int layer)
      : sim(s), pkg(p), k(layer), nc(s.numCols), nr(s.numRows),
        nrc(static_cast<std::size_t>(s.numCols) * s.numRows), first((layer - 1) * nrc),
        ibound(s.view(s.arrays.IBOUND)), head(s.view(s.arrays.headNew)),
        lower(s.view(s.arrays.condLower)), t(layerSlice(s, s.arrays.condFront, layer)),
        bottom(layerBottom(s, p.layers, layer)),
        hydCond(layerSlice(s, p.hydCond, p.layers.bottomSlot[layer])), line(s, layer) {
    if (p.LAYAVG[layer] == kUnconfined) thick = layerSlice(s, s.arrays.BUFF, layer);
    if (p.hasTop(layer)) top = layerTop(s, p.layers, layer);
    if (p.wettingFlag != 0) wetdry = layerSlice(s, p.WETDRY, p.layers.bottomSlot[layer]);
  }

  bool lastLayer() const { return k == sim.numLayers; }

  // Grid index of the first neighbour that may wet cell n (grid index c), or -1.
  std::ptrdiff_t wettingNeighbour(std::size_t n, std::size_t c, int i, int j) const {
    // The sign of wetdry only selects which neighbours count: with bottom 10, both 0.5 and -0.5
    // give a threshold of 10.5, but -0.5 admits the cell below alone.
    const float threshold = bottom[n] + std::fabs(wetdry[n]);
    auto passes = [&](std::size_t m) {
      return ibound[m] > 0 && static_cast<float>(head[m]) >= threshold;
    };
    if (!lastLayer() && passes(c + nrc)) return static_cast<std::ptrdiff_t>(c + nrc);
    if (wetdry[n] < 0) return -1;
    // A cell wetted earlier in this pass cannot wet another.
    if (j > 1 && ibound[c - 1] != kWetMarker && passes(c - 1)) return c - 1;
    // Cells to the right and in the next row are visited later, so they cannot carry the marker
    // yet.
    if (j < nc && passes(c + 1)) return c + 1;
    if (i > 1 && ibound[c - nc] != kWetMarker && passes(c - nc)) return c - nc;
    if (i < nr && passes(c + nc)) return c + nc;
    return -1;
  }

  void wet(std::size_t n, std::size_t c, std::size_t from, int i, int j) {
    const float z = bottom[n];
    // Method 0 scales the neighbour's height above this bottom: bottom 10, neighbour head 12 and
    // factor 0.5 give head 11. Otherwise the factor scales the wetdry magnitude.
    const float rise = pkg.wetHeadMethod == 0 ? static_cast<float>(head[from]) - z
                                              : std::fabs(wetdry[n]);
    head[c] = z + pkg.wettingFactor * rise;
    auto saved = sim.view(pkg.condLowerSaved);
    // Drying zeroed the vertical conductances, so they come back from the saved copy, but only
    // towards a cell that is not inactive. If that cell is wetted later, its own wet() restores
    // the shared face.
    if (!lastLayer() && ibound[c + nrc] != 0) lower[c] = saved[c];
    if (k > 1 && ibound[c - nrc] != 0) lower[c - nrc] = saved[c - nrc];
    ibound[c] = kWetMarker;
    line.add("WET", i, j);
  }

  void dry(std::size_t c, int i, int j) {
    line.add("DRY", i, j);
    head[c] = pkg.dryHead;
    // Tested before ibound is set to 0, which would erase the negative sign that marks a constant
    // head.
    if (ibound[c] < 0) {
      throw Stop(formatLayout("(1X/1X,'CONSTANT-HEAD CELL WENT DRY',' -- SIMULATION ABORTED')") +
                     formatMessage("(1X,'LAYER=',I2,'   ROW=',I3,'   COLUMN=',I3,"
                                   "'   ITERATION=',I3,'   TIME STEP=',I3,"
                                   "'   STRESS PERIOD=',I3)",
                                   k, i, j, sim.iterIndex, sim.stepIndex, sim.periodIndex),
                 sim.listUnit);
    }
    ibound[c] = 0;
    cutVerticalConductances(sim, k, c);
  }

  // Transmissivity from the saturated thickness of a cell that takes part in the flow.
  void transmissivity(std::size_t n, std::size_t c, int i, int j) {
    const float b = saturatedThickness(static_cast<float>(head[c]), top, bottom, n);
    if (b <= 0) {
      t[n] = 0;
      if (!thick.empty()) thick[n] = 0;
      dry(c, i, j);
    } else if (!thick.empty()) {
      // Under the unconfined rule t holds conductivity alone and the thickness is kept apart;
      // otherwise bottom 10, top 20, head 25 and conductivity 3 give 10 * 3 = 30.
      t[n] = hydCond[n];
      thick[n] = b;
    } else {
      t[n] = b * hydCond[n];
    }
  }

  void run() {
    // With an interval of 3, wetting is tried at iterations 3, 6 and so on. The flag is tested
    // first, so the interval is not used as a divisor when wetting is off.
    const bool tryWetting =
        pkg.wettingFlag != 0 && sim.iterIndex % pkg.wettingInterval == 0;
    for (int i = 1; i <= nr; ++i) {
      for (int j = 1; j <= nc; ++j) {
        const std::size_t n = static_cast<std::size_t>(i - 1) * nc + (j - 1);
        const std::size_t c = first + n;
        if (ibound[c] == 0) {
          std::ptrdiff_t from = -1;
          if (tryWetting && wetdry[n] != 0) from = wettingNeighbour(n, c, i, j);
          if (from < 0) {
            // These slices are shared storage, so an inactive cell must be zeroed rather than left
            // with old contents.
            t[n] = 0;
            if (!thick.empty()) thick[n] = 0;
            continue;
          }
          wet(n, c, static_cast<std::size_t>(from), i, j);
        }
        transmissivity(n, c, i, j);
      }
    }
    line.flush();
    if (pkg.wettingFlag != 0) {
      // Resetting markers during the sweep would let wetting spread from cell to cell within one
      // pass.
      for (std::size_t c = first; c < first + nrc; ++c) {
        if (ibound[c] == kWetMarker) ibound[c] = 1;
      }
    }
  }
};

}  // namespace

void convertibleLayerPass(Sim& sim, Bcf& pkg, int k) {
  LayerPass(sim, pkg, k).run();
  layerConductances(sim, pkg, k, pkg.LAYAVG[k]);
}

void bcfAdvance(Sim& sim, Bcf& pkg) {
  if (pkg.wettingFlag == 0 || !pkg.transient()) return;
  auto ibound = sim.view(sim.arrays.IBOUND);
  auto headOld = sim.view(sim.arrays.headOld);
  const std::size_t nrc = static_cast<std::size_t>(sim.numCols) * sim.numRows;
  for (int k = 1; k <= sim.numLayers; ++k) {
    // Other layers have bottomSlot 0, which layerSlice cannot turn into a valid slice.
    if (!pkg.convertible(k)) continue;
    auto bottom = layerBottom(sim, pkg.layers, k);
    auto wetdry = layerSlice(sim, pkg.WETDRY, pkg.layers.bottomSlot[k]);
    const std::size_t first = (k - 1) * nrc;
    // A dry cell that wets during the step takes its storage change from its bottom.
    for (std::size_t n = 0; n < nrc; ++n) {
      if (ibound[first + n] == 0 && wetdry[n] != 0) headOld[first + n] = bottom[n];
    }
  }
}

}  // namespace aq
