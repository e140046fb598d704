/*
 * Gathers one package's flows for a budget step. The constructor settles the output mode and
 * clears BUFF, add() takes the entries one by one, and finish() hands over the totals, so BUFF
 * must not be used for anything else in between.
 */
#include "stress/list_budget.h"

#include <algorithm>

#include "core/budget.h"
#include "io/budget_file.h"

namespace aq {

void saveBudgetGrid(Sim& sim, int unit, std::string_view label) {
  writeBudgetGrid(sim.stepIndex, sim.periodIndex, label, budgetFile(sim.units, unit, label),
                  sim.view(sim.arrays.BUFF), sim.numCols, sim.numRows, sim.numLayers, &sim.list());
}

ListBudget::ListBudget(Sim& sim, int cbcUnitFlag, const char* label16, int count)
    : sim_(sim), unit_(cbcUnitFlag), label_(label16), count_(count) {
  // A negative flag with ICBCFL 0, or a flag of 0, leaves mode_ at 0.
  if (cbcUnitFlag < 0 && sim.ICBCFL != 0) mode_ = -1;
  if (cbcUnitFlag > 0) mode_ = sim.ICBCFL;
  if (mode_ == 2) {
    listFile_ = &budgetFile(sim.units, unit_, label16);
    writeBudgetListHeader(sim.stepIndex, sim.periodIndex, label16, *listFile_,
                          sim.numCols, sim.numRows, sim.numLayers, count, &sim.list(), sim.DELT,
                          sim.periodTime, sim.totalTime);
  }
  buff_ = sim.view(sim.arrays.BUFF);
  std::fill(buff_.begin(), buff_.end(), 0.0f);
}

void ListBudget::add(std::size_t cell, int layer, int row, int col, float q, bool active,
                     bool outflowOnly) {
  if (active) {
    buff_[cell] += q;
    // Outflow is kept as a positive rate: q = -3 raises rateOut_ by 3.
    if (outflowOnly) {
      rateOut_ -= q;
    } else if (q > 0) {
      rateIn_ += q;
    } else if (q < 0) {
      rateOut_ -= q;
    }
  }
  // Inactive entries are written too, so the items match the count given in the header.
  if (mode_ == 2) {
    writeBudgetListItem(*listFile_, sim_.numCols, sim_.numRows, col, row, layer, q);
  }
}

void ListBudget::finish() {
  if (mode_ == 1 && count_ > 0) saveBudgetGrid(sim_, unit_, label_);
  addBudgetEntry(sim_.budget, rateIn_, rateOut_, sim_.DELT, label_);
}

}  // namespace aq
