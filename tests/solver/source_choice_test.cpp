// Choice of a bin's sources, their sort modes and the index heap sort.
#include "solver/source_choice.h"

#include <gtest/gtest.h>

#include <vector>

#include "solver_world.h"
#include "util/slot.h"

namespace qorv::solver {
namespace {

using testing::SolverWorld;

// Checks how a bin's sources are picked and ordered. CHOOSE fills the chosen list from the store,
// SORTSOURCE then reorders that list, and INDEXX is also tried alone on plain keys. Source numbers
// start at 1 while the arrays start at 0. The store's Usable flags carry over from one CHOOSE to
// the next, so the order of bins affects the result.
std::vector<int> list_of(const ChosenSources& chosen) {
  return {chosen.ChosenList.begin(), chosen.ChosenList.begin() + chosen.ChosenCount};
}

TEST(Indexx, EqualKeysFollowTheHeapSortSequence) {
  struct Case {
    std::vector<float> key;
    std::vector<int> expected;
  };
  // Equal keys do not keep their input order: two equal keys come out as 2, 1. The lists pin that
  // sequence, so a stable sort would fail here.
  const Case cases[] = {
      {{}, {}},
      {{4.0F}, {1}},
      {{7.0F, 7.0F}, {2, 1}},
      {{1.0F, 1.0F, 1.0F}, {2, 3, 1}},
      {{5.0F, 3.0F, 5.0F, 3.0F}, {2, 4, 3, 1}},
      {{3.0F, 1.0F, 2.0F}, {2, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n = " << c.key.size() << " first expected "
                                      << (c.expected.empty() ? 0 : c.expected[0]));
    std::vector<int> indx(c.key.size() + 1, -7);
    INDEXX(static_cast<int>(c.key.size()), c.key, indx);
    indx.pop_back();
    EXPECT_EQ(indx, c.expected);
  }
}

TEST(Indexx, SortsALongerListAndStaysInsideItsArrays) {
  std::vector<float> key;
  // Since 37 % 11 is 4, the keys run through 0 to 10 and each value occurs nine or ten times,
  // which gives many ties.
  for (int i = 0; i < 101; ++i) key.push_back(static_cast<float>((i * 37) % 11));
  std::vector<int> indx(key.size());
  INDEXX(static_cast<int>(key.size()), key, indx);
  std::vector<bool> seen(key.size() + 1, false);
  for (std::size_t k = 0; k < indx.size(); ++k) {
    // The range is asserted first because the number is used as an index just below.
    ASSERT_GE(indx[k], 1);
    ASSERT_LE(indx[k], 101);
    seen[static_cast<std::size_t>(indx[k])] = true;
    if (k > 0) {
      EXPECT_LE(key[util::slot(indx[k - 1])], key[util::slot(indx[k])]);
    }
  }
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_TRUE(seen[i]);
  // An n larger than the arrays is held to their size.
  std::vector<int> short_indx(3);
  INDEXX(50, key, short_indx);
  EXPECT_EQ(short_indx.size(), 3U);
}

TEST(Sortsource, ModesOfTheTable) {
  struct Case {
    std::int16_t sort;
    std::vector<int> expected;
  };
  // Amplitude, velocity and error rank these sources 1, 3, 2 or the reverse; zenith ranks them
  // differently, descending in mode 6 and ascending in mode 7.
  const Case cases[] = {
      {0, {1, 2, 3}}, {1, {1, 3, 2}}, {2, {2, 3, 1}}, {3, {2, 3, 1}},
      {4, {1, 3, 2}}, {5, {2, 3, 1}}, {6, {3, 1, 2}}, {7, {2, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Sort " << c.sort);
    SolverWorld w;
    //     zenith azimuth v  bins amplitude error
    w.add(20.0F, 0.0F, -5.0F, {1}, 30, 3);
    w.add(10.0F, 0.0F, 40.0F, {1}, 10, 1);
    w.add(30.0F, 0.0F, 10.0F, {1}, 20, 2);
    CHOOSE(1, w.store, w.chosen);
    SORTSOURCE(c.sort, w.store, w.chosen);
    EXPECT_EQ(list_of(w.chosen), c.expected);
  }
}

TEST(Sortsource, EqualZenithsInHeapOrder) {
  SolverWorld w;
  // Same tie pattern as the keys 5, 3, 5, 3 in the INDEXX cases, hence the same order.
  for (const float zenith : {20.0F, 10.0F, 20.0F, 10.0F}) w.add(zenith, 0.0F, 1.0F);
  CHOOSE(1, w.store, w.chosen);
  SORTSOURCE(7, w.store, w.chosen);
  EXPECT_EQ(list_of(w.chosen), (std::vector<int>{2, 4, 3, 1}));
}

TEST(Choose, ASourceOutsideTheBinStaysUnusableForLaterBins) {
  SolverWorld w;
  w.bins.BinCount = 2;
  w.add(10.0F, 0.0F, 1.0F, {1, 2});
  w.add(10.0F, 0.0F, 1.0F, {2});
  CHOOSE(1, w.store, w.chosen);
  EXPECT_EQ(w.chosen.CurrentBin, 1);
  EXPECT_EQ(list_of(w.chosen), (std::vector<int>{1}));
  EXPECT_TRUE(w.store.Usable[0]);
  EXPECT_FALSE(w.store.Usable[1]);
  // Source 2 does list bin 2, but the pass for bin 1 cleared its flag.
  CHOOSE(2, w.store, w.chosen);
  EXPECT_EQ(w.chosen.CurrentBin, 2);
  EXPECT_EQ(list_of(w.chosen), (std::vector<int>{1}));
  // Made usable again, as a bin's first choice finds them: both.
  usable_again(w.store);
  CHOOSE(2, w.store, w.chosen);
  EXPECT_EQ(list_of(w.chosen), (std::vector<int>{1, 2}));

  // Without the first choice both are chosen, in store order.
  SolverWorld fresh;
  fresh.bins.BinCount = 2;
  fresh.add(10.0F, 0.0F, 1.0F, {1, 2});
  fresh.add(10.0F, 0.0F, 1.0F, {2});
  CHOOSE(2, fresh.store, fresh.chosen);
  EXPECT_EQ(list_of(fresh.chosen), (std::vector<int>{1, 2}));
}

TEST(Choose, TheBinListEndsAtItsFirstZeroOrAfter25Entries) {
  SolverWorld w;
  const int gap = w.add(10.0F, 0.0F, 1.0F, {1});
  w.store.BinList[util::slot(gap)] = {3, 0, 2};  // 2 lies after the end
  const int full = w.add(10.0F, 0.0F, 1.0F, {1});
  for (std::size_t k = 0; k < sources::kMaxBins; ++k) {
    // Fills the list with 1 to 25 and leaves no closing zero, so the search has to stop by count.
    w.store.BinList[util::slot(full)][k] = static_cast<std::uint8_t>(k + 1);
  }
  CHOOSE(2, w.store, w.chosen);
  EXPECT_EQ(list_of(w.chosen), (std::vector<int>{full}));
  EXPECT_FALSE(w.store.Usable[0]);
  w.store.Usable = {};
  w.store.Usable[1] = true;
  // Bin 25 sits in the last entry, so it is found only if the whole list is read.
  CHOOSE(25, w.store, w.chosen);
  EXPECT_EQ(list_of(w.chosen), (std::vector<int>{full}));
}

}  // namespace
}  // namespace qorv::solver
