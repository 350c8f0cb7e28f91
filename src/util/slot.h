// The array slot of a number counted from 1.
#pragma once

#include <cassert>
#include <concepts>
#include <cstddef>

namespace qorv::util {

// The system counts list positions, store indices, bins, classes and columns from 1; slot n - 1
// of an array holds number n. A number below 1 is a programming error. A place that holds a number
// into range clamps it before asking for its slot.
template <std::integral I>
constexpr std::size_t slot(I one_based) {
  assert(one_based >= 1 && "a number counted from 1 has no slot below 1");
  return static_cast<std::size_t>(one_based - 1);
}

}  // namespace qorv::util
