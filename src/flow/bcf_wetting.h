#pragma once
// One pass over a convertible layer at an outer iteration: cells whose saturated thickness has
// vanished convert to dry, dry cells next to a cell whose head has risen above their wetting
// threshold convert back to wet, every cell gets its transmissivity from its current head, and
// the layer's horizontal conductances follow.
#include "flow/bcf.h"

namespace aq {

// Layer k must be of type 1 or 3. Stops the run when a constant-head cell goes dry.
void convertibleLayerPass(Sim& sim, Bcf& pkg, int k);

}  // namespace aq
