// The heap sort: ascending order, and the place of every element with an equal key.
#include "util/heap_sort.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "util/slot.h"

namespace qorv::util {
namespace {

// Keys and the 1-based first positions of the elements in the order the sort leaves them, as the
// index heap sort of the source choice and the heap sorts of the group statistics and the file
// scan have always left them.
struct Case {
  std::vector<float> key;
  std::vector<int> order;
};
const Case kCases[] = {
    {{}, {}},
    {{4}, {1}},
    {{7, 7}, {2, 1}},
    {{1, 2}, {1, 2}},
    {{2, 1}, {2, 1}},
    {{1, 1, 1}, {2, 3, 1}},
    {{5, 3, 5, 3}, {2, 4, 3, 1}},
    {{5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}},
    {{3, 3, 2, 2, 1, 1}, {5, 6, 3, 4, 2, 1}},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 1}},
    {{2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}, {4, 8, 2, 10, 6, 7, 3, 5, 9, 11, 1}},
    {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6},
     {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    {{0, 3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0}, {5, 9, 1, 13, 12, 8, 4, 7, 3, 11, 6, 10, 2}},
};

TEST(HeapSort, EqualKeysLandWhereTheSiftSequencePutsThem) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "n = " << c.key.size());
    // Sorting the positions by their keys (an index sort) ...
    std::vector<int> positions;
    for (std::size_t i = 1; i <= c.key.size(); ++i) positions.push_back(static_cast<int>(i));
    heap_sort(std::span<int>(positions),
              [&c](int a, int b) { return c.key[util::slot(a)] < c.key[util::slot(b)]; });
    EXPECT_EQ(positions, c.order);

    // ... and sorting the elements themselves leaves the same order.
    std::vector<std::pair<float, int>> elements;
    for (std::size_t i = 0; i < c.key.size(); ++i) {
      elements.emplace_back(c.key[i], static_cast<int>(i + 1));
    }
    heap_sort(std::span<std::pair<float, int>>(elements),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> tags;
    for (const auto& e : elements) tags.push_back(e.second);
    EXPECT_EQ(tags, c.order);
  }
}

TEST(HeapSort, SortsByTheDefaultLessAndMovesOnlyElementsOfTheSpan) {
  std::vector<std::string> codes = {"5123O35E", "4099Q09C", "        ", "5123O35A", "\xC8", "A"};
  heap_sort(std::span<std::string>(codes).first(5));
  const std::vector<std::string> expected = {"        ", "4099Q09C", "5123O35A",
                                             "5123O35E", "\xC8",     "A"};
  EXPECT_EQ(codes, expected);
}

}  // namespace
}  // namespace qorv::util
