#pragma once
// The X pool: one block of 32-bit cells, indexed from 1, from which every package carves its
// arrays. Reservation only advances a counter; the block itself is created once, with exactly
// the reserved size, after every package has reserved what it needs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace aq {

// An array in the pool: the offset of its first cell and its number of elements.
template <class T>
struct PoolArray {
  std::int64_t offset = 0;  // 0: not reserved
  std::size_t count = 0;
  bool reserved() const { return offset > 0; }
};

// Frees a block created with the alignment it was created with.
struct PoolBlockDelete {
  std::size_t alignment = alignof(std::int32_t);
  void operator()(std::int32_t* block) const;
};

struct Pool {
  static constexpr std::int64_t kLimit = 15'000'000;
  std::int64_t next = 1;  // poolNext: index of the next free cell
  std::int64_t size = 0;  // cells in the created block
  std::unique_ptr<std::int32_t[], PoolBlockDelete> cells;

  // poolNext never passes this: a reservation that would (counts read from input can be
  // products of two large numbers) leaves it here, far past the limit, so the run stops after
  // allocation instead of the counter wrapping round to a size that seems to fit.
  static constexpr std::int64_t kCeiling = std::int64_t{1} << 60;

  // Records the next free cell as the array's offset and advances past its cells.
  template <class T>
  PoolArray<T> reserve(std::int64_t count) {
    static_assert(sizeof(T) % 4 == 0);
    constexpr std::int64_t perElement = sizeof(T) / 4;
    if (count < 0) count = 0;
    if (count > (kCeiling - next) / perElement) {
      next = kCeiling;
      return {};
    }
    PoolArray<T> a{next, static_cast<std::size_t>(count)};
    next += count * perElement;
    return a;
  }

  // Creates the block with exactly next - 1 cells; false when the system cannot provide it.
  bool create();
  void release();

  template <class T>
  std::span<T> view(const PoolArray<T>& a) const {
    if (!a.reserved() || a.count == 0) return {};
    return std::span<T>(reinterpret_cast<T*>(cells.get() + (a.offset - 1)), a.count);
  }
};

}  // namespace aq
