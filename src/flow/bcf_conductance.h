#pragma once
// Horizontal conductances of one layer, formed from the cell values that the layer's slice of
// condFront holds (transmissivities, or hydraulic conductivities under unconfined averaging,
// whose saturated thicknesses are then in the layer's slice of BUFF).
#include "flow/bcf.h"

namespace aq {

// Fills condRight and condFront of layer k with averaging rule `rule` (kHarmonic,
// kArithmetic, kLogarithmic or kUnconfined). The last row of condFront keeps the cell values;
// the last column of condRight is set to zero.
void layerConductances(const Sim& sim, const Bcf& pkg, int k, int rule);

// The same for a layer of fixed transmissivity (type 0 or 2): every code other than harmonic
// and arithmetic averages logarithmically.
void fixedLayerConductances(const Sim& sim, const Bcf& pkg, int k);

// Logarithmic mean of two nonzero values; their arithmetic mean when they are nearly equal.
float logarithmicMean(float t1, float t2);

}  // namespace aq
