#include "core/pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace aq {
namespace {

// Reservations advance the running counter by their cells (a double takes two); counts read
// from input may be so large that their sum passes any integer type, and then the counter
// stops at the ceiling, past the limit, instead of wrapping round to a size that seems to fit.
TEST(Pool, ReservationsAdvanceTheCounterAndNeverWrap) {
  constexpr std::int64_t kHuge = std::int64_t{4} << 60;  // about 4.6E18 cells
  struct Case {
    const char* name;
    std::vector<std::int64_t> floats, doubles;
    std::int64_t next;
  } cases[] = {
      {"exact", {10, 0, 5}, {3}, 1 + 10 + 0 + 5 + 6},
      {"negative count reserves nothing", {-4, 2}, {}, 3},
      {"one huge count", {kHuge}, {}, Pool::kCeiling},
      {"huge counts whose sum passes 64 bits", {kHuge, 3 * kHuge / 2, kHuge, 7}, {kHuge}, Pool::kCeiling},
      {"huge doubles", {}, {kHuge, kHuge}, Pool::kCeiling},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pool pool;
    for (std::int64_t n : c.floats) pool.reserve<float>(n);
    for (std::int64_t n : c.doubles) pool.reserve<double>(n);
    EXPECT_EQ(pool.next, c.next);
    if (c.next == Pool::kCeiling) {
      EXPECT_GT(pool.next - 1, Pool::kLimit);
      // Further reservations leave it there.
      const PoolArray<float> later = pool.reserve<float>(19);
      EXPECT_EQ(pool.next, Pool::kCeiling);
      EXPECT_FALSE(later.reserved());
    }
  }
}

}  // namespace
}  // namespace aq
