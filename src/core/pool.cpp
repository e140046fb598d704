#include "core/pool.h"

#include <new>

namespace aq {

bool Pool::create() {
  size = next - 1;
  // The cells are not cleared: every package fills its arrays before reading them.
  // One spare cell keeps the block non-empty for a model that reserves nothing.
  cells.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(size) + 1]);
  return cells != nullptr;
}

void Pool::release() {
  cells.reset();
  size = 0;
}

}  // namespace aq
