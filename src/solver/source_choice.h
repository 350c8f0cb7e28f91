// The sources chosen for the bin being solved, in processing order.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sources/source_store.h"

namespace qorv::solver {

struct ChosenSources {
  std::int16_t ChosenCount = 0;
  // Source store indices (1-based), ChosenList[k - 1] is list position k.
  std::array<std::int16_t, sources::kMaxSources> ChosenList{};
  std::int16_t CurrentBin = 1;
};

// The length of the chosen list: ChosenCount held to 0..kMaxSources.
inline int chosen_count(const ChosenSources& chosen) {
  return std::clamp(static_cast<int>(chosen.ChosenCount), 0, sources::kMaxSources);
}

// CHOOSE: lists the usable sources of `bin` (1..25) in store order and makes it the current bin.
// Every usable source outside the bin loses its `Usable` flag (until usable_again), and the
// Doppler filter's marks of the bin hold for its second solution.
void CHOOSE(std::int16_t bin, sources::SourceStore& store, ChosenSources& chosen);

// Before a bin's first choice: every source stored in the interval is usable again, as the store
// took it, so that each bin chooses from all of its interval's sources whatever the choices and
// the Doppler filter of the bins before it left.
void usable_again(sources::SourceStore& store);

// SORTSOURCE: reorders the chosen list by `sort_mode` (option `Sort`): 0 keeps the store order;
// ascending keys 1 -amplitude, 2 amplitude, 3 -|v|, 4 |v|, 5 error, 6 -zenith, 7 zenith, ties in
// the order INDEXX leaves them. Any other mode keeps the order as well.
void SORTSOURCE(std::int16_t sort_mode, const sources::SourceStore& store, ChosenSources& chosen);

// INDEXX: index heap sort. key[k - 1] is key k; fills indx[0..n-1] with 1-based positions so that
// key(indx(1)) <= key(indx(2)) <= ...; the heap-sort sequence fixes the order of equal keys.
// n is limited to the sizes of key and indx.
void INDEXX(int n, std::span<const float> key, std::span<int> indx);

}  // namespace qorv::solver
