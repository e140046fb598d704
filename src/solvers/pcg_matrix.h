#pragma once
// The matrix work of the conjugate-gradient solver: the set-up of the cell equations at the
// start of a call (inactive and isolated cells, residual form, diagonal scaling), the two
// preconditioners, the matrix product and the damped update. All vectors are single
// precision; dot products are accumulated in double precision in grid order.
#include <cstddef>
#include <cstdint>

#include "solvers/pcg.h"
#include "solvers/solver.h"

namespace aq {

struct PcgVectors {
  float* work;       // forward-substitution result, then the matrix times the direction
  float* precond;    // preconditioned residual
  float* direction;  // search direction
  float* chol;       // reciprocal of the incomplete Cholesky factor's diagonal, 0 where a cell
                     // has no factor (null for the polynomial)
  float* row;        // the row terms of the sweeps, pcgRowTermCount values (null for the
                     // polynomial)
};

// The length of the row-term buffer of the triangular sweeps for a grid of `numCols` columns.
std::size_t pcgRowTermCount(int numCols);

// Zeroes every conductance that touches an inactive cell and the conductances across the
// last column and the last row; makes inactive every cell left without a conductance; replaces
// RHS by the residual of the current heads (0 at constant heads). With `scaled`, hcof then
// holds the whole diagonal, which must be negative: otherwise the run stops naming the cell.
void pcgPrepareSystem(const CellEquations& eq, bool scaled);

// Diagonal scaling to a unit diagonal, by eq's diagonal: eq's conductances become the model's,
// each positive one scaled (the model's are left as they are), and eq's heads and residuals are
// scaled in place; and the heads back. Constant heads are left as they are.
void pcgScale(const CellEquations& model, const CellEquations& eq);
void pcgUnscaleHeads(const CellEquations& eq);

// The largest absolute row sum of the scaled matrix over active cells.
float pcgPolyBound(const CellEquations& eq);

// precond := c3 r + A (c2 r + A (c1 r + A r)) over the active cells of the scaled system.
void pcgPolyPrecondition(const CellEquations& eq, const PcgVectors& v, const float coef[3]);

// Incomplete Cholesky: forward substitution into `work` (first building the factor diagonal
// when `factor` is true, with the diagonal shift raised until the factor keeps one sign, and
// storing its reciprocal) and backward substitution into `precond`. Both sweep row by row and
// multiply by the stored reciprocal where the method divides by the diagonal.
void pcgCholeskyForward(const CellEquations& eq, const PcgVectors& v, Pcg& pkg, bool factor);
void pcgCholeskyBackward(const CellEquations& eq, const PcgVectors& v);

// Sum over active cells of a(n) * b(n).
double pcgActiveDot(const CellEquations& eq, const float* a, const float* b);

// direction := precond (first inner iteration) or precond + beta * direction; then
// work := A * direction over active cells (0 elsewhere); returns direction . work.
double pcgDirectionProduct(const CellEquations& eq, const PcgVectors& v, bool first, double beta,
                           bool scaled);

struct PcgUpdate {
  LargestChange head;      // undamped change
  LargestChange residual;  // new residual
  double poison = 0;       // stays 0 while heads and residuals are finite
};
// heads += damp * alpha * direction, residual -= damp * alpha * work, over active cells.
PcgUpdate pcgUpdate(const CellEquations& eq, const PcgVectors& v, double alpha, double damp);

}  // namespace aq
