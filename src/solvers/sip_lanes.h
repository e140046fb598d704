#pragma once
// Double-precision values worked on side by side (neighbouring cells of a row, or the same
// column of several rows), as vectors of two, four or eight lanes; two-wide ones every 64-bit
// processor with vector instructions has. Each operation is the plain IEEE operation lane by
// lane: a result is rounded exactly as the same operation on one value would be.

namespace aq::lanes {

using Pair = double __attribute__((vector_size(2 * sizeof(double))));
using PairF = float __attribute__((vector_size(2 * sizeof(float))));
using PairMask = long long __attribute__((vector_size(2 * sizeof(long long))));
using PairMaskF = int __attribute__((vector_size(2 * sizeof(int))));

using Quad = double __attribute__((vector_size(4 * sizeof(double))));
using QuadF = float __attribute__((vector_size(4 * sizeof(float))));
using Oct = double __attribute__((vector_size(8 * sizeof(double))));
using QuadMask = long long __attribute__((vector_size(4 * sizeof(long long))));
using QuadMaskF = int __attribute__((vector_size(4 * sizeof(int))));

// A vector widened lane by lane (To a vector of doubles or of 64-bit masks, From its
// counterpart of four-byte lanes). The compiler makes one widening instruction of this, where
// its whole-vector conversion widens the two halves apart and joins them through memory: a
// store and a reload on a chain that waits for every cycle.
// Always inlined, so that such a vector never crosses a call (see the note in sip.cpp).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class To, class From>
[[gnu::always_inline]] inline To widenLanes(From x) {
  constexpr int kLanes = sizeof(To) / sizeof(To{}[0]);
  static_assert(sizeof(From) / sizeof(From{}[0]) == kLanes);
  To r;
  for (int q = 0; q < kLanes; ++q) r[q] = x[q];
  return r;
}
#pragma GCC diagnostic pop

}  // namespace aq::lanes

// A kernel compiled twice, for the baseline instruction set and for processors with four-wide
// double-precision vectors, the better one chosen when the program loads. The arithmetic is
// the same IEEE operations either way (multiply-adds are never fused), so the numbers are too.
// AQ_WIDEST_KERNEL adds a third, for processors with eight-wide ones, where a kernel bound by
// its arithmetic rather than by its chains gains from them.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define AQ_WIDE_KERNEL [[gnu::target_clones("avx2", "default")]]
#define AQ_WIDEST_KERNEL [[gnu::target_clones("avx512f", "avx2", "default")]]
#else
#define AQ_WIDE_KERNEL
#define AQ_WIDEST_KERNEL
#endif
