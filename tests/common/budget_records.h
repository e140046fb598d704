/*
 * Turns a budget file into a vector of records in file order. Each pass reads a header, an
 * optional time record, then either one grid of values or a counted list; the loop ends when no
 * further header is found.
 */
#pragma once
// Reads back a cell-by-cell budget file: its whole-grid records (plain, or with the time record
// of form code 1) and its list records (form code 2, kept as cell number and value pairs).
#include <cstdint>
#include <string>
#include <vector>

#include "io/framing.h"
#include "io/units.h"

namespace aq::testing {

struct BudgetRecord {
  std::string label;
  int layerCount = 0;
  std::vector<float> values;
};

inline std::vector<BudgetRecord> readBudgetRecords(const std::string& name, std::size_t cells) {
  constexpr int kReadUnit = 77;
  UnitTable units;
  UnitFile& f = units.open(kReadUnit, name, FileForm::Unformatted, FileAccess::Sequential, 0,
                           FileStatus::Old);
  std::vector<BudgetRecord> records;
  while (true) {
    std::int32_t step = 0, period = 0, nc = 0, nr = 0, nl = 0;
    char label[16];
    const BinaryTarget header[] = {{&step, 4}, {&period, 4}, {label, 16},
                                   {&nc, 4},   {&nr, 4},     {&nl, 4}};
    if (!readRecordIfAny(f, header)) break;
    BudgetRecord r;
    r.label.assign(label, 16);
    r.layerCount = nl;
    std::int32_t form = 1;
    // A negative layer count announces a time record that also holds the form code; without it the
    // form stays 1, a plain grid.
    if (nl < 0) {
      float times[3];
      const BinaryTarget timeRecord[] = {{&form, 4}, {times, 12}};
      readRecord(f, timeRecord);
    }
    if (form == 1) {
      // The size comes from the caller, not the header, so `cells` must match the grid that was
      // written.
      r.values.resize(cells);
      const BinaryTarget data[] = {{r.values.data(), 4 * cells}};
      readRecord(f, data);
    } else {
      std::int32_t count = 0;
      const BinaryTarget countRecord[] = {{&count, 4}};
      readRecord(f, countRecord);
      for (int e = 0; e < count; ++e) {
        std::int32_t cell = 0;
        float value = 0;
        const BinaryTarget item[] = {{&cell, 4}, {&value, 4}};
        readRecord(f, item);
        // Cell number and value alternate, so 3 entries give 6 floats; cell numbers stay exact up
        // to 16777216.
        r.values.push_back(static_cast<float>(cell));
        r.values.push_back(value);
      }
    }
    records.push_back(r);
  }
  return records;
}

}  // namespace aq::testing
