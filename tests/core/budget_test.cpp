/*
 * Checks that the budget table refuses an entry beyond its capacity with a stop bound for the
 * listing.
 */
#include "core/budget.h"

#include <gtest/gtest.h>

#include "common/stops.h"
#include "io/stop.h"

namespace aq {
namespace {

TEST(BudgetEntry, FullTableStopsWithAMessageInTheListing) {
  BudgetTable table;
  // Repeating one label must still use up a slot per call, or the table would not fill.
  for (int m = 1; m <= BudgetTable::kMaxEntries; ++m) {
    addBudgetEntry(table, 1.0, 0.0, 1.0f, "           WELLS");
  }
  auto stop = testing::stopOf([&] { addBudgetEntry(table, 1.0, 0.0, 1.0f, "          DRAINS"); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->unit, kListing);
  EXPECT_EQ(stop->message, " VOLUMETRIC BUDGET TABLE IS FULL: MORE THAN 40 FLOW TERMS");
}

}  // namespace
}  // namespace aq
