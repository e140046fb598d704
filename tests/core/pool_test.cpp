#include "core/pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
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

// The block holds exactly the reserved cells, every one of them usable, whatever its size; a
// block as large as a million-cell model's starts on a large-page boundary, so that the system
// can give it large pages. Each block is freed as it was created (the sanitizer build checks).
TEST(Pool, CreatesTheWholeBlockAndStartsALargeOneOnALargePage) {
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  struct Case {
    const char* name;
    std::int64_t cells;
    bool onLargePage;
  } cases[] = {
      {"nothing reserved", 0, false},
      {"a small model", 1000, false},
      {"just below 4 MiB", (std::int64_t{1} << 20) - 2, false},
      {"just at 4 MiB", (std::int64_t{1} << 20) - 1, true},
      {"the limit", Pool::kLimit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pool pool;
    const PoolArray<std::int32_t> all = pool.reserve<std::int32_t>(c.cells);
    ASSERT_TRUE(pool.create());
    EXPECT_EQ(pool.size, c.cells);
    const std::span<std::int32_t> cells = pool.view(all);
    ASSERT_EQ(static_cast<std::int64_t>(cells.size()), c.cells);
    if (c.cells == 0) continue;
    cells.front() = 7;
    cells.back() = 11;
    EXPECT_EQ(cells.front() + cells.back(), 18);
    if (c.onLargePage) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(cells.data()) % kLargePage, 0u);
    }
    pool.release();
    EXPECT_EQ(pool.size, 0);
  }
}

}  // namespace
}  // namespace aq
