#pragma once
// Saving one layer of a real array (heads, drawdowns, subsidence and the like) to the file on
// a unit, in binary records or as text lines laid out by a format the user supplied.
#include <span>
#include <string_view>

#include "io/units.h"

namespace aq {

// The length of a saved layer's first record, the header.
inline constexpr std::size_t kSaveHeaderBytes = 44;

// Writes two binary records: stepIndex, periodIndex, periodTime, totalTime, the 16-character
// label, numCols, numRows and layer (44 bytes); then the numCols x numRows values, row by
// row, column fastest. A cross-section model passes its section's dimensions and layer -1.
void saveLayerBinary(std::span<const float> values, std::string_view label, int stepIndex,
                     int periodIndex, float periodTime, float totalTime, int numCols,
                     int numRows, int layer, UnitFile& file);

// Writes the layer as text: when labelFlag is nonzero, first a line with the same header
// items and the format text; then each row, starting on a new line, written with the format
// (for example "(10G12.4)", which may itself break a row over several lines). A format that
// is not a valid layout stops the run before anything is written.
void saveLayerFormatted(std::span<const float> values, std::string_view label, int stepIndex,
                        int periodIndex, float periodTime, float totalTime, int numCols,
                        int numRows, int layer, UnitFile& file, std::string_view format,
                        int labelFlag);

}  // namespace aq
