#pragma once
// Pairs of double-precision values worked on side by side (two neighbouring cells of a row,
// or the same column of two rows), as two-wide vectors every 64-bit processor with vector
// instructions has. Each operation is the plain IEEE operation lane by lane: a result is
// rounded exactly as the same operation on one value would be.

namespace aq::lanes {

using Pair = double __attribute__((vector_size(2 * sizeof(double))));
using PairF = float __attribute__((vector_size(2 * sizeof(float))));
using PairMask = long long __attribute__((vector_size(2 * sizeof(long long))));

}  // namespace aq::lanes
