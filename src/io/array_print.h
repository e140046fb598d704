#pragma once
// Printing one layer or one cross section of an array to the listing as a table: a page title,
// a header of column numbers, then one block per row, the row number first. The print code
// picks the number format and how many values go on a line.
//
// Real arrays have two shapes: the wrap form prints each row whole, continuing on further
// lines; the strip form cuts the columns into vertical strips, each strip a page of its own.
// Real print codes run from 1 to 18 (any other code prints as 12); integer codes from 1 to 9
// (any other prints as 6).
#include <cstdint>
#include <span>
#include <string_view>

#include "io/units.h"

namespace aq {

// The column-number header: an empty line, then (when the widest line fits in 130 characters)
// lines of column numbers from firstCol to lastCol, perLine columns a line, each number
// right-aligned in a field of `width` after `lead` leading positions, then a line of dots.
void printColumnHeader(UnitFile& out, int firstCol, int lastCol, int lead, int perLine, int width);

// Title arguments: layer > 0 prints the layer title with label, layer, stepIndex and
// periodIndex; layer < 0 prints the cross-section title; layer 0 prints no title at all.
// `values` holds numRows rows of numCols values, column fastest (a cross section: numRows is
// the number of layers).
void printRealArrayWrap(UnitFile& out, std::span<const float> values, std::string_view label,
                        int stepIndex, int periodIndex, int numCols, int numRows, int layer,
                        int printCode);
void printRealArrayStrip(UnitFile& out, std::span<const float> values, std::string_view label,
                         int stepIndex, int periodIndex, int numCols, int numRows, int layer,
                         int printCode);

// The user's choice of shape: a negative code prints in the strip form with its absolute
// value, any other code in the wrap form with the code itself.
void printRealArray(UnitFile& out, std::span<const float> values, std::string_view label,
                    int stepIndex, int periodIndex, int numCols, int numRows, int layer,
                    int printCode);

// An integer array in the wrap form (no title): the column header for columns 1 to numCols,
// then each row with the row number on its first line.
void printIntArray(UnitFile& out, std::span<const std::int32_t> values, int numCols, int numRows,
                   int printCode);

}  // namespace aq
