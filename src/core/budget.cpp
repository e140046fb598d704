/*
 * Files each flow term under the next free slot of the budget table, so a term meets its own
 * running totals again only if the terms come in the same order every step and nextEntry is back
 * at 1 beforehand.
 */
#include "core/budget.h"
#include "io/stop.h"

namespace aq {

namespace {

BudgetEntry& nextEntry(BudgetTable& table, const char* label16) {
  int m = table.nextEntry;
  // Slots run from 1 to 40; the check precedes every write, so a full table stays unchanged.
  if (m > BudgetTable::kMaxEntries) {
    throw Stop(" VOLUMETRIC BUDGET TABLE IS FULL: MORE THAN 40 FLOW TERMS", kListing);
  }
  table.names[m] = label16;
  table.nextEntry = m + 1;
  return table.entries[m];
}

}  // namespace

void addBudgetEntry(BudgetTable& table, double rateIn, double rateOut, float delt,
                    const char* label16) {
  auto in = static_cast<float>(rateIn);
  auto out = static_cast<float>(rateOut);
  BudgetEntry& e = nextEntry(table, label16);
  e.cumulativeIn += in * delt;
  e.cumulativeOut += out * delt;
  e.rateIn = in;
  e.rateOut = out;
}

void addBudgetVolumes(BudgetTable& table, double volumeIn, double volumeOut, float delt,
                      const char* label16) {
  BudgetEntry& e = nextEntry(table, label16);
  e.cumulativeIn += static_cast<float>(volumeIn);
  e.cumulativeOut += static_cast<float>(volumeOut);
  // The division needs a nonzero delt: a volume of 6 over 3 gives a rate of 2.
  e.rateIn = static_cast<float>(volumeIn / delt);
  e.rateOut = static_cast<float>(volumeOut / delt);
}

}  // namespace aq
