// Source choice: the sources of a bin and their processing order.
#include "solver/source_choice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "solver/geometry.h"
#include "util/heap_sort.h"
#include "util/slot.h"

namespace qorv::solver {

void CHOOSE(std::int16_t bin, sources::SourceStore& store, ChosenSources& chosen) {
  chosen.ChosenCount = 0;
  chosen.CurrentBin = bin;
  const int count = std::clamp(store.SourceCount, 0, sources::kMaxSources);
  for (int s = 1; s <= count; ++s) {
    if (!store.Usable[util::slot(s)]) continue;
    // Cleared first and set back only after a bin match, so the early continue below leaves a
    // source of another bin unusable for the next choice.
    store.Usable[util::slot(s)] = false;
    const sources::BinNumbers& list = store.BinList[util::slot(s)];
    // The first entry is always examined; the scan goes on while the next entry is a bin number.
    bool in_bin = false;
    // A bin list ends at its first zero or at the array's end: with 3, 7, 0, 5 the scan stops
    // after 7, and bin 5 is not found.
    std::size_t k = 0;
    do {
      if (list[k] == bin) in_bin = true;
      ++k;
    } while (k < list.size() && list[k] > 0);
    if (!in_bin) continue;
    chosen.ChosenList[static_cast<std::size_t>(chosen.ChosenCount)] = static_cast<std::int16_t>(s);
    ++chosen.ChosenCount;
    store.Usable[util::slot(s)] = true;
  }
}

void usable_again(sources::SourceStore& store) {
  const int count = std::clamp(store.SourceCount, 0, sources::kMaxSources);
  for (int s = 1; s <= count; ++s) store.Usable[util::slot(s)] = true;
}

void SORTSOURCE(std::int16_t sort_mode, const sources::SourceStore& store, ChosenSources& chosen) {
  if (sort_mode < 1 || sort_mode > 7) return;
  const int n = chosen_count(chosen);
  // Keys are indexed by list position, not by store index, because INDEXX hands back positions.
  std::array<float, sources::kMaxSources> key{};
  for (int k = 1; k <= n; ++k) {
    const std::size_t s = source_slot(chosen.ChosenList[util::slot(k)]);
    const float amplitude = static_cast<float>(store.Amplitude[s]);
    const float speed = std::abs(store.LosVelocity[s]);
    const float zenith10 = static_cast<float>(store.Zenith10[s]);
    float& q = key[util::slot(k)];
    switch (sort_mode) {
      case 1:
        // Negation puts the largest first in an ascending sort: amplitudes 20, 35, 28 give the
        // positions 2, 3, 1.
        q = -amplitude;
        break;
      case 2:
        q = amplitude;
        break;
      case 3:
        q = -speed;
        break;
      case 4:
        q = speed;
        break;
      case 5:
        // WEIGHT turns a stored error of 0 into 1, so until then such a source sorts ahead of
        // those with error 1.
        q = static_cast<float>(store.SourceError[s]);
        break;
      case 6:
        q = -zenith10;
        break;
      default:
        q = zenith10;
        break;
    }
  }
  std::array<int, sources::kMaxSources> indx{};
  INDEXX(n, key, indx);
  // The reordering needs a copy: positions 2, 3, 1 turn 40, 12, 7 into 12, 7, 40, whereas in place
  // the 40 would be overwritten before it is read.
  const std::array<std::int16_t, sources::kMaxSources> old = chosen.ChosenList;
  for (int k = 1; k <= n; ++k)
    chosen.ChosenList[util::slot(k)] = old[util::slot(indx[util::slot(k)])];
}

void INDEXX(int n, std::span<const float> key, std::span<int> indx) {
  // The limit must come before first(), which requires a length within the span.
  n = std::clamp(n, 0, static_cast<int>(std::min(key.size(), indx.size())));
  const std::span<int> list = indx.first(static_cast<std::size_t>(n));
  for (int j = 1; j <= n; ++j) list[util::slot(j)] = j;
  util::heap_sort(list, [key](int a, int b) { return key[util::slot(a)] < key[util::slot(b)]; });
}

}  // namespace qorv::solver
