// Field lists: the field count they are checked against, and the copies that walk them.
#include "util/field_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace qorv::util {
namespace {

struct Inner {
  std::int16_t a = 0;
  std::int16_t b = 0;
};

// Arrays, nested arrays, a nested struct, a member function and default initializers: each
// field counts once.
struct Record {
  std::int16_t count = 0;
  std::array<float, 4> x{};
  std::array<std::array<std::uint8_t, 3>, 4> rows{};
  Inner inner;
  std::array<bool, 4> flag{};
  float first() const { return x[0]; }
};

static_assert(field_count<Inner>() == 2);
static_assert(field_count<Record>() == 5);

using RecordCounted = CountedFields<&Record::count, &Record::x, &Record::rows, &Record::flag>;
static_assert(RecordCounted::size == 4);

Record pattern(std::int16_t count) {
  Record r;
  r.count = count;
  for (std::size_t i = 0; i < r.x.size(); ++i) {
    r.x[i] = 1.5F + static_cast<float>(i);
    r.rows[i] = {static_cast<std::uint8_t>(i), 7, static_cast<std::uint8_t>(9 - i)};
    r.flag[i] = i % 2 == 0;
  }
  r.inner = {11, 12};
  return r;
}

TEST(CountedCopy, KeepsTheCountAndTheElementsInUseOnly) {
  struct Case {
    std::int16_t count;
    std::size_t in_use;  // the count held to 0..4
  };
  constexpr Case kCases[] = {{0, 0}, {2, 2}, {4, 4}, {9, 4}, {-3, 0}};
  CountedCopy<RecordCounted> copy;  // reused: a shorter keep after a longer one
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.count);
    copy.keep(pattern(c.count));
    Record to;
    to.x.fill(-1.0F);
    to.inner = {5, 6};
    copy.restore(to);
    const Record from = pattern(c.count);
    EXPECT_EQ(to.count, c.count);  // as kept, not held
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const bool used = i < c.in_use;
      EXPECT_EQ(to.x[i], used ? from.x[i] : -1.0F);
      EXPECT_EQ(to.rows[i], used ? from.rows[i] : (std::array<std::uint8_t, 3>{}));
      EXPECT_EQ(to.flag[i], used && from.flag[i]);
    }
    EXPECT_EQ(to.inner.a, 5);  // not listed
  }
}

TEST(RowCopy, KeepsOneRowOfEachArray) {
  RowCopy<FieldList<&Record::x, &Record::rows, &Record::flag>> copy;
  copy.keep(pattern(4), 2);
  Record to;
  copy.restore(to, 1);
  EXPECT_EQ(to.x, (std::array<float, 4>{0.0F, 3.5F, 0.0F, 0.0F}));
  EXPECT_EQ(to.rows[1], (std::array<std::uint8_t, 3>{2, 7, 7}));
  EXPECT_EQ(to.rows[2], (std::array<std::uint8_t, 3>{}));
  EXPECT_EQ(to.flag, (std::array<bool, 4>{false, true, false, false}));
}

TEST(FieldList, CopiesAndWalksTheListedFields) {
  using Listed = FieldList<&Record::count, &Record::inner>;
  static_assert(Listed::size == 2);
  const Record from = pattern(3);
  Record to;
  copy_fields(Listed{}, from, to);
  EXPECT_EQ(to.count, 3);
  EXPECT_EQ(to.inner.b, 12);
  EXPECT_EQ(to.x[0], 0.0F);
  int walked = 0;
  Listed::for_each([&](auto) { ++walked; });
  EXPECT_EQ(walked, 2);
}

}  // namespace
}  // namespace qorv::util
