// Fixed-column field reading and writing.
#include "util/text_field.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace qorv::util {
namespace {

TEST(FieldRead, IntegerFields) {
  struct Case {
    const char* text;
    int width;
    long long value;
  };
  constexpr Case kCases[] = {
      {"  7", 3, 7},  {" 7 ", 3, 7}, {"   ", 3, 0}, {" -5", 3, -5},
      {"1 2", 3, 12}, {"", 3, 0},    {"+4", 2, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    FieldCursor cur(c.text);
    EXPECT_EQ(cur.read_int(c.width), c.value);
    EXPECT_TRUE(cur.ok());
  }
}

// An F field and the value it reads as.
struct RealCase {
  const char* text;
  int width;
  int decimals;
  float value;
};

TEST(FieldRead, RealFields) {
  constexpr RealCase kCases[] = {
      {" 12.5", 5, 1, 12.5F},  {"  125", 5, 1, 12.5F},
      {"   -5", 5, 1, -0.5F},  {"     ", 5, 1, 0.0F},
      {"1.5E2", 5, 1, 150.0F}, {" 4.3000", 7, 4, 4.3F},
      {" -0.0", 5, 1, 0.0F},   {"  2", 3, 0, 2.0F},
      {"12", 5, 1, 1.2F},  // a short line reads as blanks beyond its end
  };
  for (const RealCase& c : kCases) {
    SCOPED_TRACE(c.text);
    FieldCursor cur(c.text);
    EXPECT_FLOAT_EQ(cur.read_real(c.width, c.decimals), c.value);
    EXPECT_TRUE(cur.ok());
  }
}

// The bits of a value, so that the sign of a zero counts.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(FieldRead, RealFieldsAtTheLimitsOfTheType) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kSmallest = std::numeric_limits<float>::denorm_min();
  constexpr RealCase kCases[] = {
      // Below the smallest float: the nearest float, a subnormal or the zero of the sign.
      {"1.5E-99", 7, 0, 0.0F},
      {"-1.5E-99", 8, 0, -0.0F},
      {"1E-40", 5, 0, 1e-40F},
      {"-1E-40", 6, 0, -1e-40F},
      {"1E-40", 5, 1, 1e-41F},  // without a point the last digit is a decimal
      {"1E-45", 5, 0, kSmallest},
      {"8E-46", 5, 0, kSmallest},  // above half the smallest subnormal: rounds up to it
      {"7E-46", 5, 0, 0.0F},       // below half of it: rounds to zero
      {"-7E-46", 6, 0, -0.0F},
      {"1E-9999", 7, 0, 0.0F},
      {"1.17549435E-38", 14, 0, std::numeric_limits<float>::min()},
      // Beyond the largest float: the largest float of the sign.
      {"1E39", 4, 0, kMax},
      {"-1E39", 5, 0, -kMax},
      {"3.5E38", 6, 0, kMax},
      {"1E9999", 6, 0, kMax},
      {"3.4028235E38", 12, 0, kMax},
      // A mantissa without a digit reads as +0, whatever sign or exponent stands with it.
      {"-", 1, 0, 0.0F},
      {"-E5", 3, 0, 0.0F},
      {"-.E-99", 6, 0, 0.0F},
      {"-0E-99", 6, 0, -0.0F},  // a zero mantissa keeps its sign
  };
  for (const RealCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.text << " as F" << c.width << '.' << c.decimals);
    FieldCursor cur(c.text);
    EXPECT_EQ(bits(cur.read_real(c.width, c.decimals)), bits(c.value));
    EXPECT_TRUE(cur.ok());
  }
  // The same rule in double precision.
  EXPECT_EQ(bits(FieldCursor("-1E-400").read_double(7, 0)), bits(-0.0));
  EXPECT_EQ(bits(FieldCursor("5E-324").read_double(6, 0)),
            bits(std::numeric_limits<double>::denorm_min()));
  EXPECT_EQ(FieldCursor("-1E400").read_double(6, 0), -std::numeric_limits<double>::max());
}

