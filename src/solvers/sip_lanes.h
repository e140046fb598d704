#pragma once
// Small fixed groups of double-precision values worked on side by side, held as pairs so
// that every operation maps onto the two-wide vector instructions every x86-64 processor
// has. Each operation is the plain IEEE operation lane by lane: a result is rounded exactly
// as the same operation on one value would be.
#include <cstddef>

namespace aq::lanes {

using Pair = double __attribute__((vector_size(2 * sizeof(double))));
using PairF = float __attribute__((vector_size(2 * sizeof(float))));
using PairMask = long long __attribute__((vector_size(2 * sizeof(long long))));

template <int N>
struct Lanes {
  static_assert(N % 2 == 0);
  static constexpr int kPairs = N / 2;
  Pair p[kPairs];

  double operator[](int r) const { return p[r / 2][r % 2]; }
};

// The value of `f(r)` for every lane r, built pair by pair in registers.
template <int N, class F>
[[gnu::always_inline]] inline Lanes<N> make(F f) {
  Lanes<N> x;
  for (int i = 0; i < N / 2; ++i) x.p[i] = Pair{f(2 * i), f(2 * i + 1)};
  return x;
}

#define AQ_LANES_OP(op)                                                                 \
  template <int N>                                                                      \
  [[gnu::always_inline]] inline Lanes<N> operator op(const Lanes<N>& a, const Lanes<N>& b) { \
    Lanes<N> x;                                                                         \
    for (int i = 0; i < N / 2; ++i) x.p[i] = a.p[i] op b.p[i];                          \
    return x;                                                                           \
  }                                                                                     \
  template <int N>                                                                      \
  [[gnu::always_inline]] inline Lanes<N> operator op(double a, const Lanes<N>& b) {     \
    Lanes<N> x;                                                                         \
    for (int i = 0; i < N / 2; ++i) x.p[i] = a op b.p[i];                               \
    return x;                                                                           \
  }
AQ_LANES_OP(+)
AQ_LANES_OP(-)
AQ_LANES_OP(*)
AQ_LANES_OP(/)
#undef AQ_LANES_OP

template <int N>
[[gnu::always_inline]] inline Lanes<N> operator-(const Lanes<N>& a) {
  Lanes<N> x;
  for (int i = 0; i < N / 2; ++i) x.p[i] = -a.p[i];
  return x;
}

// Each lane rounded to single precision, as it is stored.
template <int N>
struct LanesF {
  PairF p[N / 2];
  float operator[](int r) const { return p[r / 2][r % 2]; }
};

template <int N>
[[gnu::always_inline]] inline LanesF<N> rounded(const Lanes<N>& a) {
  LanesF<N> x;
  for (int i = 0; i < N / 2; ++i) x.p[i] = __builtin_convertvector(a.p[i], PairF);
  return x;
}

template <int N>
[[gnu::always_inline]] inline Lanes<N> widened(const LanesF<N>& a) {
  Lanes<N> x;
  for (int i = 0; i < N / 2; ++i) x.p[i] = __builtin_convertvector(a.p[i], Pair);
  return x;
}

// Lane 0 from `first`, lane r from lane r - 1 of `a`.
template <int N>
[[gnu::always_inline]] inline Lanes<N> shiftIn(const Lanes<N>& a, double first) {
  Lanes<N> x;
  x.p[0] = Pair{first, a.p[0][0]};
  for (int i = 1; i < N / 2; ++i) x.p[i] = __builtin_shufflevector(a.p[i - 1], a.p[i], 1, 2);
  return x;
}

// The lanes of `a` where `keep` is set, +0 elsewhere.
template <int N>
[[gnu::always_inline]] inline Lanes<N> keepOr0(const Lanes<N>& a, const bool* keep) {
  Lanes<N> x;
  for (int i = 0; i < N / 2; ++i) {
    const PairMask m = {keep[2 * i] ? -1LL : 0LL, keep[2 * i + 1] ? -1LL : 0LL};
    x.p[i] = reinterpret_cast<Pair>(reinterpret_cast<PairMask>(a.p[i]) & m);
  }
  return x;
}

// Lane by lane `a` where `pick` is set, else `b`.
template <int N>
[[gnu::always_inline]] inline Lanes<N> choose(const bool* pick, const Lanes<N>& a,
                                              const Lanes<N>& b) {
  Lanes<N> x;
  for (int i = 0; i < N / 2; ++i) {
    const PairMask m = {pick[2 * i] ? -1LL : 0LL, pick[2 * i + 1] ? -1LL : 0LL};
    x.p[i] = reinterpret_cast<Pair>((reinterpret_cast<PairMask>(a.p[i]) & m) |
                                    (reinterpret_cast<PairMask>(b.p[i]) & ~m));
  }
  return x;
}

// Whether some lane where `where` is set holds exactly zero.
template <int N>
[[gnu::always_inline]] inline bool anyZero(const Lanes<N>& a, const bool* where) {
  PairMask any = {0, 0};
  for (int i = 0; i < N / 2; ++i) {
    const PairMask m = {where[2 * i] ? -1LL : 0LL, where[2 * i + 1] ? -1LL : 0LL};
    any |= (a.p[i] == 0.0) & m;
  }
  return (any[0] | any[1]) != 0;
}

}  // namespace aq::lanes
