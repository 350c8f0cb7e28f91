// The graph line of graph mode: template with frame and ticks, density content, level symbols.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "stats/class_scales.h"
#include "stats/group_stats.h"
#include "util/console.h"

namespace qorv::report {

inline constexpr std::size_t kGraphLineLength = 140;  // columns 1..137 are printed
inline constexpr std::size_t kGraphLinePrinted = 137;
inline constexpr char kRuleCharacter = static_cast<char>(0xAE);
inline constexpr char kFrameCharacter = '|';
inline constexpr int kLevels = 16;  // levels 0..15

// The 16 count thresholds of the levels 0..15.
inline constexpr std::array<int, kLevels> kCountThresholds{
    0, 2, 5, 10, 20, 30, 50, 75, 100, 150, 200, 300, 500, 1000, 2000, 5000};

// The quantity rows (1 Vx, 2 Vy, 3 Vz, 4 Vh, 5 Va, 6 Vlos) a graph content shows, left to right.
struct GraphBlocks {
  std::array<int, 3> rows{};
  int count = 0;  // 0 for a content outside 1..10
};
GraphBlocks graph_blocks(std::int16_t GraphContent);

// BLANKLINE: fills `line` (140 characters, column c at index c - 1) with the template: blanks, on a
// new day the rule character from column 10 on, then per block its borders, the zero line of an
// odd (symmetric) axis and the tick marks.
void BLANKLINE(std::string& line, std::int16_t GraphContent, bool new_day,
               const stats::GraphScales& scales);
// DENGRAPH: the density symbols of the bin just solved: column 9 the level of Count3D, each class
// column the level of its share of the bin's 3-D velocities when that level reaches Cleaning.
void DENGRAPH(std::int16_t GraphContent, std::string& line, std::int16_t Cleaning,
              const stats::GraphScales& scales, std::int16_t Count3D,
              const stats::GroupStats& stats, util::Console& console);
// STATGRAPH: the statistical content; draws nothing.
void STATGRAPH(std::int16_t GraphContent, std::string& line);
// OPTI: the level symbol of a level (clamped to 0..15): the byte 128 + the code of the level's
// hexadecimal digit, 0xB0..0xB9 for 0..9 and 0xC1..0xC6 for 10..15.
char OPTI(int level);
// OPTICOUNT: the level symbol of a count: the highest level whose threshold is not above the
// count; a negative count gets level 15.
char OPTICOUNT(int count);

}  // namespace qorv::report
