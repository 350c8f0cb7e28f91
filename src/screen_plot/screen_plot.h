// Screen plots: the drift of each reported bin on four dials.
//
// Surface units: x to the right, y downwards. The dials (centre, radius of the time point):
// horizontal velocity (160, 265) 100, vertical velocity (395, 150) 40, horizontal quality
// (395, 340) 25, vertical quality (560, 340) 25. A time position g (0..86400) is a clock angle
// g x 2 pi / 86400: 0 at the bottom of a dial, a quarter turn at its right-hand side.
#pragma once

#include <cstdint>
#include <string>

#include "input/sky_map.h"
#include "options/run_options.h"
#include "screen_plot/drawing_surface.h"
#include "stats/group_stats.h"
#include "util/console.h"
#include "util/time_code.h"

namespace qorv::screen_plot {

struct PlotState {
  bool PlotStarted = false;
  std::string FirstPlotTime = std::string(17, ' ');
  std::int32_t PreviousTimePosition = 0;
};

// The run records the plot reads.
struct PlotView {
  const options::RunOptions& opts;
  const stats::GroupStats& stats;
  const input::SkyMapRecord& record;  // HeaderDigits, GroupCode
  const util::RunTimes& times;
};

// Where plot commands go: the drawing surface, and the console for the plot texts (" OPTION ").
struct PlotDevice {
  DrawingSurface& surface;
  util::Console& console;
};

// Plot command codes.
inline constexpr std::int16_t kCmdSetUp = 61;       // clear, normal font, dial grid
inline constexpr std::int16_t kCmdNormalFont = 62;  // normal font, label a
inline constexpr std::int16_t kCmdScaleVh = 63;     // scale text of the horizontal velocity dial
inline constexpr std::int16_t kCmdScaleVz = 64;     // scale text of the vertical velocity dial
inline constexpr std::int16_t kCmdScaleQh = 65;     // scale text of the horizontal quality dial
inline constexpr std::int16_t kCmdScaleQz = 66;     // scale text of the vertical quality dial
inline constexpr std::int16_t kCmdNarrowFont = 67;  // narrow font, label a
inline constexpr std::int16_t kCmdGrid = 72;        // dial grid
inline constexpr std::int16_t kCmdMarkVh = 73;      // horizontal velocity mark
inline constexpr std::int16_t kCmdMarkVz = 74;      // vertical velocity mark
inline constexpr std::int16_t kCmdMarkQh = 75;      // horizontal quality mark
inline constexpr std::int16_t kCmdMarkQz = 76;      // vertical quality mark
inline constexpr std::int16_t kCmdText = 77;        // only the trailing " OPTION " text
inline constexpr std::int16_t kCmdPause = 78;       // only the trailing " OPTION " text

// Where the texts go (surface units, the left end of the text's base line).
struct TextPlace {
  float x;
  float y;
};
inline constexpr TextPlace kVhScalePlace{498.0F, 163.0F};  // beside the reference segment
inline constexpr TextPlace kVzScalePlace{355.0F, 62.0F};   // above the vertical velocity dial
inline constexpr TextPlace kQhScalePlace{373.0F, 440.0F};  // below the horizontal quality dial
inline constexpr TextPlace kQzScalePlace{538.0F, 440.0F};  // below the vertical quality dial
// The labels of commands 62 and 67: the antenna coordinate labels (32..34) above the right-hand
// side of the horizontal velocity dial; any other label (the time labels 28..31) of command 67
// below the time origin of the horizontal velocity dial, of command 62 below that of the vertical
// velocity dial.
inline constexpr TextPlace kCoordinatePlace{268.0F, 128.0F};
inline constexpr TextPlace kVhTimeLabelPlace{137.0F, 440.0F};
inline constexpr TextPlace kVzTimeLabelPlace{377.0F, 246.0F};

// The font descriptions: typeface, height 13, width 9 (normal) or 8 (narrow), bold; blank-padded.
inline constexpr std::size_t kFontDescriptionLength = 32;
std::string normal_font();
std::string narrow_font();

// Scale values 1..27 (m/s for the velocity dials); any other index gives 1.
inline constexpr int kScaleValues = 27;
float scale_value(int index);
// Scale labels, 5 characters: 1 blank, 2..27 the scale value left-aligned, 28 ".  UT",
// 29 ".  LT", 30 "CGLT ", 31 ".  HR", and the antenna coordinate labels 32 "CGm  ", 33 "Com  ",
// 34 "Geo  ". Any other index gives 5 blanks.
inline constexpr int kScaleLabels = 34;
std::string scale_label(int index);
// The scale index of a scale S: 2 by default; S 2..10: S div 2 + 2; 11..100: S div 20 + 7;
// 101..3000: S div 200 + 12; above 3000 the largest scale, 27.
std::int16_t scale_index(std::int32_t scale);

// The time position g of a record: its time of day in seconds; with interval mode 1 or 2, 24 x its
// seconds within the hour (reduced modulo 86400 when above 86400), so the dial spans one hour.
std::int32_t time_position(const input::DigitSlots& digits, std::int16_t interval_mode);

// OUTPUTGR: bin -1 sets the screen up; 1..25 plots that bin (any other bin: set-up only).
// The surface is flushed at the end of every call, and before the pause waits for Enter.
void OUTPUTGR(std::int16_t bin, PlotState& state, DrawingSurface& surface, const PlotView& view,
              util::Console& console);

// OZUXGR: one plot command. Codes from 100 go to EDPROGRAM, 61..89 to DRVELSCR, others do nothing.
// b and c are not read.
void OZUXGR(std::int16_t code, std::int16_t a, std::int16_t b, std::int16_t c, float e, float f,
            std::int32_t g, PlotDevice& device);
// EDPROGRAM: the commands from 100 on; it does nothing.
void EDPROGRAM(std::int16_t code);
// DRVELSCR: commands 61..89 (a: scale or label index, g: time position). Every command ends with
// the text " OPTION " on the console.
void DRVELSCR(std::int16_t code, std::int16_t a, std::int32_t g, float e, float f,
              PlotDevice& device);
// DRVLTT: fonts and texts of commands 61..67.
void DRVLTT(std::int16_t code, std::int16_t a, DrawingSurface& surface);
// VLGRGR: the dial grid, 6 x 25 + 5 x 73 tick segments.
void VLGRGR(DrawingSurface& surface);
// PLTVELD: the reference segment and one velocity or quality mark (codes 73..76); e in degrees.
void PLTVELD(std::int16_t code, std::int16_t a, std::int32_t g, float e, float f,
             DrawingSurface& surface);
// PLTLINE: the segment from (x0, y0) with length `length` at `angle` (radians; 0 towards
// decreasing y, 1.571 towards increasing x).
void PLTLINE(int style, float x0, float y0, float angle, float length, DrawingSurface& surface);

}  // namespace qorv::screen_plot
