// The heap sort of every sorted list of the system, counted from 1 as its heap is.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <utility>

#include "util/slot.h"

namespace qorv::util {

// Sorts `a` ascending by `less`, in place. Position i (1-based) is a[i - 1]; the children of i are
// 2 i and 2 i + 1. The heap is built by sifting down positions n / 2 to 1; then the top goes to
// the last position and the element from there sifts down from the top, until one is left. A sift
// moves the larger child up while the element is less than it (the right child when the left is
// less than it). This sequence fixes where elements with equal keys end up (not in their first
// order), and for floats where a NaN or zeros of both signs land: keep it exactly.
template <typename T, typename Less = std::less<>>
void heap_sort(std::span<T> a, Less less = {}) {
  const std::size_t n = a.size();
  if (n < 2) return;
  auto at = [a](std::size_t i) -> T& { return a[slot(i)]; };
  // Sifts `value` down from the hole at `hole` within positions 1..last.
  auto sift = [&](T value, std::size_t hole, std::size_t last) {
    for (std::size_t j = 2 * hole; j <= last; j = 2 * hole) {
      if (j < last && less(at(j), at(j + 1))) ++j;
      if (!less(value, at(j))) break;
      at(hole) = std::move(at(j));
      hole = j;
    }
    at(hole) = std::move(value);
  };
  for (std::size_t root = n / 2; root >= 1; --root) sift(std::move(at(root)), root, n);
  for (std::size_t last = n; last > 1; --last) {
    T value = std::move(at(last));
    at(last) = std::move(at(1));
    sift(std::move(value), 1, last - 1);
  }
}

}  // namespace qorv::util
