#include "core/pool_use.h"

#include "io/layout.h"

namespace aq {

void writePoolUse(Sim& sim, std::int64_t firstCell, const PoolUseLayouts& layouts) {
  UnitFile& list = sim.list();
  const std::int64_t used = sim.pool.next - 1;
  writeLayout(list, layouts.used, static_cast<int>(sim.pool.next - firstCell));
  writeLayout(list, layouts.total, static_cast<int>(used), static_cast<int>(Pool::kLimit));
  if (used > Pool::kLimit) writeLayout(list, layouts.excess);
}

}  // namespace aq
