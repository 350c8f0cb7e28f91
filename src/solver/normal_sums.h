// The running weighted least-squares sums of a bin's fits, and their solution.
#pragma once

#include <array>
#include <cstdint>

namespace qorv::solver {

struct NormalSums {
  float SumW = 0.0F;
  float SumWVV = 0.0F;
  float SumWPV = 0.0F;
  float SumWPP = 0.0F;
  std::array<std::array<float, 3>, 3> NormalMatrix{};  // [i-1][j-1] = element (i, j)
  std::array<float, 3> NormalRhs{};
};

}  // namespace qorv::solver
