#include "core/budget.h"
#include "io/stop.h"

namespace aq {

void addBudgetEntry(BudgetTable& table, double rateIn, double rateOut, float delt,
                    const char* label16) {
  int m = table.nextEntry;
  if (m > BudgetTable::kMaxEntries) {
    throw Stop(" VOLUMETRIC BUDGET TABLE IS FULL: MORE THAN 40 FLOW TERMS", kListing);
  }
  auto in = static_cast<float>(rateIn);
  auto out = static_cast<float>(rateOut);
  BudgetEntry& e = table.entries[m];
  e.cumulativeIn += in * delt;
  e.cumulativeOut += out * delt;
  e.rateIn = in;
  e.rateOut = out;
  table.names[m] = label16;
  table.nextEntry = m + 1;
}

}  // namespace aq