TEST(FieldRead, QuickAndFullConversionsAgree) {
  // Each plain field is read once by the quick conversion and once, with "E0" appended, by the
  // full decimal conversion: the same bits either way.
  struct Case {
    const char* text;
    int decimals;
  };
  constexpr Case kCases[] = {
      {" 12.5", 1}, {"  125", 1}, {"   -5", 1},    {" -0.0", 1},     {"   -", 1},
      {"  -.", 1},  {"    .", 1}, {"16777216", 0}, {"1677.7215", 1}, {"0.1", 0},
      {"-.3", 2},   {"333", 10},  {"  7", 3},      {"+9.99", 0},     {"123456", 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" with " << c.decimals << " decimals");
    const std::string plain = c.text;
    const auto width = static_cast<int>(plain.size());
    float quick = 1.0F;
    ASSERT_TRUE(quick_fixed_float(plain, c.decimals, quick));
    FieldCursor plain_cursor(plain);
    EXPECT_EQ(bits(plain_cursor.read_real(width, c.decimals)), bits(quick));
    const std::string with_exponent = plain + "E0";
    FieldCursor full_cursor(with_exponent);
    EXPECT_EQ(bits(full_cursor.read_real(width + 2, c.decimals)), bits(quick));
    EXPECT_TRUE(plain_cursor.ok() && full_cursor.ok());
  }
}

TEST(FieldRead, HexAndErrors) {
  EXPECT_EQ(FieldCursor("A").read_hex(1), 10);
  EXPECT_EQ(FieldCursor("f").read_hex(1), 15);
  EXPECT_EQ(FieldCursor(" ").read_hex(1), 0);

  FieldCursor bad_int("  x");
  EXPECT_EQ(bad_int.read_int(3), 0);
  EXPECT_FALSE(bad_int.ok());
  EXPECT_EQ(bad_int.error_column(), 3);

  FieldCursor bad_hex(" 1G");
  bad_hex.read_hex(1);
  bad_hex.read_hex(1);
  bad_hex.read_hex(1);
  EXPECT_EQ(bad_hex.error_column(), 3);

  FieldCursor bad_real("  1.2.3");
  bad_real.read_real(7, 1);
  EXPECT_FALSE(bad_real.ok());

  FieldCursor sticky("ab 12");
  sticky.read_int(2);
  EXPECT_EQ(sticky.read_int(3), 0);
  EXPECT_EQ(sticky.error_column(), 1);
}

TEST(FieldWrite, SingleFields) {
  EXPECT_EQ(format_int(100, 2), "**");
  EXPECT_EQ(format_int(-5, 3), " -5");
  EXPECT_EQ(format_int(5, 3, 3), "005");
  EXPECT_EQ(format_int(7, 2, 2), "07");
  EXPECT_EQ(format_fixed(0.5, 10, 2), "      0.50");
  EXPECT_EQ(format_fixed(-99.5, 4, 1), "****");
  EXPECT_EQ(format_fixed(0.5, 3, 2), ".50");
  EXPECT_EQ(format_fixed(-0.5, 4, 2), "-.50");
  EXPECT_EQ(format_fixed(12.345, 8, 2), "   12.35");
  EXPECT_EQ(format_fixed(1.0e7, 10, 2), "**********");
  EXPECT_EQ(format_fixed(99999.9, 8, 0), " 100000.");
  EXPECT_EQ(format_fixed(0.4, 4, 0), "  0.");
  EXPECT_EQ(format_text("ab", 4), "  ab");
  EXPECT_EQ(format_text("abcdefg", 3), "abc");
  EXPECT_EQ(format_hex(12, 1), "C");
  EXPECT_EQ(format_hex(16, 1), "*");
}

