#include "core/pool_use.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "io/layout.h"

namespace aq {

void writePoolUse(Sim& sim, std::int64_t firstCell, const PoolUseLayouts& layouts) {
  UnitFile& list = sim.list();
  const std::int64_t used = sim.pool.next - 1;
  // A count past the largest integer of a listing field is shown as that integer, never as
  // the remainder of a wrapped conversion.
  auto shown = [](std::int64_t n) {
    return static_cast<int>(std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
  };
  writeLayout(list, layouts.used, shown(sim.pool.next - firstCell));
  writeLayout(list, layouts.total, shown(used), static_cast<int>(Pool::kLimit));
  if (used > Pool::kLimit) writeLayout(list, layouts.excess);
}

}  // namespace aq
