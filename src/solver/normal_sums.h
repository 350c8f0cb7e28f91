// The running weighted least-squares sums of a bin's fits, and their solution: the closed-form
// line-of-sight fit and the 3 x 3 normal system solved by LU decomposition.
#pragma once

#include <array>
#include <cstdint>

#include "solver/geometry.h"
#include "sources/bins.h"
#include "util/console.h"

namespace qorv::solver {

struct NormalSums {
  float SumW = 0.0F;
  float SumWVV = 0.0F;
  float SumWPV = 0.0F;
  float SumWPP = 0.0F;
  std::array<std::array<float, 3>, 3> NormalMatrix{};  // [i-1][j-1] = element (i, j)
  std::array<float, 3> NormalRhs{};
};

// A 3 x 3 single-precision matrix, [i-1][j-1] = element (i, j).
using Matrix3 = std::array<std::array<float, 3>, 3>;
// Row exchanges of an LU decomposition, 1-based row numbers.
using Pivots3 = std::array<int, 3>;

// ZEROSUMS: empties the sums and sets the bin's 3-D solution count `Count3D` to 0.
void ZEROSUMS(NormalSums& sums, std::int16_t& Count3D);

// ADDTOSUMS: adds one source (line-of-sight velocity v in m/s, weight w, unit vector (x, y, z));
// the negated weight withdraws it again. p = SIGHTLINE of the unit vector for `current_bin`.
void ADDTOSUMS(NormalSums& sums, const sources::BinTable& bins, std::int16_t current_bin, float v,
               float w, float x, float y, float z);
// The same with the bin's reference unit vector already formed (sight_unit of geometry.h).
void ADDTOSUMS(NormalSums& sums, const Vec3& sight, float v, float w, float x, float y, float z);

// VELLOS: the weighted least-squares velocity along the bin's reference direction,
// SumWPV / SumWPP; 1.0E30 when SumWPP is 0.
float VELLOS(const NormalSums& sums);

// VLOSRMS: the weighted rms residual of the line-of-sight fit for velocity vlos; 1.0E15 for
// empty sums, 0 when the residual sum comes out at or below 0.
float VLOSRMS(const NormalSums& sums, float vlos);

// RMSESQ: the weighted rms residual of the 3-D fit for the velocity vector vel.
float RMSESQ(const NormalSums& sums, const Vec3& vel);

// LUDECOMP: Crout's LU decomposition with implicit partial pivoting, in place, of the leading
// n x n block of a (n = 1..3). A row of zeros writes " LUDECOMP -- Singular matrix" and returns
// singular with a unchanged and d = 1; an exactly zero pivot becomes 1.0E-20. On return a holds
// the unit lower and the upper triangle of the row-permuted matrix, indx the row exchanges and
// d the parity (+1 or -1).
void LUDECOMP(Matrix3& a, int n, Pivots3& indx, float& d, bool& singular, util::Console& console);

// LUBAKSUB: solves a x = b with a decomposed by LUDECOMP; b is overwritten by x.
void LUBAKSUB(const Matrix3& a, int n, const Pivots3& indx, Vec3& b);

// SOLVESYS: the 3-D solution vel (m/s) of the normal system and the determinant det of the
// normal matrix (double). Singular: vel is NormalRhs and det 0. A component below -1.0E10 or
// at least 1.0E10 makes vel (0, 0, 0).
void SOLVESYS(const NormalSums& sums, Vec3& vel, double& det, bool& singular,
              util::Console& console);

}  // namespace qorv::solver
