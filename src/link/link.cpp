#include "link/link.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "io/framing.h"

namespace aq {

namespace {

constexpr float kInactiveHead = 1.0E30f;

UnitFile& linkFile(Sim& sim) { return sim.units.at(kLinkUnit); }

struct ArrayHeader {
  std::int32_t period, step, numCols, numRows, numLayers;
  Label16 label;
};
static_assert(sizeof(ArrayHeader) == 36);

void writeArrayHeader(Sim& sim, std::string_view label) {
  ArrayHeader h{sim.periodIndex, sim.stepIndex, sim.numCols, sim.numRows, sim.numLayers,
                toLabel16(label)};
  const BinaryPart part{&h, sizeof h};
  writeRecord(linkFile(sim), std::span<const BinaryPart>(&part, 1), true);
}

void writeListHeader(Sim& sim, std::string_view label, int count) {
  ArrayHeader h{sim.periodIndex, sim.stepIndex, sim.numCols, sim.numRows, sim.numLayers,
                toLabel16(label)};
  std::int32_t n = count;
  const BinaryPart parts[] = {{&h, sizeof h}, {&n, sizeof n}};
  writeRecord(linkFile(sim), parts, true);
}

void writeCellEntry(Sim& sim, int layer, int row, int col, float rate) {
  struct {
    std::int32_t layer, row, col;
    float rate;
  } e{layer, row, col, rate};
  static_assert(sizeof e == 16);
  const BinaryPart part{&e, sizeof e};
  writeRecord(linkFile(sim), std::span<const BinaryPart>(&part, 1), true);
}

template <class T>
void writeArray(Sim& sim, std::span<const T> values, std::size_t count) {
  writeArrayRecord(linkFile(sim), values, count);
}

std::size_t columnCount(const Sim& sim) {
  return static_cast<std::size_t>(sim.numCols) * sim.numRows;
}

// BUFF seen as integers: the layer indicators are built in it before they are written.
std::span<std::int32_t> buffAsIndicators(const Sim& sim) {
  PoolArray<std::int32_t> cells{sim.arrays.BUFF.offset, columnCount(sim)};
  return sim.view(cells);
}

// The layer-indicator array of a package that names its layer per column (`layers`), or all 1
// for one that works on the top layer (`layers` empty); a one-layer model has none.
void writeGivenIndicators(Sim& sim, std::span<const std::int32_t> layers) {
  if (sim.numLayers <= 1) return;
  const std::size_t nrc = columnCount(sim);
  if (!layers.empty()) {
    writeArray<std::int32_t>(sim, layers, nrc);
    return;
  }
  std::span<std::int32_t> ones = buffAsIndicators(sim);
  std::fill(ones.begin(), ones.end(), 1);
  writeArray<std::int32_t>(sim, ones, nrc);
}

}  // namespace

void linkHeads(Sim& sim) {
  std::span<float> buff = sim.view(sim.arrays.BUFF);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  const std::size_t n = static_cast<std::size_t>(sim.numCells);
  for (std::size_t c = 0; c < n; ++c) {
    buff[c] = ibound[c] == 0 ? kInactiveHead : static_cast<float>(head[c]);
  }
  writeArrayHeader(sim, "HEAD");
  writeArray<float>(sim, buff, n);
}

namespace {

// Flows between each cell and its next neighbour along one axis: (h - h_next) x C, the
// difference in double precision; 0 on the last plane and between two inactive cells.
// nextHead gives the neighbour's head as the flow between the two cells sees it.
template <class NextHead>
void writeFaceFlows(Sim& sim, std::string_view label, std::span<const float> cond,
                    std::size_t stride, bool (*last)(const Sim&, std::size_t), NextHead nextHead) {
  std::span<float> buff = sim.view(sim.arrays.BUFF);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  const std::size_t n = static_cast<std::size_t>(sim.numCells);
  for (std::size_t c = 0; c < n; ++c) {
    buff[c] = 0.0f;
    if (last(sim, c)) continue;
    const std::size_t next = c + stride;
    if (ibound[c] == 0 && ibound[next] == 0) continue;
    buff[c] = static_cast<float>((head[c] - nextHead(next, head[next])) * cond[c]);
  }
  writeArrayHeader(sim, label);
  writeArray<float>(sim, buff, n);
}

bool lastColumn(const Sim& sim, std::size_t c) {
  return c % sim.numCols == static_cast<std::size_t>(sim.numCols) - 1;
}
bool lastRow(const Sim& sim, std::size_t c) {
  return (c / sim.numCols) % sim.numRows == static_cast<std::size_t>(sim.numRows) - 1;
}
bool lastLayer(const Sim& sim, std::size_t c) {
  return c / columnCount(sim) == static_cast<std::size_t>(sim.numLayers) - 1;
}

// Net flow out of every constant-head cell into its neighbours that are not inactive.
void writeConstantHeadFlows(Sim& sim, const LayerTable& layers) {
  std::span<const double> head = sim.view(sim.arrays.headNew);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  std::span<const float> cr = sim.view(sim.arrays.condRight);
  std::span<const float> cc = sim.view(sim.arrays.condFront);
  std::span<const float> cv = sim.view(sim.arrays.condLower);
  const std::size_t n = static_cast<std::size_t>(sim.numCells);
  const std::size_t ncol = static_cast<std::size_t>(sim.numCols), nrc = columnCount(sim);
  int count = 0;
  for (std::size_t c = 0; c < n; ++c) count += ibound[c] < 0;
  writeListHeader(sim, "CNH", count);
  for (int k = 1; k <= sim.numLayers; ++k) {
    for (int i = 1; i <= sim.numRows; ++i) {
      for (int j = 1; j <= sim.numCols; ++j) {
        const std::size_t c = sim.cellIndex(j, i, k);
        if (ibound[c] >= 0) continue;
        const double h = head[c];
        // A single-precision value, as every flow term of the model; each face flow is
        // formed from the double-precision heads before it is added.
        float sum = 0;
        auto add = [&](std::size_t other, float cond, double from, double to) {
          if (ibound[other] != 0) sum = static_cast<float>(sum + cond * (from - to));
        };
        if (j > 1) add(c - 1, cr[c - 1], h, head[c - 1]);
        if (j < sim.numCols) add(c + 1, cr[c], h, head[c + 1]);
        if (i > 1) add(c - ncol, cc[c - ncol], h, head[c - ncol]);
        if (i < sim.numRows) add(c + ncol, cc[c], h, head[c + ncol]);
        if (k > 1) {
          add(c - nrc, cv[c - nrc], headSeenFromAbove(sim, layers, k, c % nrc, h), head[c - nrc]);
        }
        if (k < sim.numLayers) {
          add(c + nrc, cv[c], h, headSeenFromAbove(sim, layers, k + 1, c % nrc, head[c + nrc]));
        }
        writeCellEntry(sim, k, i, j, sum);
      }
    }
  }
}

}  // namespace

void linkFlowTerms(Sim& sim, const LayerTable& layers) {
  auto same = [](std::size_t, double h) { return h; };
  if (sim.numCols > 1) {
    writeFaceFlows(sim, "QXX", sim.view(sim.arrays.condRight), 1, lastColumn, same);
  }
  if (sim.numRows > 1) {
    writeFaceFlows(sim, "QYY", sim.view(sim.arrays.condFront),
                   static_cast<std::size_t>(sim.numCols), lastRow, same);
  }
  if (sim.numLayers > 1) {
    const std::size_t nrc = columnCount(sim);
    auto lower = [&](std::size_t next, double h) {
      return headSeenFromAbove(sim, layers, static_cast<int>(next / nrc) + 1, next % nrc, h);
    };
    writeFaceFlows(sim, "QZZ", sim.view(sim.arrays.condLower), nrc, lastLayer, lower);
  }
  writeConstantHeadFlows(sim, layers);
}

void linkPointList(Sim& sim, const PointList& list, const PointListKind& kind) {
  writeListHeader(sim, kind.code, list.count);
  std::span<const float> records = sim.view(list.records);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  for (int entry = 1; entry <= list.count; ++entry) {
    const float* record = entryRecord(records, list, entry);
    std::size_t cell = listCell(sim, record);
    float q = ibound[cell] > 0 ? kind.linkRate(record, static_cast<float>(head[cell])) : 0.0f;
    writeCellEntry(sim, static_cast<int>(record[0]), static_cast<int>(record[1]),
                   static_cast<int>(record[2]), q);
  }
}

// The leakage of the stream package's last routing pass, which ran with the step's heads.
void linkStreams(Sim& sim, const Stream& str) {
  writeListHeader(sim, "RIV", str.reachCount);
  std::span<const float> values = sim.view(str.reachValues);
  std::span<const std::int32_t> index = sim.view(str.reachIndex);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  for (int reach = 1; reach <= str.reachCount; ++reach) {
    const std::int32_t* r = reachNumbers(index, reach);
    const std::size_t cell = sim.cellIndex(r[kReachColumn], r[kReachRow], r[kReachLayer]);
    const float rate = ibound[cell] > 0 ? reachRecord(values, reach)[kLeakage] : 0.0f;
    writeCellEntry(sim, r[kReachLayer], r[kReachRow], r[kReachColumn], rate);
  }
}

// The first cell of a column that is not inactive, searching down from layer 1: its layer, negative
// for a constant head; 0 when the whole column is inactive.
int firstLiveCell(std::span<const std::int32_t> ibound, std::size_t column, std::size_t nrc,
                  int numLayers) {
  for (int k = 1; k <= numLayers; ++k) {
    const std::int32_t b = ibound[column + (k - 1) * nrc];
    if (b != 0) return b < 0 ? -k : k;
  }
  return 0;
}

// The recharge of a column reaches the transport model only where its cell is active. The
// rates are gathered in BUFF: the recharge package's own values stay as they are, so a column
// that dries and wets again gets its recharge back, with a link file as without one.
void linkRecharge(Sim& sim, const Recharge& rch) {
  std::span<const float> recharge = sim.view(rch.RECH);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  const std::size_t nrc = columnCount(sim);
  const int nl = sim.numLayers;
  writeArrayHeader(sim, "RCH");
  std::span<float> rates = sim.view(sim.arrays.BUFF).first(nrc);
  if (rch.option == 3) {
    if (nl > 1) {
      std::span<std::int32_t> indicator = buffAsIndicators(sim);
      for (std::size_t c = 0; c < nrc; ++c) {
        indicator[c] = std::max(firstLiveCell(ibound, c, nrc, nl), 0);
      }
      writeArray<std::int32_t>(sim, indicator, nrc);
    }
    // A column under a constant head gets none; an inactive column keeps its value.
    for (std::size_t c = 0; c < nrc; ++c) {
      rates[c] = firstLiveCell(ibound, c, nrc, nl) < 0 ? 0.0f : recharge[c];
    }
  } else {
    std::span<const std::int32_t> layerOf;
    if (rch.option == 2) layerOf = sim.view(rch.IRCH);
    writeGivenIndicators(sim, layerOf);
    for (std::size_t c = 0; c < nrc; ++c) {
      const int k = rch.option == 2 ? layerOf[c] : 1;
      rates[c] = ibound[c + (k - 1) * nrc] > 0 ? recharge[c] : 0.0f;
    }
  }
  writeArray<float>(sim, std::span<const float>(rates), nrc);
}

void linkEvapotranspiration(Sim& sim, const Evapotranspiration& evt) {
  std::span<const float> surface = sim.view(evt.SURF);
  std::span<const float> maxRate = sim.view(evt.EVTR);
  std::span<const float> depth = sim.view(evt.EXDP);
  std::span<const std::int32_t> layerOf;
  if (evt.option == 2) layerOf = sim.view(evt.IEVT);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  const std::size_t nrc = columnCount(sim);
  writeArrayHeader(sim, "EVT");
  writeGivenIndicators(sim, layerOf);
  std::span<float> rates = sim.view(sim.arrays.BUFF);
  for (std::size_t c = 0; c < nrc; ++c) {
    int k = evt.option == 2 ? layerOf[c] : 1;
    std::size_t cell = c + (k - 1) * nrc;
    float q = 0.0f;
    if (ibound[cell] > 0) {
      float h = static_cast<float>(head[cell]);
      float s = surface[c], r = maxRate[c], x = depth[c];
      if (h >= s) {
        q = -r;
      } else if (float d = s - h; d < x) {
        q = r * d * (1.0f / x) - r;
      }
    }
    rates[c] = q;
  }
  writeArray<float>(sim, rates, nrc);
}

}  // namespace aq
