#pragma once
// The terms that both aquifer flow packages add to the cell equations at every outer
// iteration, after hcof and RHS have been cleared: the storage of every variable-head cell,
// and the flow into cells whose head has fallen below the top of their layer.
#include <bit>
#include <cstdint>

#include "core/sim.h"
#include "flow/flow_layers.h"

namespace aq {

// v where keep holds, else +0: a select by bit mask, which lets a loop of such terms run in
// vectors where a branch (or a select that the compiler turns into one) would not.
inline float keptIf(bool keep, float v) {
  const std::uint32_t mask = keep ? 0xFFFFFFFFu : 0u;
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) & mask);
}

// Storage of every cell with IBOUND > 0 over the step DELT, from the storage capacities
// (volume per unit head change) of every layer (`primaryCapacity`) and, in layers with a top,
// those that apply at or below the top (`secondaryCapacity`, by topSlot).
void storageTerms(Sim& sim, const LayerTable& layers, const PoolArray<float>& primaryCapacity,
                  const PoolArray<float>& secondaryCapacity);

// How the flow from above into a cell whose head h lies below its top z is held at C (h_above
// - z): explicitly, as C (z - h) on RHS with h from the last iteration, or implicitly, as
// C z on RHS and C on hcof, which cancels the solver's own C (h_above - h) term in h.
enum class BelowTop { kExplicit, kImplicit };

// The flow between a cell and the cell below it is taken against the top of the lower cell
// whenever that cell's head lies below its top: the lower cell then draws water from above
// independently of its own head, and the cell above loses it. The half of the cell above
// always goes to RHS explicitly.
void verticalFlowCorrection(Sim& sim, const LayerTable& layers, BelowTop form);

}  // namespace aq
