#pragma once
// The volumetric budget: one entry per flow term, in the order the budget stages run, holding
// the volumes accumulated over the simulation and the rates of the current time step.
#include <array>
#include <string>

namespace aq {

struct BudgetEntry {
  float cumulativeIn = 0, cumulativeOut = 0, rateIn = 0, rateOut = 0;
};

struct BudgetTable {
  static constexpr int kMaxEntries = 40;
  std::array<BudgetEntry, kMaxEntries + 1> entries{};  // 1-based
  std::array<std::string, kMaxEntries + 1> names{};   // 16-character labels
  int nextEntry = 1;                                   // nextBudgetEntry

  void clear() {
    entries.fill(BudgetEntry{});
    names.fill(std::string());
    nextEntry = 1;
  }
};

// Adds the next entry: the double-precision sums are rounded to single precision, the
// cumulative volumes grow by rate × DELT. Throws Stop when the table is full.
void addBudgetEntry(BudgetTable& table, double rateIn, double rateOut, float delt,
                    const char* label16);

// The same for a package that sums the volumes of the step rather than its rates: the
// cumulative volumes grow by the volumes rounded to single precision, the rates are the
// volumes divided by DELT.
void addBudgetVolumes(BudgetTable& table, double volumeIn, double volumeOut, float delt,
                      const char* label16);

}  // namespace aq
