#pragma once
// What the per-column stresses (recharge, evapotranspiration, reservoirs) share: their first
// record, the period flags, the reading of a per-column array (with its area multiplication),
// the check of a layer-index array, the cell a column's stress reaches and the budget save in
// layer-indicator form.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/sim.h"

namespace aq {

// Reads the option and the budget unit of the first record (fixed (2I10) or free form).
void readArealOptions(Sim& sim, std::string_view code, int inputUnit, int& option,
                      int& cbcUnit);

// Reads the first `count` period flags (fixed form, ten columns each, or free form).
void readArealFlags(Sim& sim, std::string_view code, int inputUnit, std::array<int, 4>& flags,
                    int count);

// Reads a per-column real array with the array reader; with perArea set every value is then
// multiplied by the area of its cell, DELR(J) x DELC(I).
void readColumnArray(Sim& sim, std::string_view code, std::span<float> values,
                     std::string_view title24, int inputUnit, bool perArea);

// Reads a per-column layer-index array and rejects any value outside 1..numLayers.
void readLayerIndex(Sim& sim, std::string_view code, std::span<std::int32_t> layers,
                    std::string_view title24, int inputUnit);

// Reads a per-column integer array with the array reader.
void readColumnIntegers(Sim& sim, std::string_view code, std::span<std::int32_t> values,
                        std::string_view title24, int inputUnit);

// Stops the run, naming the array, the row and the column of column c (0-based over rows and
// columns), unless `layer` is a layer of the grid.
void checkLayerNumber(const Sim& sim, std::string_view code, std::string_view title24,
                      std::size_t column, int layer);

inline constexpr std::size_t kNoColumnCell = static_cast<std::size_t>(-1);

// The cell of column c that a per-column stress reaches, or kNoColumnCell: option 1 the top
// cell, option 2 the cell of the layer in `layers`, each only when variable head; option 3 the
// highest variable-head cell, unless a constant-head cell lies above it. `layerFound`
// receives the layer of the cell an option-3 search takes.
std::size_t columnCell(const Sim& sim, int option, std::span<const std::int32_t> ibound,
                       std::span<const std::int32_t> layers, std::size_t c, int& layerFound);

// A reuse flag in a period before the array was ever read leaves nothing to reuse.
void rejectFirstReuse(const Sim& sim, std::string_view code, std::string_view arrayName);

// Saves BUFF in the compact layer-indicator form or the whole-grid form, as the mode asks.
void saveArealBudget(Sim& sim, int mode, std::string_view label, int cbcUnit,
                     std::span<const std::int32_t> layers, int option);

}  // namespace aq
