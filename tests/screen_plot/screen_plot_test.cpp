// The screen plot commands: time positions, the wrap pause, the marks of the four dials, the grid.
#include "screen_plot/screen_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "recording_surface.h"
#include "support/capture_console.h"
#include "util/slot.h"

namespace qorv::screen_plot {
namespace {

using testing::RecordingSurface;
using testing::Segment;

constexpr double kTwoPi = 6.283185307179586;

struct Point {
  double x;
  double y;
};
struct DialGeometry {
  Point centre;
  double radius;  // of the time point
};
constexpr DialGeometry kVh{{160, 265}, 100};
constexpr DialGeometry kVz{{395, 150}, 40};
constexpr DialGeometry kQh{{395, 340}, 25};
constexpr DialGeometry kQz{{560, 340}, 25};

double distance(Point a, double x, double y) { return std::hypot(x - a.x, y - a.y); }

bool is_reference(const Segment& s) {
  return s.style == 2 && std::fabs(s.x0 - 490.0) < 1e-3 && std::fabs(s.y0 - 209.0) < 1e-3;
}

class PlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opts.IntervalMode = 3;
    opts.OptionTable[options::kScreenPlots] = 1;
    record.GroupCode = 7;  // a geographic antenna frame
    at(6, 0, 0);
  }

  // The current record and the interval start at hh:mm:ss of day 231 of 2010.
  void at(int h, int m, int s) {
    const int d[11] = {1, 0, 2, 3, 1, h / 10, h % 10, m / 10, m % 10, s / 10, s % 10};
    for (int i = 0; i < 11; ++i) record.HeaderDigits.set(i + 1, static_cast<std::int16_t>(d[i]));
    char text[32];
    std::snprintf(text, sizeof text, "2010 231 %02d:%02d:%02d", h, m, s);
    times.IntervalStartText = util::time_field(text);
  }

  // Mean (statistic 1) and deviation (statistic 2) of Vz, Vh and Va of a bin.
  void drift(int bin, float vz, float vh, float va, float sd_vz = 0.0F, float sd_vh = 0.0F,
             float sd_va = 0.0F) {
    auto& t = stats.table[util::slot(bin)];
    t[0][0] = vz;
    t[0][1] = vh;
    t[0][2] = va;
    t[1][0] = sd_vz;
    t[1][1] = sd_vh;
    t[1][2] = sd_va;
  }

  void plot(std::int16_t bin) {
    const PlotView view{opts, stats, record, times};
    OUTPUTGR(bin, state, surface, view, console);
  }

  // The set-up is done and forgotten; then the bin is plotted.
  void plot_alone(std::int16_t bin) {
    plot(-1);
    surface.forget();
    console.clear();
    plot(bin);
  }

  // The mark of a dial among the segments of the last plot, if any.
  std::optional<Segment> mark(const DialGeometry& dial) const {
    for (const Segment& s : surface.segments) {
      if (!is_reference(s) && std::fabs(distance(dial.centre, s.x0, s.y0) - dial.radius) < 1e-3) {
        return s;
      }
    }
    return std::nullopt;
  }

  options::RunOptions opts;
  stats::GroupStats stats;
  input::SkyMapRecord record;
  util::RunTimes times;
  PlotState state;
  RecordingSurface surface;
  test::CaptureConsole console;
};

TEST(TimePosition, DayDialAndHourDial) {
  struct Case {
    std::int16_t mode;
    int hour, minute, second;  // two digits each; digits above 9 as the reader may deliver them
    std::int32_t g;
  };
  constexpr Case kCases[] = {
      {3, 6, 0, 0, 6 * 3600},
      {4, 6, 0, 0, 6 * 3600},
      {1, 10, 15, 30, 22320},
      {2, 10, 15, 30, 22320},
      {3, 23, 59, 59, 86399},
      {1, 23, 59, 59, 86376},
      {1, 0, 0, 0, 0},
      {3, 0, 0, 0, 0},
      // minute and second 99: 0.4 x (99 x 3600 + 99 x 60) = 144936, reduced modulo 86400
      {1, 0, 99, 99, 58536},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << "mode " << c.mode << " " << c.hour << ":" << c.minute << ":" << c.second);
    input::DigitSlots d;
    d.set(6, static_cast<std::int16_t>(c.hour / 10));
    d.set(7, static_cast<std::int16_t>(c.hour % 10));
    d.set(8, static_cast<std::int16_t>(c.minute / 10));
    d.set(9, static_cast<std::int16_t>(c.minute % 10));
    d.set(10, static_cast<std::int16_t>(c.second / 10));
    d.set(11, static_cast<std::int16_t>(c.second % 10));
    EXPECT_EQ(time_position(d, c.mode), c.g);
  }
}

