#pragma once
// What a whole run wrote, read back: the heads of a binary head save, the percent
// discrepancies of the printed budgets and the rates printed in a budget table.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/framing.h"
#include "io/units.h"

namespace aq::testing {

// Calls take(layer, values) for every record of a binary head file, in the order saved; each
// record holds `perLayer` cells.
template <class Take>
void readHeadRecords(const std::string& name, std::size_t perLayer, Take&& take) {
  UnitTable units;
  UnitFile& f = units.open(70, name, FileForm::Unformatted, FileAccess::Sequential, 0,
                           FileStatus::Old);
  std::vector<float> values(perLayer);
  while (true) {
    std::int32_t step, period, nc, nr, layer;
    float periodTime, totalTime;
    char text[16];
    const BinaryTarget header[] = {{&step, 4},      {&period, 4}, {&periodTime, 4},
                                   {&totalTime, 4}, {text, 16},   {&nc, 4},
                                   {&nr, 4},        {&layer, 4}};
    if (!readRecordIfAny(f, header)) break;
    const BinaryTarget data[] = {{values.data(), 4 * perLayer}};
    readRecord(f, data);
    take(layer, values);
  }
}

// The heads of every layer as last saved in a binary head file of `layers` layers of
// `perLayer` cells; a cell of a layer never saved keeps `unsaved`.
inline std::vector<float> lastSavedHeads(const std::string& name, int layers, std::size_t perLayer,
                                         float unsaved = 0.0f) {
  std::vector<float> heads(perLayer * layers, unsaved);
  readHeadRecords(name, perLayer, [&](int layer, const std::vector<float>& values) {
    std::copy(values.begin(), values.end(), heads.begin() + (layer - 1) * perLayer);
  });
  return heads;
}

// Every record of a binary head file of one-layer heads, in the order saved.
inline std::vector<std::vector<float>> savedHeadRecords(const std::string& name,
                                                       std::size_t perLayer) {
  std::vector<std::vector<float>> records;
  readHeadRecords(name, perLayer,
                  [&](int, const std::vector<float>& values) { records.push_back(values); });
  return records;
}

// Where every occurrence of `key` starts in the listing.
inline std::vector<std::size_t> occurrences(const std::string& listing, const std::string& key) {
  std::vector<std::size_t> out;
  for (std::size_t at = listing.find(key); at != std::string::npos;
       at = listing.find(key, at + 1)) {
    out.push_back(at);
  }
  return out;
}

// Every percent discrepancy printed, cumulative and of the step.
inline std::vector<double> discrepancies(const std::string& listing) {
  std::vector<double> out;
  const std::string key = "PERCENT DISCREPANCY =";
  for (std::size_t at : occurrences(listing, key)) {
    out.push_back(std::atof(listing.c_str() + at + key.size()));
  }
  return out;
}

// The amount printed for a budget label in the IN or OUT part of the budget table that starts
// at `table`: its cumulative volume, or (`rate`) its rate of the step; NAN when there is none.
inline double budgetAmountAt(const std::string& listing, std::size_t table,
                             const std::string& label, bool out, bool rate) {
  if (table == std::string::npos) return NAN;
  std::size_t at = listing.find(out ? "OUT:" : "IN:", table);
  if (at == std::string::npos) return NAN;
  at = listing.find(label + " =", at);
  if (at == std::string::npos) return NAN;
  if (rate) at = listing.find(label + " =", at + 1);  // the rate column
  if (at == std::string::npos) return NAN;
  return std::atof(listing.c_str() + at + label.size() + 2);
}

inline double budgetRateAt(const std::string& listing, std::size_t table, const std::string& label,
                           bool out) {
  return budgetAmountAt(listing, table, label, out, true);
}

// The start of every budget table printed.
inline std::vector<std::size_t> budgetTables(const std::string& listing) {
  return occurrences(listing, "VOLUMETRIC BUDGET");
}

inline double firstBudgetRate(const std::string& listing, const std::string& label, bool out) {
  return budgetRateAt(listing, listing.find("VOLUMETRIC BUDGET"), label, out);
}

inline double lastBudgetRate(const std::string& listing, const std::string& label, bool out) {
  return budgetRateAt(listing, listing.rfind("VOLUMETRIC BUDGET"), label, out);
}

}  // namespace aq::testing
