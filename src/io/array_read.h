#pragma once
// The array readers. Every layer, cross section and per-column or per-row vector of the input
// is introduced by one array control record that says where its values are (a constant, the
// same file, another unit, a file opened just for this array), in what form (a read format,
// free form, binary), by what to multiply them and whether to echo them in the listing. Each
// reader writes a short heading to the listing so the user can see where every value came from.
#include <cstdint>
#include <span>
#include <string_view>

#include "io/units.h"

namespace aq {

// What a reader needs from the simulation: the units (input, listing, and any unit the
// control record names), the unit the control record is read from, and the listing unit.
struct ArrayInput {
  UnitTable& units;
  int inputUnit;
  int listUnit;
};

// The unit on which an OPEN/CLOSE control record opens its file for the length of one array.
inline constexpr int kOpenCloseUnit = 99;

// A layer (layer > 0), an untitled array (layer 0) or a cross section (layer < 0; then
// rows = numLayers) of rows x cols single-precision values, stored column fastest in the first
// rows * cols elements of `values`. `title` is the 24-character name shown in the listing,
// such as "            INITIAL HEAD".
void readRealArray2D(const ArrayInput& in, std::span<float> values, std::string_view title,
                     int rows, int cols, int layer);

// The same for integers; the multiplier is an integer too.
void readIntArray2D(const ArrayInput& in, std::span<std::int32_t> values, std::string_view title,
                    int rows, int cols, int layer);

// A vector of `count` single-precision values (DELR, DELC and the like). It has no binary form.
void readRealArray1D(const ArrayInput& in, std::span<float> values, std::string_view title,
                     int count);

}  // namespace aq