TEST(ScaleTables, IndicesValuesAndLabels) {
  struct Case {
    std::int32_t scale;
    std::int16_t index;
  };
  constexpr Case kIndices[] = {{1, 2},     {2, 3},     {4, 4},     {10, 7},     {11, 7},
                               {20, 8},    {100, 12},  {101, 12},  {200, 13},   {1000, 17},
                               {2999, 26}, {3000, 27}, {3001, 27}, {32767, 27}, {0, 2}};
  for (const Case& c : kIndices) {
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(scale_index(c.scale), c.index);
  }
  EXPECT_FLOAT_EQ(scale_value(1), 1.0F);
  EXPECT_FLOAT_EQ(scale_value(4), 4.0F);
  EXPECT_FLOAT_EQ(scale_value(13), 200.0F);
  EXPECT_FLOAT_EQ(scale_value(27), 3000.0F);
  EXPECT_FLOAT_EQ(scale_value(0), 1.0F);
  EXPECT_FLOAT_EQ(scale_value(28), 1.0F);

  EXPECT_EQ(scale_label(1), "     ");
  EXPECT_EQ(scale_label(2), "1    ");
  EXPECT_EQ(scale_label(12), "100  ");
  EXPECT_EQ(scale_label(27), "3000 ");
  EXPECT_EQ(scale_label(28), ".  UT");
  EXPECT_EQ(scale_label(29), ".  LT");
  EXPECT_EQ(scale_label(30), "CGLT ");
  EXPECT_EQ(scale_label(31), ".  HR");
  EXPECT_EQ(scale_label(32), "CGm  ");
  EXPECT_EQ(scale_label(33), "Com  ");
  EXPECT_EQ(scale_label(34), "Geo  ");
  EXPECT_EQ(scale_label(0), "     ");
  EXPECT_EQ(scale_label(35), "     ");

  EXPECT_EQ(normal_font(), "T'TMS RMN'H13W9B" + std::string(16, ' '));
  EXPECT_EQ(narrow_font(), "T'TMS RMN'H13W8B" + std::string(16, ' '));
}

