// Normal sums of the line-of-sight and 3-D fits, and the LU solution of the 3 x 3 system.
#include "solver/normal_sums.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <utility>

#include "util/slot.h"

namespace qorv::solver {
namespace {

// What an empty fit gives: VELLOS returns it, the rms functions its square root.
constexpr float kEmptyFit = 1.0E30F;
// Replaces an exactly zero pivot.
constexpr float kTiny = 1.0E-20F;
// A 3-D solution component outside [-kSolutionLimit, kSolutionLimit) discards the solution.
constexpr float kSolutionLimit = 1.0E10F;

// Element (i, j), 1-based.
float& at(Matrix3& a, int i, int j) { return a[util::slot(i)][util::slot(j)]; }
float at(const Matrix3& a, int i, int j) { return a[util::slot(i)][util::slot(j)]; }
float& at(Vec3& v, int i) { return v[util::slot(i)]; }
int& at(Pivots3& v, int i) { return v[util::slot(i)]; }
int at(const Pivots3& v, int i) { return v[util::slot(i)]; }

// The order 1..3 of the system actually decomposed.
int clamp_order(int n) {
  assert(n >= 1 && n <= 3 && "matrix order out of range");
  if (n < 1) return 0;
  return n > 3 ? 3 : n;
}

// The decomposition and the back substitution for an order known when compiling: the loops are
// the same, and the 3 x 3 system of every solution runs them unrolled.
template <int n>
void decompose(Matrix3& a, Pivots3& indx, float& d, bool& singular, util::Console& console) {
  singular = false;
  d = 1.0F;
  Vec3 scale{};
  for (int i = 1; i <= n; ++i) {
    float big = 0.0F;
    for (int j = 1; j <= n; ++j) {
      const float e = std::abs(at(a, i, j));
      if (e > big) big = e;
    }
    if (big == 0.0F) {
      console.line(" LUDECOMP -- Singular matrix");
      singular = true;
      return;
    }
    at(scale, i) = 1.0F / big;
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      float s = at(a, i, j);
      for (int k = 1; k < i; ++k) s -= at(a, i, k) * at(a, k, j);
      at(a, i, j) = s;
    }
    float big = 0.0F;
    int imax = j;
    for (int i = j; i <= n; ++i) {
      float s = at(a, i, j);
      for (int k = 1; k < j; ++k) s -= at(a, i, k) * at(a, k, j);
      at(a, i, j) = s;
      const float figure = at(scale, i) * std::abs(s);
      // Equal figures move the pivot to the later row.
      if (figure >= big) {
        big = figure;
        imax = i;
      }
    }
    if (imax != j) {
      for (int k = 1; k <= n; ++k) std::swap(at(a, imax, k), at(a, j, k));
      d = -d;
      at(scale, imax) = at(scale, j);
    }
    at(indx, j) = imax;
    if (j < n) {
      if (at(a, j, j) == 0.0F) at(a, j, j) = kTiny;
      for (int i = j + 1; i <= n; ++i) at(a, i, j) = at(a, i, j) / at(a, j, j);
    }
  }
  if (at(a, n, n) == 0.0F) at(a, n, n) = kTiny;
}

template <int n>
void back_substitute(const Matrix3& a, const Pivots3& indx, Vec3& b) {
  int ii = 0;
  for (int i = 1; i <= n; ++i) {
    const int l = at(indx, i);
    assert(l >= 1 && l <= n && "pivot row out of range");
    if (l < 1 || l > n) return;
    float s = at(b, l);
    at(b, l) = at(b, i);
    if (ii != 0) {
      for (int j = ii; j < i; ++j) s -= at(a, i, j) * at(b, j);
    } else if (s != 0.0F) {
      ii = i;
    }
    at(b, i) = s;
  }
  for (int i = n; i >= 1; --i) {
    float s = at(b, i);
    for (int j = i + 1; j <= n; ++j) s -= at(a, i, j) * at(b, j);
    at(b, i) = s / at(a, i, i);
  }
}

}  // namespace

void ZEROSUMS(NormalSums& sums, std::int16_t& Count3D) {
  sums = {};
  Count3D = 0;
}

void ADDTOSUMS(NormalSums& sums, const sources::BinTable& bins, std::int16_t current_bin, float v,
               float w, float x, float y, float z) {
  ADDTOSUMS(sums, sight_unit(bins, current_bin), v, w, x, y, z);
}

