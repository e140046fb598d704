#pragma once
// What a whole run wrote, read back: the heads of a binary head save, the percent
// discrepancies of the printed budgets and the rates printed in a budget table.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/framing.h"
#include "io/units.h"

namespace aq::testing {

// The heads of every layer as last saved in a binary head file of `layers` layers of
// `perLayer` cells; a cell of a layer never saved keeps `unsaved`.
inline std::vector<float> lastSavedHeads(const std::string& name, int layers, std::size_t perLayer,
                                         float unsaved = 0.0f) {
  UnitTable units;
  UnitFile& f = units.open(70, name, FileForm::Unformatted, FileAccess::Sequential, 0,
                           FileStatus::Old);
  std::vector<float> heads(perLayer * layers, unsaved);
  while (true) {
    std::int32_t step, period, nc, nr, layer;
    float periodTime, totalTime;
    char text[16];
    const BinaryTarget header[] = {{&step, 4},      {&period, 4}, {&periodTime, 4},
                                   {&totalTime, 4}, {text, 16},   {&nc, 4},
                                   {&nr, 4},        {&layer, 4}};
    if (!readRecordIfAny(f, header)) break;
    const BinaryTarget data[] = {{heads.data() + (layer - 1) * perLayer, 4 * perLayer}};
    readRecord(f, data);
  }
  return heads;
}

// Every percent discrepancy printed, cumulative and of the step.
inline std::vector<double> discrepancies(const std::string& listing) {
  std::vector<double> out;
  const std::string key = "PERCENT DISCREPANCY =";
  for (std::size_t at = listing.find(key); at != std::string::npos; at = listing.find(key, at + 1)) {
    out.push_back(std::atof(listing.c_str() + at + key.size()));
  }
  return out;
}

// The rate of the step printed for a budget label, in the IN or OUT part of the budget table
// that starts at `table`; NAN when there is none.
inline double budgetRateAt(const std::string& listing, std::size_t table, const std::string& label,
                           bool out) {
  if (table == std::string::npos) return NAN;
  std::size_t at = listing.find(out ? "OUT:" : "IN:", table);
  if (at == std::string::npos) return NAN;
  at = listing.find(label + " =", at);
  if (at == std::string::npos) return NAN;
  at = listing.find(label + " =", at + 1);  // the rate column
  if (at == std::string::npos) return NAN;
  return std::atof(listing.c_str() + at + label.size() + 2);
}

inline double firstBudgetRate(const std::string& listing, const std::string& label, bool out) {
  return budgetRateAt(listing, listing.find("VOLUMETRIC BUDGET"), label, out);
}

inline double lastBudgetRate(const std::string& listing, const std::string& label, bool out) {
  return budgetRateAt(listing, listing.rfind("VOLUMETRIC BUDGET"), label, out);
}

}  // namespace aq::testing