TEST(FieldWrite, AZeroHasNoMinusSignANegativeValueThatRoundsToZeroKeepsIt) {
  struct Case {
    double value;
    int width;
    int decimals;
    const char* text;
  };
  constexpr Case kCases[] = {
      {-0.0, 5, 1, "  0.0"},     {0.0, 5, 1, "  0.0"},  {-0.001, 5, 2, "-0.00"},
      {-0.04, 5, 1, " -0.0"},    {-0.0, 3, 1, "0.0"},   {-0.04, 3, 1, "-.0"},
      {-0.0, 4, 0, "  0."},      {-0.4, 4, 0, " -0."},  {-0.0, 10, 2, "      0.00"},
      {-1.0e-30, 5, 1, " -0.0"}, {-0.05, 4, 1, "-0.1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.value << " as F" << c.width << '.' << c.decimals);
    EXPECT_EQ(format_fixed(c.value, c.width, c.decimals), c.text);
  }
  // Through a layout, from a single-precision value, and in free-form lines.
  EXPECT_EQ(format_line(Layout("(2F6.2)"), {-0.0F, -0.001F}), "  0.00 -0.00");
  EXPECT_EQ(free_form({-0.0F, -0.0, -0.5}), " 0 0 -0.5");
  // An I field writes the integer the value truncates to: never a minus sign for zero.
  EXPECT_EQ(format_line(Layout("(3I3)"), {-0.0F, -0.3F, -1.7F}), "  0  0 -1");
}

TEST(FieldWrite, LayoutsWithLiteralsGroupsAndRepeats) {
  const Layout time{"('20', 2I1, 1X, 3I1, 1X, 2I1, ':', 2I1, ':', 2I1)"};
  EXPECT_EQ(time.width(), 17);
  EXPECT_EQ(format_line(time, {1, 0, 2, 3, 1, 0, 7, 0, 5, 0, 0}), "2010 231 07:05:00");

  const Layout header{"(1X, I2, 1X, F4.1, 1X, 57Z1, I3, I2, I4, I3, 16I3)"};
  EXPECT_EQ(header.width(), 126);
  EXPECT_EQ(header.value_fields(), 2 + 57 + 4 + 16);

  const Layout group{"(7X, 3I2, 1X, I3, 2X, I2, 3(2X, I4), 1X, F9.4)"};
  EXPECT_EQ(format_line(group, {1, 2, 3, 100, 4, 1, 2, 3, 0.5}),
            "        1 2 3 100   4     1     2     3    0.5000");

  const Layout echo{"(A23, A5)"};
  EXPECT_EQ(format_line(echo, {"Station URSI Code: ", "ABCDE"}), "    Station URSI Code: ABCDE");
}

TEST(FieldWrite, ValuesRunOutAndReuse) {
  // Literals before the first value descriptor without a value are still written; trailing blank
  // columns are dropped.
  const Layout lit{"(1X, 'A=', I2, 3X, 'B=', I2)"};
  EXPECT_EQ(format_line(lit, {5}), " A= 5   B=");
  EXPECT_EQ(format_line(lit, {}), " A=");

  // More values than descriptors: the layout starts again on a new line.
  const Layout counts{"(1X, 3I2)"};
  std::vector<Value> v{1, 2, 3, 4, 5};
  WrittenLines w = write_layout(counts, v);
  ASSERT_EQ(w.lines.size(), 2U);
  EXPECT_EQ(w.lines[0], "  1 2 3");
  EXPECT_EQ(w.lines[1], "  4 5");

  // No values at all: an empty line (after its leading blank column, which nothing follows).
  EXPECT_EQ(format_line(counts, {}), "");

  const Layout two{"(A, /, A, $)"};
  WrittenLines t = write_layout(two, {"x", "y"});
  ASSERT_EQ(t.lines.size(), 2U);
  EXPECT_EQ(t.lines[1], "y");
  EXPECT_TRUE(t.open);
}

TEST(FieldWrite, FreeForm) {
  EXPECT_EQ(free_form({" Finishing processing after", 3, " Subcases."}),
            "  Finishing processing after 3  Subcases.");
  EXPECT_EQ(free_form({"qorv ver " QORV_VERSION " "}), " qorv ver " QORV_VERSION " ");
  EXPECT_EQ(free_form({}), " ");
}

TEST(FieldWrite, FixedLengthTexts) {
  EXPECT_EQ(fixed_text("AB", 5), "AB   ");
  EXPECT_EQ(fixed_text("KR835X", 5), "KR835");
  EXPECT_EQ(fixed_text("", 3), "   ");
  EXPECT_EQ(fixed_text("abc", 0), "");
}

TEST(FieldRead, ByLayout) {
  const Layout data{"(3X, I2, 1X, F5.1, F8.4, F6.1, 7I3)"};
  std::vector<ReadValue> out;
  int err = 0;
  ASSERT_TRUE(read_layout(data, "    1  40.0  4.3000 217.0 18  0  6  0  7  7  0", out, err));
  ASSERT_EQ(out.size(), 11U);
  EXPECT_EQ(out[0].int_value, 1);
  EXPECT_DOUBLE_EQ(out[2].real_value, 4.3);
  EXPECT_EQ(out[6].int_value, 6);
  EXPECT_FALSE(read_layout(data, "    1  40.0  4.3x00", out, err));
  EXPECT_EQ(err, 17);
}

}  // namespace
}  // namespace qorv::util
