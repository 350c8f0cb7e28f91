// The sources chosen for the bin being solved, in processing order.
#pragma once

#include <array>
#include <cstdint>

#include "driver/source_store.h"

namespace qorv::solver {

struct ChosenSources {
  std::int16_t ChosenCount = 0;
  // Source store indices (1-based), ChosenList[k - 1] is list position k.
  std::array<std::int16_t, driver::kMaxSources> ChosenList{};
  std::int16_t CurrentBin = 1;
};

}  // namespace qorv::solver