TEST(Grid, TicksOfEveryRing) {
  RecordingSurface surface;
  VLGRGR(surface);
  ASSERT_EQ(surface.segments.size(), 6U * 25U + 5U * 73U);

  // Every tick starts on its ring and points straight inwards by its length.
  struct Ring {
    Point centre;
    double radius, length;
    std::size_t ticks;
  };
  constexpr Ring kRings[] = {
      {{160, 265}, 30, 7, 25},  {{160, 265}, 100, 7, 25}, {{160, 265}, 150, 10, 25},
      {{395, 150}, 75, 10, 25}, {{395, 340}, 75, 10, 25}, {{560, 340}, 75, 10, 25},
      {{160, 265}, 150, 5, 73}, {{395, 150}, 75, 5, 73},  {{395, 150}, 40, 1, 73},
      {{395, 340}, 75, 5, 73},  {{560, 340}, 75, 5, 73}};
  std::size_t matched = 0;
  for (const Ring& r : kRings) {
    std::size_t n = 0;
    for (const Segment& s : surface.segments) {
      if (std::fabs(distance(r.centre, s.x0, s.y0) - r.radius) < 1e-3 &&
          std::fabs(s.length() - r.length) < 1e-3 &&
          std::fabs(distance(r.centre, s.x1, s.y1) - (r.radius - r.length)) < 2e-3) {
        ++n;
      }
    }
    SCOPED_TRACE(::testing::Message()
                 << r.centre.x << "," << r.centre.y << " R " << r.radius << " L " << r.length);
    EXPECT_EQ(n, r.ticks);
    matched += n;
  }
  EXPECT_EQ(matched, surface.segments.size());
  for (const Segment& s : surface.segments) EXPECT_EQ(s.style, 1);

  // A few end points: angle 0 starts at the bottom of the ring, 90 degrees at its left.
  const auto has = [&surface](double x0, double y0, double x1, double y1) {
    for (const Segment& s : surface.segments) {
      // 1.571 for a quarter turn moves the points by up to 0.03.
      if (std::fabs(s.x0 - x0) < 0.05 && std::fabs(s.y0 - y0) < 0.05 &&
          std::fabs(s.x1 - x1) < 0.05 && std::fabs(s.y1 - y1) < 0.05) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(has(160, 295, 160, 288));  // (160, 265) R 30 L 7 at 0 degrees
  EXPECT_TRUE(has(10, 265, 20, 265));    // (160, 265) R 150 L 10 at 90 degrees
  EXPECT_TRUE(has(160, 115, 160, 125));  // (160, 265) R 150 L 10 at 180 degrees
  EXPECT_TRUE(has(635, 340, 630, 340));  // (560, 340) R 75 L 5 at 270 degrees
  EXPECT_TRUE(has(395, 110, 395, 111));  // (395, 150) R 40 L 1 at 180 degrees
}

TEST(Commands, DispatchAndTrailingText) {
  struct Case {
    std::int16_t code;
    std::int16_t a;
    int clears;
    std::size_t fonts, segments;
    const char* text;  // the one text written, or nullptr
    TextPlace place;
    bool option_text;
  };
  const Case kCases[] = {
      {60, 0, 0, 0, 0, nullptr, {}, false},
      {61, 0, 1, 1, 515, nullptr, {}, true},
      {62, 28, 0, 1, 0, ".  UT", kVzTimeLabelPlace, true},
      {62, 33, 0, 1, 0, "Com  ", kCoordinatePlace, true},
      {62, 0, 0, 1, 0, nullptr, {}, true},
      {62, 35, 0, 1, 0, nullptr, {}, true},
      {63, 27, 0, 0, 0, "3000  m/s", kVhScalePlace, true},
      {64, 13, 0, 0, 0, "200   m/s", kVzScalePlace, true},
      {65, 4, 0, 0, 0, "4        ", kQhScalePlace, true},
      {66, 4, 0, 0, 0, "4        ", kQzScalePlace, true},
      {67, 31, 0, 1, 0, ".  HR", kVhTimeLabelPlace, true},
      {67, 34, 0, 1, 0, "Geo  ", kCoordinatePlace, true},
      {68, 0, 0, 0, 0, nullptr, {}, true},
      {72, 0, 0, 0, 515, nullptr, {}, true},
      {73, 27, 0, 0, 2, nullptr, {}, true},
      {74, 13, 0, 0, 2, nullptr, {}, true},
      {75, 4, 0, 0, 2, nullptr, {}, true},
      {76, 4, 0, 0, 2, nullptr, {}, true},
      {77, 0, 0, 0, 0, nullptr, {}, true},
      {78, 0, 0, 0, 0, nullptr, {}, true},
      {89, 0, 0, 0, 0, nullptr, {}, true},
      {90, 0, 0, 0, 0, nullptr, {}, false},
      {100, 0, 0, 0, 0, nullptr, {}, false},
      {150, 27, 0, 0, 0, nullptr, {}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " a " << c.a);
    RecordingSurface surface;
    test::CaptureConsole console;
    PlotDevice device{surface, console};
    OZUXGR(c.code, c.a, 0, 0, 0.0F, 10.0F, 0, device);
    EXPECT_EQ(surface.clears, c.clears);
    EXPECT_EQ(surface.fonts.size(), c.fonts);
    EXPECT_EQ(surface.segments.size(), c.segments);
    if (c.text == nullptr) {
      EXPECT_TRUE(surface.texts.empty());
    } else {
      ASSERT_EQ(surface.texts.size(), 1U);
      EXPECT_EQ(surface.texts[0].text, c.text);
      EXPECT_FLOAT_EQ(surface.texts[0].x, c.place.x);
      EXPECT_FLOAT_EQ(surface.texts[0].y, c.place.y);
    }
    EXPECT_EQ(console.out(), c.option_text ? " OPTION " : "");
  }
  // The mark segments: the reference segment first, then the mark; the horizontal velocity mark
  // is drawn thick, the others thin.
  RecordingSurface surface;
  test::CaptureConsole console;
  PlotDevice device{surface, console};
  for (std::int16_t code = 73; code <= 76; ++code) OZUXGR(code, 4, 0, 0, 0.0F, 1.0F, 0, device);
  ASSERT_EQ(surface.segments.size(), 8U);
  for (std::size_t i = 0; i < 8; i += 2) {
    EXPECT_TRUE(is_reference(surface.segments[i]));
    EXPECT_NEAR(surface.segments[i].x1, 490.0, 0.03);  // 100 x cos(-1.571)
    EXPECT_NEAR(surface.segments[i].y1, 109.0, 1e-3);
  }
  EXPECT_EQ(surface.segments[1].style, 2);
  EXPECT_EQ(surface.segments[3].style, 1);
  EXPECT_EQ(surface.segments[5].style, 1);
  EXPECT_EQ(surface.segments[7].style, 1);
}

TEST_F(PlotTest, SetUpOnceThenEveryBin) {
  plot(-1);
  EXPECT_TRUE(state.PlotStarted);
  EXPECT_EQ(state.FirstPlotTime, "2010 231 06:00:00");
  EXPECT_EQ(surface.clears, 1);
  EXPECT_EQ(surface.segments.size(), 515U);
  // Day dial: only the narrow font with the UT label.
  ASSERT_EQ(surface.texts.size(), 1U);
  EXPECT_EQ(surface.texts[0].text, ".  UT");
  EXPECT_EQ(surface.texts[0].font, narrow_font());
  EXPECT_EQ(console.out(), " OPTION  OPTION ");
  EXPECT_EQ(surface.flushes, 1);

  surface.forget();
  console.clear();
  at(6, 5, 0);
  drift(1, 10.0F, 300.0F, 45.0F, 2.0F, 30.0F, 4.5F);
  plot(1);
  EXPECT_EQ(surface.clears, 0);
  EXPECT_EQ(state.FirstPlotTime, "2010 231 06:00:00");
  EXPECT_EQ(state.PreviousTimePosition, 6 * 3600 + 300);
  EXPECT_EQ(surface.flushes, 1);
  // The console texts: the interval start, the first plot time, and one " OPTION " per command:
  // 77, 77, 62 (antenna frame), 63, 73, 64, 74, 65, 75, 66, 76.
  std::string expected = std::string(50, ' ') + "2010 231 06:05:00 OPTION " + std::string(30, ' ') +
                         "2010 231 06:00:00 OPTION ";
  for (int i = 0; i < 9; ++i) expected += " OPTION ";
  EXPECT_EQ(console.out(), expected);
  // Texts: the antenna frame label and the four scale texts.
  ASSERT_EQ(surface.texts.size(), 5U);
  EXPECT_EQ(surface.texts[0].text, "Geo  ");
  EXPECT_EQ(surface.texts[1].text, "3000  m/s");  // MaxVh unset: 3000
  EXPECT_EQ(surface.texts[2].text, "200   m/s");  // MaxVz unset: 200
  EXPECT_EQ(surface.texts[3].text, "4        ");
  EXPECT_EQ(surface.texts[4].text, "4        ");
  EXPECT_EQ(surface.segments.size(), 8U);  // four marks, each after the reference segment

  // Another bin of the same interval is drawn on the same picture.
  surface.forget();
  plot(2);
  EXPECT_EQ(surface.clears, 0);
  EXPECT_EQ(console.reads(), 0);
}

TEST_F(PlotTest, HourDialSetUpAndLabels) {
  opts.IntervalMode = 1;
  record.GroupCode = -3;
  plot(1);
  ASSERT_GE(surface.texts.size(), 3U);
  EXPECT_EQ(surface.texts[0].text, ".  HR");
  EXPECT_EQ(surface.texts[0].font, normal_font());
  EXPECT_EQ(surface.texts[1].text, ".  HR");
  EXPECT_EQ(surface.texts[1].font, narrow_font());
  EXPECT_EQ(surface.texts[2].text, "CGm  ");
  // Group codes of no antenna frame get no label.
  surface.forget();
  record.GroupCode = 18;
  plot(1);
  for (const auto& t : surface.texts) EXPECT_NE(t.text, "CGm  ");
  EXPECT_EQ(surface.texts.size(), 4U);
}

TEST_F(PlotTest, MarksSitAtTheTimePosition) {
  struct Case {
    std::int16_t mode;
    int h, m, s;
    double g;
  };
  constexpr Case kCases[] = {{3, 6, 0, 0, 21600}, {4, 6, 0, 0, 21600}, {1, 10, 15, 30, 22320}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
    opts.IntervalMode = c.mode;
    state = {};
    at(c.h, c.m, c.s);
    drift(3, 20.0F, 200.0F, 90.0F, 1.0F, 1.0F, 1.0F);
    plot_alone(3);
    const double phi = c.g * kTwoPi / 86400.0;
    for (const DialGeometry& dial : {kVh, kVz, kQh, kQz}) {
      const auto m = mark(dial);
      ASSERT_TRUE(m.has_value());
      EXPECT_NEAR(m->x0, dial.centre.x + dial.radius * std::sin(phi), 2e-3);
      EXPECT_NEAR(m->y0, dial.centre.y + dial.radius * std::cos(phi), 2e-3);
    }
  }
  // 06:00:00 on the day dial: a quarter of a turn, at the right-hand side of each dial.
  opts.IntervalMode = 3;
  at(6, 0, 0);
  plot_alone(3);
  EXPECT_NEAR(mark(kVh)->x0, 260.0, 2e-3);
  EXPECT_NEAR(mark(kVh)->y0, 265.0, 2e-3);
  EXPECT_NEAR(mark(kQz)->x0, 585.0, 2e-3);
}

TEST_F(PlotTest, NoUsableTimeOrNoStatistics) {
  // Header digits 1, 2 and 5 all 0: set-up only, no console texts, no marks.
  record.HeaderDigits.set(1, 0);
  record.HeaderDigits.set(2, 0);
  record.HeaderDigits.set(5, 0);
  plot_alone(1);
  EXPECT_EQ(console.out(), "");
  EXPECT_TRUE(surface.segments.empty());
  EXPECT_EQ(surface.flushes, 1);
  // A bin outside 1..25 has no statistics: set-up only.
  at(6, 0, 0);
  for (std::int16_t bin : {std::int16_t{0}, std::int16_t{26}, std::int16_t{-2}}) {
    plot_alone(bin);
    EXPECT_EQ(console.out(), "");
    EXPECT_TRUE(surface.segments.empty());
  }
}

TEST_F(PlotTest, WrapPausesWithScreenPlots2And3) {
  for (int screen_plots : {1, 2, 3}) {
    SCOPED_TRACE(screen_plots);
    opts.OptionTable[options::kScreenPlots] = static_cast<float>(screen_plots);
    state = {};
    surface.forget();
    console = test::CaptureConsole();
    const char name[] = "TST";
    opts.StationName = {};
    for (std::size_t i = 0; i < 3; ++i) opts.StationName[i] = name[i];
    drift(1, 10.0F, 100.0F, 90.0F, 1.0F, 1.0F, 1.0F);
    drift(2, 10.0F, 100.0F, 90.0F, 1.0F, 1.0F, 1.0F);

    // The first plotted bin never pauses, wherever the dial starts.
    at(23, 0, 0);
    plot(1);
    plot(2);
    EXPECT_EQ(console.reads(), 0);
    EXPECT_EQ(console.out().find("Press enter"), std::string::npos);

    // After midnight the dial has wrapped.
    at(0, 5, 0);
    surface.forget();
    console.clear();
    plot(1);
    const bool pauses = screen_plots > 1;
    EXPECT_EQ(console.reads(), pauses ? 1 : 0);
    const std::string station = "  TST" + std::string(15, '\0');
    const std::string pause =
        " OPTION  " + station + " OPTION  Press enter to continue OPTION  OPTION ";
    EXPECT_EQ(console.out().find(pause) != std::string::npos, pauses);
    EXPECT_EQ(state.PlotStarted, screen_plots != 3);
    // The time labels again, then the frame label; the bin's marks are drawn all the same.
    ASSERT_GE(surface.texts.size(), 2U);
    EXPECT_EQ(surface.texts[0].text, ".  UT");
    EXPECT_EQ(surface.texts[1].text, "Geo  ");
    EXPECT_EQ(surface.segments.size(), 8U);
    EXPECT_EQ(surface.clears, 0);
    // The picture is complete before the wait (and again after the bin).
    EXPECT_EQ(surface.flushes, pauses ? 2 : 1);

    // The next bin: a new screen with ScreenPlots 3, no second pause.
    surface.forget();
    plot(2);
    EXPECT_EQ(console.reads(), pauses ? 1 : 0);
    EXPECT_EQ(surface.clears, screen_plots == 3 ? 1 : 0);
    if (screen_plots == 3) {
      EXPECT_EQ(state.FirstPlotTime, "2010 231 00:05:00");
    }
  }
}

TEST_F(PlotTest, HourDialWrapsAfterTheFullHour) {
  opts.IntervalMode = 2;
  opts.OptionTable[options::kScreenPlots] = 2;
  at(10, 59, 0);
  plot(1);
  at(11, 0, 30);
  plot(1);
  EXPECT_EQ(console.reads(), 1);
}

TEST_F(PlotTest, HorizontalVelocityMarkLength) {
  // At 00:00:00 the time point is at the bottom of the dial (160, 365); azimuth 0 (North) points
  // straight at the centre, 180 straight away from it, towards the nearest part of the ring.
  struct Case {
    float max_vh;  // the run value: 99999.9 when unset
    float vh, va;
    double length;
  };
  constexpr Case kCases[] = {
      {99999.9F, 500.0F, 0.0F, 100.0 * 500.0 / 3000.0},
      {99999.9F, 500.0F, 180.0F, 100.0 * 500.0 / 3000.0},
      {200.0F, 500.0F, 0.0F, 100.0},   // 250, cut to 100
      {200.0F, 500.0F, 90.0F, 100.0},  // the ring allows 111.8 sideways
      {200.0F, 500.0F, 180.0F, 50.0},  // the ring of radius 150 is 50 away
      {200.0F, 60.0F, 180.0F, 30.0},
      {200.0F, -40.0F, 0.0F, -20.0},
  };
  at(0, 0, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.max_vh << " " << c.vh << " " << c.va);
    opts.MaxVh = c.max_vh;
    drift(1, 0.0F, c.vh, c.va);
    plot_alone(1);
    const auto m = mark(kVh);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->style, 2);
    EXPECT_NEAR(m->x0, 160.0, 1e-3);
    EXPECT_NEAR(m->y0, 365.0, 1e-3);
    const double signed_length = (c.length < 0 ? -1.0 : 1.0) * m->length();
    EXPECT_NEAR(signed_length, c.length, 2e-3);
    // The mark points along the azimuth: North is up (decreasing y), East to the right.
    const double az = static_cast<double>(c.va) * kTwoPi / 360.0;
    EXPECT_NEAR(m->x1 - m->x0, c.length * std::sin(az), 0.05);
    EXPECT_NEAR(m->y1 - m->y0, -c.length * std::cos(az), 0.05);
  }
}

