#pragma once
// Writers of the cell-by-cell budget file: each save is a labelled group of binary records
// that a package writes at the time steps output control selects. The header record of
// every save holds stepIndex, periodIndex, the 16-character label, numCols, numRows and a
// layer count: +numLayers for the whole-grid form, -numLayers for the compact forms, whose
// second record opens with a form code (1 whole grid, 2 list, 3 layer indicator, 4 layer 1).
// Several packages may share one unit; their saves follow each other on it.
#include <cstdint>
#include <span>
#include <string_view>

#include "io/units.h"

namespace aq {

// The file a save of `label` goes to: the one open on `unit`. A unit the name file does not
// name stops the run with the budget and the unit.
UnitFile& budgetFile(UnitTable& units, int unit, std::string_view label);

// Whole-grid form (UBUDSV): the header record, then numCols x numRows x numLayers values.
// Its listing line is written whenever a listing is given.
void writeBudgetGrid(int stepIndex, int periodIndex, std::string_view label, UnitFile& file,
                     std::span<const float> values, int numCols, int numRows, int numLayers,
                     UnitFile* listing);

// The compact forms below write their listing line only when a listing is given: pass null
// when the listing unit the caller holds is not positive.

// Whole grid with time data (UBDSV1, form code 1): the header record, the time record (form
// code, DELT, periodTime, totalTime), then the numCols x numRows x numLayers values.
void writeBudgetGridTimed(int stepIndex, int periodIndex, std::string_view label,
                          UnitFile& file, std::span<const float> values, int numCols,
                          int numRows, int numLayers, UnitFile* listing, float delt,
                          float periodTime, float totalTime);

// List form (UBDSV2, form code 2): the header record, the time record and the item count.
// The caller then writes exactly itemCount items with writeBudgetListItem.
void writeBudgetListHeader(int stepIndex, int periodIndex, std::string_view label,
                           UnitFile& file, int numCols, int numRows, int numLayers,
                           int itemCount, UnitFile* listing, float delt, float periodTime,
                           float totalTime);

// One list item: a record of the cell number (layer - 1) * numCols * numRows + (row - 1) *
// numCols + column and the value.
void writeBudgetListItem(UnitFile& file, int numCols, int numRows, int column, int row,
                         int layer, float value);

// Layer-indicator form (UBDSV3). oneLayerOption 1: form code 4 and the numCols x numRows
// values of layer 1. Otherwise form code 3, the numCols x numRows layer indicators, and for
// each cell (column, row) the value of the layer its indicator names. An indicator outside
// 1..numLayers stops the run before anything is written.
void writeBudgetLayerIndicator(int stepIndex, int periodIndex, std::string_view label,
                               UnitFile& file, std::span<const float> values,
                               std::span<const std::int32_t> layerIndicator, int oneLayerOption,
                               int numCols, int numRows, int numLayers, UnitFile* listing,
                               float delt, float periodTime, float totalTime);

}  // namespace aq
