// Screen plots: the plot commands of each reported bin and the drawing routines behind them.
#include "screen_plot/screen_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "util/coordinate_code.h"
#include "util/numeric.h"
#include "util/slot.h"
#include "util/text_field.h"

namespace qorv::screen_plot {
namespace {

// pi in single precision, for the degree-to-radian conversions (x pi / 180).
// The clock angle of one unit of time position: 2 pi / 86400 radians.
constexpr float kRadiansPerTimeUnit = 7.27220467524603e-05F;
// The quarter turn of PLTLINE and of the grid's ring points, radians.
constexpr float kQuarterTurn = 1.571F;
// The half turn of the radial marks, radians.
constexpr float kHalfTurn = 3.1416F;

// The trailing text of every command of the range 61..89.
constexpr std::string_view kOptionText = " OPTION ";
constexpr std::string_view kPressEnter = " Press enter to continue";

constexpr std::array<float, kScaleValues> kScaleValueTable{
    1.0F,    1.0F,    2.0F,    4.0F,    6.0F,    8.0F,    10.0F,   20.0F,   40.0F,
    60.0F,   80.0F,   100.0F,  200.0F,  400.0F,  600.0F,  800.0F,  1000.0F, 1200.0F,
    1400.0F, 1600.0F, 1800.0F, 2000.0F, 2200.0F, 2400.0F, 2600.0F, 2800.0F, 3000.0F};

// Labels 28..34, after the 27 scale labels.
constexpr std::array<std::string_view, kScaleLabels - kScaleValues> kNamedLabels{
    ".  UT", ".  LT", "CGLT ", ".  HR", "CGm  ", "Com  ", "Geo  "};
constexpr int kFirstCoordinateLabel = 32;
constexpr int kLastCoordinateLabel = 34;

// The scales of the four dials.
constexpr std::int32_t kDefaultVhScale = 3000;  // m/s, when MaxVh is not 1..32767
constexpr std::int32_t kDefaultVzScale = 200;   // m/s, when MaxVz is not 1..32767
constexpr std::int32_t kQualityScale = 4;
constexpr std::int32_t kLargestScale = 32767;
constexpr float kMaxQuality = 0.9999F;

// A ring of grid ticks: centre, ring radius R and tick length L (the ticks point inwards).
struct Ring {
  float cx;
  float cy;
  float radius;
  float length;
};
// Ticks every 15 degrees (25 steps, 0 and 360 both drawn).
constexpr std::array<Ring, 6> kCoarseRings{{{160.0F, 265.0F, 30.0F, 7.0F},
                                            {160.0F, 265.0F, 100.0F, 7.0F},
                                            {160.0F, 265.0F, 150.0F, 10.0F},
                                            {395.0F, 150.0F, 75.0F, 10.0F},
                                            {395.0F, 340.0F, 75.0F, 10.0F},
                                            {560.0F, 340.0F, 75.0F, 10.0F}}};
// Ticks every 5 degrees (73 steps).
constexpr std::array<Ring, 5> kFineRings{{{160.0F, 265.0F, 150.0F, 5.0F},
                                          {395.0F, 150.0F, 75.0F, 5.0F},
                                          {395.0F, 150.0F, 40.0F, 1.0F},
                                          {395.0F, 340.0F, 75.0F, 5.0F},
                                          {560.0F, 340.0F, 75.0F, 5.0F}}};

// A mark: the dial centre and the radius of its time point.
struct Dial {
  float cx;
  float cy;
  float radius;
};
constexpr Dial kVhDial{160.0F, 265.0F, 100.0F};
constexpr Dial kVzDial{395.0F, 150.0F, 40.0F};
constexpr Dial kQhDial{395.0F, 340.0F, 25.0F};
constexpr Dial kQzDial{560.0F, 340.0F, 25.0F};

// The reference segment: its length is the full scale of the horizontal velocity dial.
constexpr float kReferenceX = 490.0F;
constexpr float kReferenceY = 209.0F;
constexpr float kReferenceLength = 100.0F;

constexpr float kMarkScale = 100.0F;       // mark length of a value equal to the scale value
constexpr float kVhMarkLimit = 100.0F;     // longest horizontal velocity mark
constexpr float kVhRingSquare = 50000.0F;  // keeps the mark inside the ring of radius 150
constexpr float kVzMarkLimit = 35.0F;      // vertical velocity marks: -35..35
constexpr float kQualityMarkLimit = 50.0F;

constexpr int kStyleThin = 1;
constexpr int kStyleThick = 2;  // reference segment and horizontal velocity marks

void command(PlotDevice& device, std::int16_t code, std::int16_t a = 0, float e = 0.0F,
             float f = 0.0F, std::int32_t g = 0) {
  OZUXGR(code, a, 0, 0, e, f, g, device);
}

std::string font_description(std::string_view text) {
  return util::fixed_text(text, kFontDescriptionLength);
}

// The time labels of the dial: the hour dial in interval modes 1 and 2, the day dial otherwise.
void time_labels(PlotDevice& device, bool hour_dial) {
  if (hour_dial) {
    command(device, kCmdNormalFont, 31);
    command(device, kCmdNarrowFont, 31);
    return;
  }
  command(device, kCmdNarrowFont, 28);
}

// The label of the antenna coordinate system of a group code; 0 for a code of no system.
std::int16_t coordinate_label(std::int16_t group_code) {
  switch (util::coordinate_system(group_code)) {
    case util::CoordinateSystem::kCgm:
      return kFirstCoordinateLabel;
    case util::CoordinateSystem::kCom:
      return kFirstCoordinateLabel + 1;
    case util::CoordinateSystem::kGeo:
      return kFirstCoordinateLabel + 2;
    case util::CoordinateSystem::kNone:
      break;
  }
  return 0;
}

// The scale S of a velocity dial: the whole part of the limit, or the default outside 1..32767.
std::int32_t velocity_scale(float limit, std::int32_t fallback) {
  const std::int32_t s = util::trunc_to_int(limit);
  return (s >= 1 && s <= kLargestScale) ? s : fallback;
}

bool is_coordinate_label(std::int16_t a) {
  return a >= kFirstCoordinateLabel && a <= kLastCoordinateLabel;
}

}  // namespace

std::string normal_font() { return font_description("T'TMS RMN'H13W9B"); }
std::string narrow_font() { return font_description("T'TMS RMN'H13W8B"); }

float scale_value(int index) {
  if (index < 1 || index > kScaleValues) return 1.0F;
  return kScaleValueTable[util::slot(index)];
}

std::string scale_label(int index) {
  if (index >= 2 && index <= kScaleValues) {
    return util::fixed_text(std::to_string(static_cast<int>(scale_value(index))), 5);
  }
  if (index > kScaleValues && index <= kScaleLabels) {
    return std::string(kNamedLabels[util::slot(index - kScaleValues)]);
  }
  return std::string(5, ' ');
}

std::int16_t scale_index(std::int32_t scale) {
  if (scale >= 2 && scale <= 10) return static_cast<std::int16_t>(scale / 2 + 2);
  if (scale >= 11 && scale <= 100) return static_cast<std::int16_t>(scale / 20 + 7);
  if (scale >= 101 && scale <= 3000) return static_cast<std::int16_t>(scale / 200 + 12);
  // A scale above the largest scale value is shown on that largest scale (3000), not on the
  // default 1 m/s, which would push every mark to its limit.
  if (scale > 3000) return static_cast<std::int16_t>(kScaleValues);
  return 2;
}

std::int32_t time_position(const input::DigitSlots& d, std::int16_t interval_mode) {
  const std::int32_t hour = d.D(6) * 10 + d.D(7);
  const std::int32_t minute = d.D(8) * 10 + d.D(9);
  const std::int32_t second = d.D(10) * 10 + d.D(11);
  if (interval_mode != 1 && interval_mode != 2) return hour * 3600 + minute * 60 + second;
  // 0.4 x (minute x 3600 + second x 60) = 24 x the seconds within the hour.
  const std::int32_t scaled = minute * 3600 + second * 60;
  std::int32_t g = util::trunc_to_int(0.4F * static_cast<float>(scaled));
  if (g > 86400) g %= 86400;
  return g;
}

void OUTPUTGR(std::int16_t bin, PlotState& state, DrawingSurface& surface, const PlotView& view,
              util::Console& console) {
  static const util::Layout kIntervalTime{"(50X, A17)"};
  static const util::Layout kFirstTime{"(30X, A17)"};
  static const util::Layout kStation{"(1X, A20)"};

  PlotDevice device{surface, console};
  const options::RunOptions& opts = view.opts;
  const bool hour_dial = opts.IntervalMode == 1 || opts.IntervalMode == 2;

  if (!state.PlotStarted) {
    command(device, kCmdSetUp);
    state.FirstPlotTime = util::CTIME_(2, view.times);
    time_labels(device, hour_dial);
    state.PlotStarted = true;
  }
  // Bin -1 only sets the screen up; no other bin outside 1..25 has statistics to plot.
  if (bin < 1 || bin > sources::kMaxBins) {
    surface.flush();
    return;
  }
  const input::DigitSlots& digits = view.record.HeaderDigits;
  if (digits.D(1) == 0 && digits.D(2) == 0 && digits.D(5) == 0) {  // no usable time
    surface.flush();
    return;
  }
  const std::int32_t g = time_position(digits, opts.IntervalMode);

  console.text(util::format_line(kIntervalTime, {util::CTIME_(2, view.times)}));
  command(device, kCmdText);
  console.text(util::format_line(kFirstTime, {state.FirstPlotTime}));
  command(device, kCmdText);

  // The dial has wrapped past its start.
  const bool wrapped = state.PreviousTimePosition > g;
  if (wrapped) time_labels(device, hour_dial);
  const std::int16_t coordinates = coordinate_label(view.record.GroupCode);
  if (coordinates != 0) command(device, kCmdNormalFont, coordinates);

  const std::int32_t screen_plots = util::trunc_to_int(opts.option(options::kScreenPlots));
  if (wrapped && screen_plots > 1) {
    command(device, kCmdPause);
    const std::string station(opts.StationName.begin(), opts.StationName.end());
    console.text(util::format_line(kStation, {station}));
    command(device, kCmdText);
    if (screen_plots == 3) state.PlotStarted = false;  // the next call clears the screen
    console.text(kPressEnter);
    command(device, kCmdText);
    surface.flush();  // the finished turn is complete while the run waits
    (void)console.read_line();
    command(device, kCmdText);
  }
  state.PreviousTimePosition = g;

  const stats::GroupStats& st = view.stats;
  const float mean_vz = st.stat(bin, stats::kMean, stats::kVz);
  const float mean_vh = st.stat(bin, stats::kMean, stats::kVh);
  const float mean_va = st.stat(bin, stats::kMean, stats::kVa);
  const float sd_vz = st.stat(bin, stats::kDeviation, stats::kVz);
  const float sd_vh = st.stat(bin, stats::kDeviation, stats::kVh);
  const float sd_va = st.stat(bin, stats::kDeviation, stats::kVa);

  // Horizontal velocity.
  std::int16_t index = scale_index(velocity_scale(opts.MaxVh, kDefaultVhScale));
  command(device, kCmdScaleVh, index);
  command(device, kCmdMarkVh, index, mean_va, mean_vh, g);

  // Vertical velocity.
  index = scale_index(velocity_scale(opts.MaxVz, kDefaultVzScale));
  command(device, kCmdScaleVz, index);
  command(device, kCmdMarkVz, index, 0.0F, mean_vz, g);

  // Horizontal quality.
  index = scale_index(kQualityScale);
  command(device, kCmdScaleQh, index);
  if (mean_vh != 0.0F && mean_va != 0.0F) {
    float q = sd_va / mean_va + sd_vh / mean_vh;
    if (q > kMaxQuality) q = kMaxQuality;
    const float value = (1.0F - std::fabs(q)) * static_cast<float>(kQualityScale) / 2.0F;
    command(device, kCmdMarkQh, index, 0.0F, value, g);
  }

  // Vertical quality.
  index = scale_index(kQualityScale);
  command(device, kCmdScaleQz, index);
  if (mean_vz != 0.0F) {
    float q = std::fabs(sd_vz / mean_vz);
    if (q > kMaxQuality) q = kMaxQuality;
    const float value = (1.0F - q) * static_cast<float>(kQualityScale) / 2.0F;
    command(device, kCmdMarkQz, index, 0.0F, value, g);
  }

  surface.flush();
}

void OZUXGR(std::int16_t code, std::int16_t a, std::int16_t /*b*/, std::int16_t /*c*/, float e,
            float f, std::int32_t g, PlotDevice& device) {
  if (code >= 100) {
    EDPROGRAM(code);
    return;
  }
  if (code >= 61 && code <= 89) DRVELSCR(code, a, g, e, f, device);
}

void EDPROGRAM(std::int16_t /*code*/) {}

void DRVELSCR(std::int16_t code, std::int16_t a, std::int32_t g, float e, float f,
              PlotDevice& device) {
  if (code == kCmdSetUp) device.surface.clear();
  if (code >= kCmdSetUp && code <= kCmdNarrowFont) DRVLTT(code, a, device.surface);
  if (code == kCmdSetUp || code == kCmdGrid) VLGRGR(device.surface);
  if (code >= kCmdMarkVh && code <= kCmdMarkQz) PLTVELD(code, a, g, e, f, device.surface);
  device.console.text(kOptionText);
}

void DRVLTT(std::int16_t code, std::int16_t a, DrawingSurface& surface) {
  const bool has_label = a >= 1 && a <= kScaleLabels;
  switch (code) {
    case kCmdSetUp:
      surface.select_font(normal_font());
      return;
    case kCmdNormalFont:
      surface.select_font(normal_font());
      if (!has_label) return;
      if (is_coordinate_label(a)) {
        surface.text(kCoordinatePlace.x, kCoordinatePlace.y, scale_label(a));
        return;
      }
      surface.text(kVzTimeLabelPlace.x, kVzTimeLabelPlace.y, scale_label(a));
      return;
    case kCmdScaleVh:
      surface.text(kVhScalePlace.x, kVhScalePlace.y, scale_label(a) + " m/s");
      return;
    case kCmdScaleVz:
      surface.text(kVzScalePlace.x, kVzScalePlace.y, scale_label(a) + " m/s");
      return;
    case kCmdScaleQh:
      surface.text(kQhScalePlace.x, kQhScalePlace.y, scale_label(a) + "    ");
      return;
    case kCmdScaleQz:
      surface.text(kQzScalePlace.x, kQzScalePlace.y, scale_label(a) + "    ");
      return;
    case kCmdNarrowFont:
      surface.select_font(narrow_font());
      if (!has_label) return;
      if (is_coordinate_label(a)) {
        surface.text(kCoordinatePlace.x, kCoordinatePlace.y, scale_label(a));
        return;
      }
      surface.text(kVhTimeLabelPlace.x, kVhTimeLabelPlace.y, scale_label(a));
      return;
    default:
      return;
  }
}

void VLGRGR(DrawingSurface& surface) {
  const auto ticks = [&surface](int step_degrees, const auto& rings) {
    for (int t = 0; t <= 360; t += step_degrees) {
      const float r = static_cast<float>(t) * util::kPi / 180.0F;
      for (const Ring& ring : rings) {
        PLTLINE(kStyleThin, ring.cx + ring.radius * std::cos(r + kQuarterTurn),
                ring.cy + ring.radius * std::sin(r + kQuarterTurn), r, ring.length, surface);
      }
    }
  };
  ticks(15, kCoarseRings);
  ticks(5, kFineRings);
}

void PLTVELD(std::int16_t code, std::int16_t a, std::int32_t g, float e, float f,
             DrawingSurface& surface) {
  PLTLINE(kStyleThick, kReferenceX, kReferenceY, 0.0F, kReferenceLength, surface);
  const float phi = static_cast<float>(g) * kRadiansPerTimeUnit;
  const float azimuth = e * util::kPi / 180.0F;
  float length = f / scale_value(a) * kMarkScale;
  const float sin_phi = std::sin(phi);
  const float cos_phi = std::cos(phi);

  switch (code) {
    case kCmdMarkVh: {
      const float c = 200.0F * std::cos(phi + azimuth);
      length = std::min(length, (std::sqrt(c * c + kVhRingSquare) + c) / 2.0F);
      length = std::min(length, kVhMarkLimit);
      PLTLINE(kStyleThick, kVhDial.cx + kVhDial.radius * sin_phi,
              kVhDial.cy + kVhDial.radius * cos_phi, azimuth, length, surface);
      return;
    }
    case kCmdMarkVz:
      length = std::clamp(length, -kVzMarkLimit, kVzMarkLimit);
      PLTLINE(kStyleThin, kVzDial.cx + kVzDial.radius * sin_phi,
              kVzDial.cy + kVzDial.radius * cos_phi, kHalfTurn - phi, length, surface);
      return;
    case kCmdMarkQh:
      length = std::min(length, kQualityMarkLimit);
      PLTLINE(kStyleThin, kQhDial.cx + kQhDial.radius * sin_phi,
              kQhDial.cy + kQhDial.radius * cos_phi, kHalfTurn - phi, length, surface);
      return;
    case kCmdMarkQz:
      length = std::min(length, kQualityMarkLimit);
      PLTLINE(kStyleThin, kQzDial.cx + kQzDial.radius * sin_phi,
              kQzDial.cy + kQzDial.radius * cos_phi, kHalfTurn - phi, length, surface);
      return;
    default:
      return;
  }
}

void PLTLINE(int style, float x0, float y0, float angle, float length, DrawingSurface& surface) {
  surface.segment(style, x0, y0, x0 + length * std::cos(angle - kQuarterTurn),
                  y0 + length * std::sin(angle - kQuarterTurn));
}

}  // namespace qorv::screen_plot
