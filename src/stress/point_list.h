#pragma once
// The list model shared by wells, drains, rivers and general-head boundaries: a table of
// individual cells, each with its package values, up to five auxiliary values and an optional
// slot that receives the entry's flow at every budget. The first record with its option
// words, the per-period reading with reuse, the listing of the list, the walk over the active
// entries and the budget with its four cell-by-cell modes live here once; a package adds only
// its record fields, its texts and its flow rule, for the budget and for the link file.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/sim.h"
#include "stress/list_input.h"

namespace aq {

inline constexpr int kMaxAuxiliary = 5;

// Flow into the aquifer of one entry in an active cell as the link file gives it to the
// transport model: from its record and the cell's head rounded to single precision.
using LinkRate = float (*)(const float* record, float head);

// What tells one list package from another: record fields, listing texts and the link rate.
struct PointListKind {
  std::string_view code;         // "WEL": named in messages and in the pool line
  int valueCount;                // layer, row, column and the package values
  std::string_view fixedRecord;  // fixed-form layout of layer, row, column and the values
  int auxColumn;                 // first column of the auxiliary words in fixed form
  std::string_view banner, maximum, auxName, poolUse, reuse, tooMany, count;
  std::string_view heading, rule, entry, budgetEntry;
  const char* budgetLabel;  // 16 characters
  bool outflowOnly;         // every flow counts as outflow (drains)
  LinkRate linkRate;
};

struct PointList {
  int maxCount = 0;     // MXWELL, MXDRN, MXRIVR, MXBND
  int count = 0;        // NWELLS, NDRAIN, NRIVER, NBOUND
  int cbcUnitFlag = 0;  // < 0 print, 0 none, > 0 budget file unit
  int auxCount = 0;
  std::array<std::string, kMaxAuxiliary> auxNames{};  // 16 characters each
  bool cbcAllocated = false;
  int recordWidth = 0;
  PoolArray<float> records;  // recordWidth values per entry, maxCount entries
};

// Flow into the aquifer of one entry in an active cell, from its record and the cell's head.
using EntryFlow = float (*)(const float* record, double head);

// Reads the first record, echoes the options and reserves the list.
void pointListAllocate(Sim& sim, PointList& list, const PointListKind& kind, int inputUnit);

// Reads the period's count and, unless the previous list is reused, the records; echoes them.
void pointListReadPeriod(Sim& sim, PointList& list, const PointListKind& kind, int inputUnit);

// Computes every entry's flow, prints or saves the cell-by-cell flows as ICBCFL and the
// package's flag ask, fills the budget slots and adds the package's budget-table entry.
void pointListBudget(Sim& sim, PointList& list, const PointListKind& kind, EntryFlow flow);

// The record of entry L (1-based).
inline float* entryRecord(std::span<float> records, const PointList& list, int entry) {
  return records.data() + static_cast<std::size_t>(entry - 1) * list.recordWidth;
}
inline const float* entryRecord(std::span<const float> records, const PointList& list,
                                int entry) {
  return records.data() + static_cast<std::size_t>(entry - 1) * list.recordWidth;
}

// Calls visit(record, cell) for every current entry whose cell is variable-head, in list order.
template <class Visit>
void forEachActiveEntry(const Sim& sim, const PointList& list, Visit&& visit) {
  std::span<const float> records = sim.view(list.records);
  std::span<const std::int32_t> ibound = sim.view(sim.arrays.IBOUND);
  for (int entry = 1; entry <= list.count; ++entry) {
    const float* record = entryRecord(records, list, entry);
    std::size_t cell = listCell(sim, record);
    if (ibound[cell] > 0) visit(record, cell);
  }
}

}  // namespace aq
