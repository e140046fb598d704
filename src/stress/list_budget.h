#pragma once
// One budget stage of a list of cells, as the list packages and the specified flows keep it:
// the cell-by-cell mode of the step from the package's flag and ICBCFL, BUFF cleared and
// filled with the flows of the active entries, the flows split into rates in and out, one
// compact item per entry, the whole-grid record, and the package's budget-table entry; and
// the whole-grid record of BUFF, which the other stress packages' budgets write through it too.
#include <cstddef>
#include <span>
#include <string_view>

#include "core/sim.h"

namespace aq {

// The whole-grid record of `label` for this step: BUFF, on the file open on `unit`, with its
// listing line.
void saveBudgetGrid(Sim& sim, int unit, std::string_view label);

class ListBudget {
 public:
  // Chooses the mode (-1 print, 0 none, 1 whole grid, 2 compact list), writes the compact
  // list header for `count` entries when the mode asks and clears BUFF.
  ListBudget(Sim& sim, int cbcUnitFlag, const char* label16, int count);

  // -1: the flows are to be printed in the listing this step.
  int mode() const { return mode_; }

  // One entry, in list order: an active entry adds its flow to BUFF and to the rates (every
  // flow as outflow when `outflowOnly`); every entry has its compact item.
  void add(std::size_t cell, int layer, int row, int col, float q, bool active,
           bool outflowOnly = false);

  // The whole-grid record (when entries exist) and the budget-table entry.
  void finish();

 private:
  Sim& sim_;
  int mode_ = 0;
  int unit_ = 0;
  const char* label_;
  int count_;
  double rateIn_ = 0, rateOut_ = 0;
  std::span<float> buff_;
  UnitFile* listFile_ = nullptr;  // the budget file of the items, in mode 2
};

}  // namespace aq
