// The graph line of graph mode: template with frame and ticks, density content, level symbols.
#include "report/graph_line.h"

#include <algorithm>

#include "util/numeric.h"
#include "util/slot.h"
#include "util/text_field.h"

namespace qorv::report {
namespace {

// Quantity rows shown by the graph contents 1..10.
constexpr std::array<GraphBlocks, stats::kGraphContents> kContentBlocks{{
    {{5, 4, 3}, 3},  // 1: Va, Vh, Vz
    {{5, 0, 0}, 1},  // 2: Va
    {{4, 0, 0}, 1},  // 3: Vh
    {{3, 0, 0}, 1},  // 4: Vz
    {{5, 4, 0}, 2},  // 5: Va, Vh
    {{1, 2, 3}, 3},  // 6: Vx, Vy, Vz
    {{1, 0, 0}, 1},  // 7: Vx
    {{2, 0, 0}, 1},  // 8: Vy
    {{1, 2, 0}, 2},  // 9: Vx, Vy
    {{6, 0, 0}, 1},  // 10: Vlos
}};

// Blocks are laid out from column 10; columns 1..9 hold the labels and the count symbol.
constexpr long long kFirstBlockColumn = 10;
// Two free columns separate the right border of a block from the left border of the next.
constexpr long long kBlockGap = 3;

// Sets column `column` (1-based) of the line; a column outside the 140 is not drawn, so no axis
// of any size can reach past the buffer.
void put(std::string& line, long long column, char c) {
  if (column >= 1 && column <= static_cast<long long>(line.size())) line[util::slot(column)] = c;
}

}  // namespace

GraphBlocks graph_blocks(std::int16_t GraphContent) {
  if (GraphContent < 1 || GraphContent > stats::kGraphContents) return {};
  return kContentBlocks[util::slot(GraphContent)];
}

void BLANKLINE(std::string& line, std::int16_t GraphContent, bool new_day,
               const stats::GraphScales& scales) {
  line.assign(kGraphLineLength, ' ');
  if (new_day) std::fill(line.begin() + (kFirstBlockColumn - 1), line.end(), kRuleCharacter);

  const auto last = static_cast<long long>(kGraphLineLength);
  const GraphBlocks blocks = graph_blocks(GraphContent);
  long long s = kFirstBlockColumn;
  for (int b = 0; b < blocks.count; ++b) {
    const std::size_t q = util::slot(blocks.rows[static_cast<std::size_t>(b)]);
    const long long n = scales.GraphClasses[q];
    const long long t = scales.GraphTick[q];
    if (n <= 0) continue;
    put(line, s, kFrameCharacter);
    put(line, s + n, kFrameCharacter);
    // A tick spacing of 0 (or less) draws no ticks rather than looping without end.
    if (n % 2 == 1) {
      // An odd number of classes is a symmetric axis: its middle column is the zero line.
      const long long m = n / 2;
      put(line, s + m, kFrameCharacter);
      if (t > 0) {
        for (long long k = t; k <= m - t; k += t) {
          if (s + m - k < 1 && s + m + k > last) break;
          put(line, s + m - k, kRuleCharacter);
          put(line, s + m + k, kRuleCharacter);
        }
      }
    } else if (t > 0) {
      for (long long k = t; k <= n - t; k += t) {
        if (s + k > last) break;
        put(line, s + k, kRuleCharacter);
      }
    }
    s = s + n + kBlockGap;
  }
}

void DENGRAPH(std::int16_t GraphContent, std::string& line, std::int16_t Cleaning,
              const stats::GraphScales& scales, std::int16_t Count3D,
              const stats::GroupStats& stats, util::Console& console) {
  if (Count3D == 0) return;
  const GraphBlocks blocks = graph_blocks(GraphContent);
  if (blocks.count == 0) {
    console.line(util::free_form({" DENGRAPH -- Invalid content option:", GraphContent}));
    return;
  }
  put(line, 9, OPTICOUNT(Count3D));

  const auto last = static_cast<long long>(kGraphLineLength);
  long long s = kFirstBlockColumn;
  for (int b = 0; b < blocks.count; ++b) {
    const std::size_t q = util::slot(blocks.rows[static_cast<std::size_t>(b)]);
    const long long n = scales.GraphClasses[q];
    // The histogram holds at most 180 classes per quantity; columns past the line are not drawn.
    const long long drawn = std::min<long long>(n, stats::kMaxClasses);
    for (long long c = 1; c <= drawn && s + c <= last; ++c) {
      const std::int16_t h = stats.Histogram[q][util::slot(c)];
      const std::int32_t level =
          util::IROUND(static_cast<float>(h) * 16.0F / static_cast<float>(Count3D));
      // A level of 16 (every velocity in one class) prints as level 15 through OPTI.
      if (h > 0 && level >= Cleaning) put(line, s + c, OPTI(level));
    }
    s = s + n + kBlockGap;
  }
}

void STATGRAPH(std::int16_t, std::string&) {}

char OPTI(int level) {
  const int l = std::clamp(level, 0, kLevels - 1);
  const char digit = l < 10 ? static_cast<char>('0' + l) : static_cast<char>('A' + (l - 10));
  return static_cast<char>(128 + digit);
}

char OPTICOUNT(int count) {
  if (count < 0) return OPTI(kLevels - 1);
  int level = 0;
  for (int i = 0; i < kLevels; ++i) {
    if (kCountThresholds[static_cast<std::size_t>(i)] <= count) level = i;
  }
  return OPTI(level);
}

}  // namespace qorv::report
