#pragma once
// The matrix work of the direct solver: the alternating-diagonal numbering of the active
// cells, the assembly of the residual and of the two parts of the matrix, the elimination of
// the upper part into the banded lower system and of that system, and the substitutions.
// Equations are numbered from 1; the matrix values are single precision.
#include <cstddef>
#include <cstdint>

#include "solvers/solver.h"

namespace aq {

// The ordering code (1..6) of a grid: its smallest dimension becomes the outer index, the
// middle one the inner index.
int de4OrderingCode(int numCols, int numRows, int numLayers);

// The band width plus one that an ordering needs at most: outer size times inner size + 1.
int de4DefaultBandWidth(int code, int numCols, int numRows, int numLayers);

// The arrays and counts of one factorization.
struct De4System {
  int code = 1;               // ordering code
  int upperWidth = 7;         // entries per upper equation
  std::size_t bandStride = 1; // entries per lower equation in the band (MXBW)
  std::int32_t* eqNumber = nullptr;  // per cell, 0 when not numbered
  float* upperCoef = nullptr;        // per upper equation: diagonal, then couplings
  std::int32_t* upperLinks = nullptr;  // per upper equation: 1 + neighbours, their numbers
  float* lowerBand = nullptr;        // per lower equation: diagonal, couplings ahead
  float* rhs = nullptr;              // residual, then the solution
  int upperCount = 0, lowerCount = 0, bandWidth = 0;
};

// Numbers the active cells: first those whose column + row + layer is odd (the upper part),
// diagonal by diagonal, then those whose sum is even (the lower part). Sets the two counts.
void de4Number(const CellEquations& eq, De4System& sys);

// Rebuilds the residual of every numbered cell from the current heads; with `eliminate`,
// also the diagonals of both parts and the neighbour lists of the upper part.
void de4Assemble(const CellEquations& eq, De4System& sys, bool eliminate);

// The band width plus one of the reduced lower system (1 when no upper equation has a
// neighbour).
int de4LowerBandWidth(const De4System& sys);

// Clears the couplings of every lower equation, eliminates the upper part into the lower
// band and factors the band. Returns 0, or the first equation whose diagonal is zero.
int de4Eliminate(De4System& sys);

// Banded Gaussian elimination without pivoting of `count` equations, `stride` entries apart,
// each holding its diagonal and its couplings to the next bandWidth - 1 equations: the
// couplings become the factors. Returns 0, or the first equation (from 1) whose diagonal is
// zero.
int de4FactorBand(float* band, std::size_t stride, int count, int bandWidth);

// Solves with the stored factors: rhs becomes the solution.
void de4Substitute(const De4System& sys);

// The cell (grid index) of an equation; kNoCell when no cell has the number.
std::size_t de4CellOf(const CellEquations& eq, const De4System& sys, int equation);

}  // namespace aq
