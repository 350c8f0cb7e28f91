// The graph line of graph mode: template with frame and ticks, density content, level symbols.
#pragma once

#include <cstdint>
#include <string>

#include "stats/class_scales.h"
#include "stats/group_stats.h"
#include "util/console.h"

namespace qorv::report {

inline constexpr std::size_t kGraphLineLength = 140;  // columns 1..137 are printed
inline constexpr char kRuleCharacter = static_cast<char>(0xAE);

// BLANKLINE: fills `line` (140 characters, column c at index c - 1) with the template.
void BLANKLINE(std::string& line, std::int16_t GraphContent, bool new_day,
               const stats::GraphScales& scales);
// DENGRAPH: the density symbols of the bin just solved.
void DENGRAPH(std::int16_t GraphContent, std::string& line, std::int16_t Cleaning,
              const stats::GraphScales& scales, std::int16_t Count3D,
              const stats::GroupStats& stats, util::Console& console);
// STATGRAPH: the statistical content; draws nothing.
void STATGRAPH(std::int16_t GraphContent, std::string& line);
// OPTI: the level symbol of a level (clamped to 0..15).
char OPTI(int level);
// OPTICOUNT: the level symbol of a count.
char OPTICOUNT(int count);

}  // namespace qorv::report