void ADDTOSUMS(NormalSums& sums, const Vec3& sight, float v, float w, float x, float y, float z) {
  Matrix3& m = sums.NormalMatrix;
  at(m, 1, 1) += w * x * x;
  at(m, 1, 2) += w * x * y;
  at(m, 1, 3) += w * x * z;
  at(m, 2, 2) += w * y * y;
  at(m, 2, 3) += w * y * z;
  at(m, 3, 3) += w * z * z;
  at(m, 2, 1) = at(m, 1, 2);
  at(m, 3, 1) = at(m, 1, 3);
  at(m, 3, 2) = at(m, 2, 3);
  sums.NormalRhs[0] += w * x * v;
  sums.NormalRhs[1] += w * y * v;
  sums.NormalRhs[2] += w * z * v;
  sums.SumW += w;
  sums.SumWVV += w * v * v;
  const float p = SIGHTLINE(sight, x, y, z);
  sums.SumWPV += p * w * v;
  sums.SumWPP += p * w * p;
}

namespace {

// The weighted rms of a residual sum of squares t over the weight sum: 1.0E15 for empty sums, 0 for
// a sum that rounding made negative.
float rms_of(float t, float sum_w) {
  if (sum_w == 0.0F) {
    t = kEmptyFit;
  } else {
    t = t / sum_w;
  }
  if (t <= 0.0F) t = 0.0F;
  return std::sqrt(t);
}

}  // namespace

float VELLOS(const NormalSums& sums) {
  if (sums.SumWPP == 0.0F) return kEmptyFit;
  return sums.SumWPV / sums.SumWPP;
}

float VLOSRMS(const NormalSums& sums, float vlos) {
  // The residual sum is formed from the running sums; its cancellation is part of the result.
  float t = vlos * vlos * sums.SumWPP - 2.0F * vlos * sums.SumWPV + sums.SumWVV;
  return rms_of(t, sums.SumW);
}

float RMSESQ(const NormalSums& sums, const Vec3& vel) {
  const Matrix3& a = sums.NormalMatrix;
  const std::array<float, 3>& b = sums.NormalRhs;
  const float vx = vel[0];
  const float vy = vel[1];
  const float vz = vel[2];
  float t = vx * vx * at(a, 1, 1) + vy * vy * at(a, 2, 2) + vz * vz * at(a, 3, 3) + sums.SumWVV +
            2.0F * (vx * vy * at(a, 1, 2) + vx * vz * at(a, 1, 3) + vy * vz * at(a, 2, 3)) -
            2.0F * (b[0] * vx + b[1] * vy + b[2] * vz);
  return rms_of(t, sums.SumW);
}

void LUDECOMP(Matrix3& a, int n, Pivots3& indx, float& d, bool& singular, util::Console& console) {
  switch (clamp_order(n)) {
    case 1:
      return decompose<1>(a, indx, d, singular, console);
    case 2:
      return decompose<2>(a, indx, d, singular, console);
    case 3:
      return decompose<3>(a, indx, d, singular, console);
    default:
      singular = false;
      d = 1.0F;
      return;
  }
}

void LUBAKSUB(const Matrix3& a, int n, const Pivots3& indx, Vec3& b) {
  switch (clamp_order(n)) {
    case 1:
      return back_substitute<1>(a, indx, b);
    case 2:
      return back_substitute<2>(a, indx, b);
    case 3:
      return back_substitute<3>(a, indx, b);
    default:
      return;
  }
}

void SOLVESYS(const NormalSums& sums, Vec3& vel, double& det, bool& singular,
              util::Console& console) {
  vel = sums.NormalRhs;
  Matrix3 work = sums.NormalMatrix;
  det = 0.0;
  Pivots3 indx{};
  float d = 1.0F;
  decompose<3>(work, indx, d, singular, console);
  if (singular) return;
  back_substitute<3>(work, indx, vel);
  for (const float c : vel) {
    if (c < -kSolutionLimit || c >= kSolutionLimit) {
      vel = {0.0F, 0.0F, 0.0F};
      break;
    }
  }
  det = static_cast<double>(d) * static_cast<double>(work[0][0]) * static_cast<double>(work[1][1]) *
        static_cast<double>(work[2][2]);
}

}  // namespace qorv::solver
