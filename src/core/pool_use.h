#pragma once
// The pool-accounting lines that close every allocate stage that reserves cells: the cells
// this package took, the cells used so far out of the limit and, when the pool is overdrawn,
// a warning. None of them stops the run; the driver does, once every package has reserved.
#include <cstdint>
#include <string_view>

#include "core/sim.h"

namespace aq {

// The layouts of the three lines, as the package's own description quotes them; `used`
// names the package (its code or what it holds).
struct PoolUseLayouts {
  std::string_view used;  // one integer: the cells taken since the first cell
  std::string_view total = "(1X,I10,' ELEMENTS OF X ARRAY USED OUT OF ',I10)";
  std::string_view excess = "(1X,'   ***X ARRAY MUST BE DIMENSIONED LARGER***')";
};

// Writes the lines for the cells reserved from `firstCell` (the pool's next cell before the
// package reserved) up to the pool's next cell now.
void writePoolUse(Sim& sim, std::int64_t firstCell, const PoolUseLayouts& layouts);

}  // namespace aq
