// The block-centred flow terms of every outer iteration: conductances of convertible layers,
// storage, and the correction of the flow into cells whose head has fallen below their top.

#include "flow/bcf.h"
#include "flow/bcf_wetting.h"
#include "flow/flow_terms.h"

namespace aq {

void bcfFormulate(Sim& sim, Bcf& pkg) {
  for (int k = 1; k <= sim.numLayers; ++k) {
    if (pkg.convertible(k)) convertibleLayerPass(sim, pkg, k);
  }
  if (pkg.transient()) storageTerms(sim, pkg.layers, pkg.primaryStorage, pkg.secondaryStorage);
  verticalFlowCorrection(sim, pkg.layers, BelowTop::kExplicit);
}

}  // namespace aq
