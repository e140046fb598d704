#pragma once
// The printed volumetric budget (cumulative volumes and the rates of the step, totals,
// in - out and the percent discrepancy) and the time summary that closes a printed step.
#include <string>

#include "core/budget.h"
#include "io/units.h"

namespace aq {

// An entry or a total as 17 characters: fixed point for 0 and for 0.1 <= v < 9.99999E11,
// exponent form otherwise.
std::string budgetAmountText(float v);
// A difference (in - out) as 17 characters: the same choice on |d| with 9.99999E10 as the
// upper bound, leaving room for the sign.
std::string budgetDifferenceText(float d);
// 100 (in - out) / ((in + out) / 2), or 0 when both totals are 0.
float percentDiscrepancy(float totalIn, float totalOut);

// Prints the table of the entries added at this step; nothing when no entry was added.
void printBudgetTable(UnitFile& list, const BudgetTable& table, int stepIndex, int periodIndex);

// Writes the step length and the elapsed times, converted from the model's time unit
// (0 undefined, 1 seconds, 2 minutes, 3 hours, 4 days, 5 years) to all five units.
void printTimeSummary(UnitFile& list, int stepIndex, int periodIndex, float delt,
                      float periodTime, float totalTime, int timeUnit);

}  // namespace aq
