#pragma once
// The two pool-accounting lines that close every allocate stage of the stress packages, and
// the warning when the model no longer fits.
#include <cstdint>
#include <string_view>

#include "core/sim.h"
#include "io/layout.h"

namespace aq {

inline void writePoolUse(Sim& sim, std::string_view usedLayout, std::int64_t firstCell,
                         std::string_view excessLayout) {
  UnitFile& list = sim.list();
  writeLayout(list, usedLayout, static_cast<int>(sim.pool.next - firstCell));
  writeLayout(list, "(1X,I10,' ELEMENTS OF X ARRAY USED OUT OF ',I10)",
              static_cast<int>(sim.pool.next - 1), static_cast<int>(Pool::kLimit));
  if (sim.pool.next - 1 > Pool::kLimit) writeLayout(list, excessLayout);
}

}  // namespace aq
