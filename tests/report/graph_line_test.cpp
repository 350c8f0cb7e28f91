// Tests of the graph line: template, density content and level symbols.
#include "report/graph_line.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "options/run_options.h"
#include "stats/class_scales.h"
#include "support/capture_console.h"
#include "util/slot.h"

namespace qorv::report {
namespace {

constexpr char kBar = '|';
constexpr char kRule = kRuleCharacter;

char symbol(int level) { return static_cast<char>(level < 10 ? 0xB0 + level : 0xC1 + level - 10); }

// The scale table of a graph content with the default velocity scale (1000 m/s).
stats::GraphScales default_scales(std::int16_t content) {
  options::RunOptions opts;
  stats::GraphScales scales;
  stats::SCALEDGR(scales, 1, content, opts);
  return scales;
}

// The columns of a line that are not blank, with their characters.
std::map<int, char> marks(const std::string& line) {
  std::map<int, char> out;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] != ' ') out[static_cast<int>(i) + 1] = line[i];
  return out;
}

char at(const std::string& line, int column) { return line[util::slot(column)]; }

TEST(Blankline, Content1DefaultScaleBlocksZeroLineAndTicks) {
  const stats::GraphScales scales = default_scales(1);
  std::string line;
  BLANKLINE(line, 1, false, scales);
  ASSERT_EQ(line.size(), kGraphLineLength);

  std::map<int, char> expected;
  // Va: 60 classes, columns 10..70, ticks every 5 classes, no zero line (even).
  expected[10] = kBar;
  expected[70] = kBar;
  for (int c = 15; c <= 65; c += 5) expected[c] = kRule;
  // Vh: 40 classes, columns 73..113.
  expected[73] = kBar;
  expected[113] = kBar;
  for (int c = 78; c <= 108; c += 5) expected[c] = kRule;
  // Vz: 21 classes, columns 116..137, zero line at 126, ticks 5 classes either side.
  expected[116] = kBar;
  expected[137] = kBar;
  expected[126] = kBar;
  expected[121] = kRule;
  expected[131] = kRule;
  EXPECT_EQ(marks(line), expected);
}

TEST(Blankline, Content6SymmetricAxesTickOutwardsFromTheZeroLine) {
  std::string line;
  BLANKLINE(line, 6, false, default_scales(6));
  // Vx: 51 classes from column 10, zero line at 35, ticks at 35 -+ 5, 10, 15, 20.
  EXPECT_EQ(at(line, 10), kBar);
  EXPECT_EQ(at(line, 35), kBar);
  EXPECT_EQ(at(line, 61), kBar);
  for (int k : {5, 10, 15, 20}) {
    EXPECT_EQ(at(line, 35 - k), kRule) << k;
    EXPECT_EQ(at(line, 35 + k), kRule) << k;
  }
  EXPECT_EQ(at(line, 35 - 25), kBar);  // the border, not a tick
  // Vz's right border (column 139) lies beyond the printed 137 columns but inside the buffer.
  EXPECT_EQ(at(line, 118), kBar);
  EXPECT_EQ(at(line, 128), kBar);
  EXPECT_EQ(at(line, 139), kBar);
}

