#include "link/link.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "io/framing.h"
#include "stress/point_list.h"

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

// One list header and one cell entry per entry, the rate taken from the entry's own record
// and the cell's head in single precision; entries in cells that are not active carry 0.
using LinkRate = float (*)(const float* record, float head);

void writeListGroup(Sim& sim, std::string_view label, const PointList& list, LinkRate rate) {
  writeListHeader(sim, label, list.count);
  std::span<const float> records = sim.view(list.records);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  std::span<const double> head = sim.view(sim.arrays.headNew);
  for (int entry = 1; entry <= list.count; ++entry) {
    const float* record = entryRecord(records, list, entry);
    std::size_t cell = entryCell(sim, record);
    float q = ibound[cell] > 0 ? rate(record, static_cast<float>(head[cell])) : 0.0f;
    writeCellEntry(sim, static_cast<int>(record[0]), static_cast<int>(record[1]),
                   static_cast<int>(record[2]), q);
  }
}

float wellRate(const float* record, float) { return record[3]; }

float drainRate(const float* record, float h) {
  float elevation = record[3], conductance = record[4];
  return h > elevation ? (elevation - h) * conductance : 0.0f;
}

float riverRate(const float* record, float h) {
  float stage = record[3], conductance = record[4], bottom = record[5];
  return h > bottom ? (stage - h) * conductance : (stage - bottom) * conductance;
}

float boundaryRate(const float* record, float h) { return (record[3] - h) * record[4]; }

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

void linkFlowTerms(Sim&, const Bcf&) {}

void linkWells(Sim& sim, const Well& wel) { writeListGroup(sim, "WEL", wel.list, wellRate); }

void linkDrains(Sim& sim, const Drain& drn) { writeListGroup(sim, "DRN", drn.list, drainRate); }

void linkRivers(Sim& sim, const River& riv) { writeListGroup(sim, "RIV", riv.list, riverRate); }

void linkGhb(Sim& sim, const Ghb& ghb) { writeListGroup(sim, "GHB", ghb.list, boundaryRate); }

// The recharge of a column reaches the transport model only where its cell is active; the
// zeroing stays in the recharge package's own array until it reads new values.
void linkRecharge(Sim& sim, const Recharge& rch) {
  std::span<float> recharge = sim.view(rch.RECH);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  const std::size_t nrc = columnCount(sim);
  const bool layered = sim.numLayers > 1;
  writeArrayHeader(sim, "RCH");
  if (rch.option == 3) {
    std::span<std::int32_t> indicator = buffAsIndicators(sim);
    for (std::size_t c = 0; c < nrc; ++c) {
      indicator[c] = 0;
      for (int k = 1; k <= sim.numLayers; ++k) {
        std::int32_t b = ibound[c + (k - 1) * nrc];
        if (b < 0) {
          recharge[c] = 0.0f;
          break;
        }
        if (b > 0) {
          indicator[c] = k;
          break;
        }
      }
    }
    if (layered) writeArray<std::int32_t>(sim, indicator, nrc);
  } else {
    std::span<const std::int32_t> layerOf;
    if (rch.option == 2) layerOf = sim.view(rch.IRCH);
    if (layered) {
      if (rch.option == 2) {
        writeArray<std::int32_t>(sim, layerOf, nrc);
      } else {
        std::span<std::int32_t> ones = buffAsIndicators(sim);
        std::fill(ones.begin(), ones.end(), 1);
        writeArray<std::int32_t>(sim, ones, nrc);
      }
    }
    for (std::size_t c = 0; c < nrc; ++c) {
      int k = rch.option == 2 ? layerOf[c] : 1;
      if (ibound[c + (k - 1) * nrc] <= 0) recharge[c] = 0.0f;
    }
  }
  writeArray<float>(sim, recharge, nrc);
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
  if (sim.numLayers > 1) {
    if (evt.option == 2) {
      writeArray<std::int32_t>(sim, layerOf, nrc);
    } else {
      std::span<std::int32_t> ones = buffAsIndicators(sim);
      std::fill(ones.begin(), ones.end(), 1);
      writeArray<std::int32_t>(sim, ones, nrc);
    }
  }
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