TEST_F(PlotTest, HorizontalVelocityMarkStaysInsideTheOuterRing) {
  opts.MaxVh = 100.0F;
  for (int hour = 0; hour < 24; hour += 5) {
    at(hour, 17, 0);
    for (int az = 0; az < 360; az += 15) {
      SCOPED_TRACE(::testing::Message() << hour << "h azimuth " << az);
      drift(1, 0.0F, 1000.0F, static_cast<float>(az));
      plot_alone(1);
      const auto m = mark(kVh);
      ASSERT_TRUE(m.has_value());
      EXPECT_LE(distance(kVh.centre, m->x1, m->y1), 150.0 + 0.05);
      EXPECT_LE(m->length(), 100.0 + 1e-3);
    }
  }
}

TEST_F(PlotTest, VerticalVelocityAndQualityMarks) {
  at(0, 0, 0);
  // The vertical mark is radial: positive Vz outwards, negative inwards, at most 35 long.
  struct Case {
    float max_vz, vz;
    double radius_of_end;  // distance of the mark's end from the dial centre
  };
  constexpr Case kCases[] = {{99999.9F, 100.0F, 40 + 35},  // scale 200: 50, cut to 35
                             {99999.9F, 20.0F, 40 + 10},
                             {99999.9F, -10.0F, 40 - 5},
                             {20.0F, -100.0F, 40 - 35}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.vz);
    opts.MaxVz = c.max_vz;
    drift(1, c.vz, 100.0F, 90.0F, 20.0F, 10.0F, 9.0F);
    plot_alone(1);
    const auto m = mark(kVz);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->style, 1);
    EXPECT_NEAR(distance(kVz.centre, m->x1, m->y1), c.radius_of_end, 0.02);
  }

  // Quality: q = 9 / 90 + 10 / 100 = 0.2 gives (1 - 0.2) x 4 / 2 = 1.6 on the scale 4: length 40;
  // vertically |20 / 100| = 0.2 gives the same.
  opts.MaxVz = 99999.9F;
  drift(1, 100.0F, 100.0F, 90.0F, 20.0F, 10.0F, 9.0F);
  plot_alone(1);
  ASSERT_TRUE(mark(kQh).has_value());
  ASSERT_TRUE(mark(kQz).has_value());
  EXPECT_NEAR(mark(kQh)->length(), 40.0, 1e-3);
  EXPECT_NEAR(distance(kQh.centre, mark(kQh)->x1, mark(kQh)->y1), 65.0, 0.02);
  EXPECT_NEAR(mark(kQz)->length(), 40.0, 1e-3);

  // A poor fit: q above 0.9999 is held at 0.9999, the mark almost vanishes.
  drift(1, 100.0F, 100.0F, 90.0F, 500.0F, 200.0F, 90.0F);
  plot_alone(1);
  // (1 - 0.9999) x 4 / 2 = 0.0002 on the scale 4: length 0.005.
  EXPECT_NEAR(mark(kQh)->length(), 0.005, 2e-4);
  EXPECT_NEAR(mark(kQz)->length(), 0.005, 2e-4);
}

TEST_F(PlotTest, ZeroMeansLeaveTheQualityMarkOutButNotTheScaleText) {
  drift(1, 0.0F, 100.0F, 90.0F, 5.0F, 10.0F, 9.0F);
  plot_alone(1);
  EXPECT_FALSE(mark(kQz).has_value());
  EXPECT_TRUE(mark(kQh).has_value());
  ASSERT_EQ(surface.texts.size(), 5U);
  EXPECT_EQ(surface.texts[4].text, "4        ");
  EXPECT_FLOAT_EQ(surface.texts[4].x, kQzScalePlace.x);
  EXPECT_FLOAT_EQ(surface.texts[4].y, kQzScalePlace.y);
  EXPECT_EQ(surface.segments.size(), 6U);  // three marks, each after the reference segment

  // Mean Va 0 (or mean Vh 0): no horizontal quality mark.
  drift(1, 10.0F, 100.0F, 0.0F, 5.0F, 10.0F, 9.0F);
  plot_alone(1);
  EXPECT_FALSE(mark(kQh).has_value());
  EXPECT_TRUE(mark(kQz).has_value());
  EXPECT_EQ(surface.texts.size(), 5U);
}

}  // namespace
}  // namespace qorv::screen_plot
