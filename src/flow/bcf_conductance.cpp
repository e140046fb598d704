#include "flow/bcf_conductance.h"

#include <cmath>

namespace aq {

float logarithmicMean(float t1, float t2) {
  const float ratio = (1.0f / t1) * t2;
  if (ratio > 1.005f || ratio < 0.995f) {
    return static_cast<float>(static_cast<double>(t2 - t1) / std::log(static_cast<double>(ratio)));
  }
  return (t1 + t2) * 0.5f;
}

namespace {

// The inputs of one layer's conductances.
struct LayerFaces {
  float* t;           // cell values in, front-face conductances out (condFront slice)
  float* right;       // condRight slice
  const float* b;     // saturated thicknesses (BUFF slice), unconfined rule only
  const float* delr;
  const float* delc;
  float a;            // anisotropy of the layer
  int nc, nr;
};

// Conductance between two cells of values t1 and t2 (t1 nonzero) whose centres lie across a
// face of width `width`, at distances given by the cell lengths len1 and len2 along the flow.
// b1 and b2 are the saturated thicknesses under the unconfined rule.
template <int Rule>
inline float faceConductance(float t1, float t2, float width, float len1, float len2, float b1,
                             float b2) {
  if constexpr (Rule == kHarmonic) {
    return 2.0f * t1 * t2 * width / (t1 * len2 + t2 * len1);
  } else {
    if (t2 == 0) return 0.0f;
    if constexpr (Rule == kArithmetic) {
      return (t1 + t2) * width / (len1 + len2);
    } else if constexpr (Rule == kLogarithmic) {
      return 2.0f * logarithmicMean(t1, t2) * width / (len1 + len2);
    } else {
      return logarithmicMean(t1, t2) * (b1 + b2) * width / (len1 + len2);
    }
  }
}

template <int Rule>
void conductancesOf(const LayerFaces& f) {
  for (int i = 0; i < f.nr; ++i) {
    float* t = f.t + static_cast<std::size_t>(i) * f.nc;
    const float* below = (i + 1 < f.nr) ? t + f.nc : nullptr;  // still cell values
    float* right = f.right + static_cast<std::size_t>(i) * f.nc;
    const float* b = (Rule == kUnconfined) ? f.b + static_cast<std::size_t>(i) * f.nc : nullptr;
    for (int j = 0; j < f.nc; ++j) {
      const float t1 = t[j];
      if (t1 == 0) {
        right[j] = 0;  // the front face keeps the zero it holds
        continue;
      }
      float b1 = 0, bRight = 0, bFront = 0;
      if constexpr (Rule == kUnconfined) {
        b1 = b[j];
        if (j + 1 < f.nc) bRight = b[j + 1];
        if (below) bFront = b[j + f.nc];
      }
      right[j] = (j + 1 < f.nc)
                     ? faceConductance<Rule>(t1, t[j + 1], f.delc[i], f.delr[j], f.delr[j + 1],
                                             b1, bRight)
                     : 0.0f;
      if (below) {
        t[j] = f.a * faceConductance<Rule>(t1, below[j], f.delr[j], f.delc[i], f.delc[i + 1], b1,
                                           bFront);
      }
    }
  }
}

}  // namespace

void layerConductances(const Sim& sim, const Bcf& pkg, int k, int rule) {
  LayerFaces f{layerSlice(sim, sim.arrays.condFront, k).data(),
               layerSlice(sim, sim.arrays.condRight, k).data(),
               nullptr,
               sim.view(sim.arrays.DELR).data(),
               sim.view(sim.arrays.DELC).data(),
               sim.view(pkg.anisotropy)[k - 1],
               sim.numCols,
               sim.numRows};
  switch (rule) {
    case kHarmonic:
      conductancesOf<kHarmonic>(f);
      break;
    case kArithmetic:
      conductancesOf<kArithmetic>(f);
      break;
    case kUnconfined:
      f.b = layerSlice(sim, sim.arrays.BUFF, k).data();
      conductancesOf<kUnconfined>(f);
      break;
    default:
      conductancesOf<kLogarithmic>(f);
      break;
  }
}

void fixedLayerConductances(const Sim& sim, const Bcf& pkg, int k) {
  const int avg = pkg.LAYAVG[k];
  layerConductances(sim, pkg, k, (avg == kHarmonic || avg == kArithmetic) ? avg : kLogarithmic);
}

}  // namespace aq