// The frame and tick columns of every other content with the default scale, as column lists:
// the blocks start at column 10 and follow each other with two free columns between them.
TEST(Blankline, Contents2To10DefaultScaleBordersZeroLinesAndTicks) {
  struct Ticks {
    int first;
    int last;
    int every;
  };
  struct Case {
    std::int16_t content;
    std::vector<int> bars;     // borders and zero lines
    std::vector<Ticks> ticks;  // rule characters
  };
  const Case kCases[] = {
      // Va: 120 classes, columns 10..130, a tick every 5 classes.
      {2, {10, 130}, {{15, 125, 5}}},
      // Vh: 120 classes, a tick every 6 classes.
      {3, {10, 130}, {{16, 124, 6}}},
      // Vz: 121 classes, columns 10..131, zero line at 70, ticks 6 classes apart either side.
      {4, {10, 70, 131}, {{16, 64, 6}, {76, 124, 6}}},
      // Va: 72 classes, columns 10..82; Vh: 50 classes, columns 85..135.
      {5, {10, 82, 85, 135}, {{16, 76, 6}, {90, 130, 5}}},
      // Vx and Vy: 51 classes, columns 10..61 and 64..115; Vz: 21 classes, columns 118..139.
      {6,
       {10, 35, 61, 64, 89, 115, 118, 128, 139},
       {{15, 30, 5}, {40, 55, 5}, {69, 84, 5}, {94, 109, 5}, {123, 123, 1}, {133, 133, 1}}},
      // Vx, then Vy: 121 classes each, as Vz of content 4.
      {7, {10, 70, 131}, {{16, 64, 6}, {76, 124, 6}}},
      {8, {10, 70, 131}, {{16, 64, 6}, {76, 124, 6}}},
      // Vx and Vy: 61 classes, columns 10..71 (zero line 40) and 74..135 (zero line 104).
      {9, {10, 40, 71, 74, 104, 135}, {{16, 34, 6}, {46, 64, 6}, {80, 98, 6}, {110, 128, 6}}},
      // Vlos: 120 classes, a tick every 6 classes.
      {10, {10, 130}, {{16, 124, 6}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.content);
    std::map<int, char> expected;
    for (int b : c.bars) expected[b] = kBar;
    for (const Ticks& t : c.ticks)
      for (int col = t.first; col <= t.last; col += t.every) expected[col] = kRule;
    std::string line;
    BLANKLINE(line, c.content, false, default_scales(c.content));
    ASSERT_EQ(line.size(), kGraphLineLength);
    EXPECT_EQ(marks(line), expected);
  }
}

TEST(Blankline, DayChangeRulesEveryBlankColumnFrom10AndKeepsTheFrame) {
  const stats::GraphScales scales = default_scales(1);
  std::string plain;
  std::string day;
  BLANKLINE(plain, 1, false, scales);
  BLANKLINE(day, 1, true, scales);
  for (int c = 1; c <= static_cast<int>(kGraphLineLength); ++c) {
    SCOPED_TRACE(c);
    if (c < 10)
      EXPECT_EQ(at(day, c), ' ');
    else if (at(plain, c) == ' ')
      EXPECT_EQ(at(day, c), kRule);
    else
      EXPECT_EQ(at(day, c), at(plain, c));
  }
}

TEST(Blankline, ZeroTickSpacingDrawsFramesWithoutTicks) {
  stats::GraphScales scales = default_scales(4);
  scales.GraphTick[2] = 0;  // Vz
  std::string line;
  BLANKLINE(line, 4, false, scales);
  EXPECT_EQ(marks(line), (std::map<int, char>{{10, kBar}, {70, kBar}, {131, kBar}}));
}

TEST(Blankline, ContentOutsideTheTableGivesABlankLine) {
  std::string line;
  BLANKLINE(line, 11, false, default_scales(1));
  EXPECT_EQ(line, std::string(kGraphLineLength, ' '));
}

TEST(Opti, LevelSymbolsAreSingleBytesClampedTo0To15) {
  for (int level = 0; level <= 15; ++level) EXPECT_EQ(OPTI(level), symbol(level)) << level;
  EXPECT_EQ(static_cast<unsigned char>(OPTI(9)), 0xB9);
  EXPECT_EQ(static_cast<unsigned char>(OPTI(10)), 0xC1);
  EXPECT_EQ(OPTI(-3), symbol(0));
  EXPECT_EQ(OPTI(16), symbol(15));
}

TEST(Opticount, HighestThresholdNotAboveTheCount) {
  struct Case {
    int count;
    int level;
  };
  constexpr Case kCases[] = {{0, 0},     {1, 0},     {2, 1},      {3, 1},  {4, 1},    {5, 2},
                             {9, 2},     {10, 3},    {74, 6},     {75, 7}, {999, 12}, {1000, 13},
                             {4999, 14}, {5000, 15}, {32767, 15}, {-1, 15}};
  for (const Case& c : kCases) EXPECT_EQ(OPTICOUNT(c.count), symbol(c.level)) << c.count;
}

class DengraphTest : public ::testing::Test {
 protected:
  std::unique_ptr<stats::GroupStats> stats = std::make_unique<stats::GroupStats>();
  test::CaptureConsole console;

  void set(int row, int cls, std::int16_t count) {
    stats->Histogram[util::slot(row)][util::slot(cls)] = count;
  }
};

TEST_F(DengraphTest, ThreeVelocitiesInOneClassOfContent4) {
  const stats::GraphScales scales = default_scales(4);
  set(3, 60, 3);  // Vz class 60 (0 m/s): the zero line's column
  std::string line;
  BLANKLINE(line, 4, false, scales);
  DENGRAPH(4, line, 0, scales, 3, *stats, console);
  EXPECT_EQ(at(line, 9), symbol(1));    // 3 is at least 2 and below 5
  EXPECT_EQ(at(line, 70), symbol(15));  // 3 x 16 / 3 = 16, printed as 15
  EXPECT_EQ(console.out(), "");
}

TEST_F(DengraphTest, CleaningSelectsTheClassesDrawn) {
  const stats::GraphScales scales = default_scales(2);  // Va: 120 classes from column 10
  // Count3D 100: class -> count and its level IROUND(count x 16 / 100).
  set(5, 1, 1);    // 0.16 -> level 0
  set(5, 2, 4);    // 0.64 -> level 1
  set(5, 3, 90);   // 14.4 -> level 14
  set(5, 4, 91);   // 14.56 -> level 15
  set(5, 5, 100);  // 16 -> level 16, printed as 15
  set(5, 6, 0);    // empty: never drawn
  struct Case {
    std::int16_t cleaning;
    std::map<int, char> drawn;  // class columns 11..16
  };
  const Case kCases[] = {
      {0, {{11, symbol(0)}, {12, symbol(1)}, {13, symbol(14)}, {14, symbol(15)}, {15, symbol(15)}}},
      {1, {{12, symbol(1)}, {13, symbol(14)}, {14, symbol(15)}, {15, symbol(15)}}},
      {15, {{14, symbol(15)}, {15, symbol(15)}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cleaning);
    std::string line(kGraphLineLength, ' ');
    DENGRAPH(2, line, c.cleaning, scales, 100, *stats, console);
    std::map<int, char> m = marks(line);
    EXPECT_EQ(m[9], symbol(8));  // 100 velocities
    m.erase(9);
    EXPECT_EQ(m, c.drawn);
  }
}

TEST_F(DengraphTest, BlocksFollowEachOtherWithTwoFreeColumns) {
  const stats::GraphScales scales = default_scales(1);
  set(5, 60, 10);  // Va last class: column 70, on the right border
  set(4, 1, 10);   // Vh first class: column 74
  set(3, 21, 10);  // Vz last class: column 137
  std::string line;
  BLANKLINE(line, 1, false, scales);
  DENGRAPH(1, line, 0, scales, 30, *stats, console);
  EXPECT_EQ(at(line, 70), symbol(5));  // IROUND(10 x 16 / 30) = IROUND(5.33)
  EXPECT_EQ(at(line, 74), symbol(5));
  EXPECT_EQ(at(line, 137), symbol(5));
  EXPECT_EQ(at(line, 9), symbol(5));  // 30 velocities
}

// The second block of a two-block content starts three columns after the first one's right
// border: its class 1 stands one column after its left border.
TEST_F(DengraphTest, SecondBlockOfTwoBlockContentsStartsAfterTheFirst) {
  struct Case {
    std::int16_t content;
    int first_row;    // quantity of the first block
    int first_last;   // its last class
    int second_row;   // quantity of the second block
    int last_column;  // column of the first block's last class (its right border)
    int second_left;  // the second block's left border
  };
  const Case kCases[] = {
      {5, 5, 72, 4, 82, 85},  // Va (72 classes), then Vh
      {9, 1, 61, 2, 71, 74},  // Vx (61 classes), then Vy
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.content);
    stats = std::make_unique<stats::GroupStats>();
    const stats::GraphScales scales = default_scales(c.content);
    set(c.first_row, c.first_last, 4);  // 4 x 16 / 8 = level 8
    set(c.second_row, 1, 2);            // 2 x 16 / 8 = level 4
    set(c.second_row, 2, 1);            // level 2
    std::string line;
    BLANKLINE(line, c.content, false, scales);
    std::string template_line = line;
    DENGRAPH(c.content, line, 0, scales, 8, *stats, console);
    EXPECT_EQ(at(line, 9), symbol(2));  // 8 velocities
    EXPECT_EQ(at(line, c.last_column), symbol(8));
    EXPECT_EQ(at(line, c.second_left), kBar);
    EXPECT_EQ(at(line, c.second_left + 1), symbol(4));
    EXPECT_EQ(at(line, c.second_left + 2), symbol(2));
    // Nothing else changes.
    for (int col : {9, c.last_column, c.second_left + 1, c.second_left + 2})
      template_line[util::slot(col)] = line[util::slot(col)];
    EXPECT_EQ(line, template_line);
  }
}

TEST_F(DengraphTest, NoVelocitiesLeavesTheLineUnchanged) {
  const stats::GraphScales scales = default_scales(1);
  set(5, 1, 10);
  std::string line;
  BLANKLINE(line, 1, false, scales);
  const std::string before = line;
  DENGRAPH(1, line, 0, scales, 0, *stats, console);
  EXPECT_EQ(line, before);
}

TEST_F(DengraphTest, InvalidContentWritesTheConsoleLineAndLeavesTheLine) {
  const stats::GraphScales scales = default_scales(1);
  std::string line(kGraphLineLength, ' ');
  DENGRAPH(12, line, 0, scales, 5, *stats, console);
  EXPECT_EQ(line, std::string(kGraphLineLength, ' '));
  EXPECT_EQ(console.out(), "  DENGRAPH -- Invalid content option: 12\n");
}

TEST(Statgraph, DrawsNothing) {
  std::string line;
  BLANKLINE(line, 1, true, default_scales(1));
  const std::string before = line;
  STATGRAPH(1, line);
  EXPECT_EQ(line, before);
}

}  // namespace
}  // namespace qorv::report
