// Sky maps drawn with PLplot: a grid of polar panels, a colour bar and a legend, written to memory.
#include "figure/sky_figure.h"

#include <plplot.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "util/calendar.h"

namespace qorv::figure {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Spaces the rings and also rounds the map radius in sky_layout, so the outermost ring falls on
// the edge of the map. The subtitle in texts() spells out "every 10°" and has to change along with
// this value.
constexpr double kRingStepDeg = 10.0;
// Colour levels of the velocity scale: the stored sources are drawn a level at a time.
constexpr int kLevels = 64;

// The colours of PLplot's map 0 as the sky maps set them.
enum SkyColour : PLINT {
  kSkyBackground = 0,
  kSkyInk = 1,
  kSkyRing = 2,     // rings and the North-South, East-West lines
  kSkyDropped = 3,  // sources that were not stored
  kSkyArrow = 4,    // the drift
};
// Indexed by SkyColour: the position of an entry is its map 0 index, so the enum and this table
// must keep the same order.
constexpr std::array<Rgb, 5> kPalette{{
    {255, 255, 255},
    {20, 20, 20},
    {200, 200, 200},
    {110, 110, 110},
    {0, 0, 0},
}};

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The map position of a direction: East to the right, North up, the zenith angle as the radius.
void map_xy(double zenith_deg, double azimuth_deg, PLFLT& x, PLFLT& y) {
  // Azimuth is a compass bearing, clockwise from North, hence sine for x and cosine for y. A
  // source at zenith angle 20 and azimuth 90 lands at (20, 0), due East.
  const double a = azimuth_deg * kPi / 180.0;
  x = zenith_deg * std::sin(a);
  y = zenith_deg * std::cos(a);
}

// Page units between one row of panels and the next: room for the drift line under a panel and the
// title of the panel below it.
constexpr double kRowGap = 50.0;

// The first two fields are the device size handed to plspage; the rest stay in page units, which
// do not depend on the format. SkyPage turns page units into fractions of the page.
struct SkyPageSize {
  PLINT width;
  PLINT height;
  double panel;   // a panel's cell, in page units
  double left;    // the grid's left edge, page units
  double top;     // its top edge, page units from the top
  double legend;  // the bottom band
};

// Adds up the page in page units, then scales it for the device. One panel gives 20 + 460 + 150 =
// 630 by 70 + 510 + 60 = 640, which is the SVG and PDF size; a PNG is stretched to 1600 wide, here
// 1600 by 1625. The 150 is the strip for the colour bar, and it is repeated in SkyPage's
// constructor and in draw_sky_figure: the three must agree.
SkyPageSize page_for(const SkyLayout& layout, PictureFormat format) {
  const double cell = layout.columns == 1 ? 460.0 : layout.columns == 2 ? 380.0 : 290.0;
  SkyPageSize p{};
  p.panel = cell;
  p.left = 20.0;
  p.top = 70.0;
  p.legend = 60.0;
  const double width = p.left + layout.columns * cell + 150.0;
  const double height = p.top + layout.rows * (cell + kRowGap) + p.legend;
  const double scale = format == PictureFormat::kPng ? 1600.0 / width : 1.0;
  p.width = static_cast<PLINT>(std::lround(width * scale));
  p.height = static_cast<PLINT>(std::lround(height * scale));
  return p;
}

// Draws the parts of one page onto the current PLplot stream, which must already be initialised
// and advanced to a page. It keeps a reference to the intervals, so they must outlive it, but
// copies the layout and page size. Methods that change the character size put it back to scale_
// before they end.
class SkyPage {
 public:
  SkyPage(const std::vector<SkyInterval>& intervals, const SkyLayout& layout,
          const SkyPageSize& page, double scale, double line_scale)
      : intervals_(intervals),
        layout_(layout),
        page_(page),
        scale_(scale),
        line_scale_(line_scale),
        unit_w_(1.0 / (page.left + layout.columns * page.panel + 150.0)),
        unit_h_(1.0 / (page.top + layout.rows * (page.panel + kRowGap) + page.legend)) {}

  // Panels fill the grid row by row: with 3 columns, index 4 is row 1, column 1. Rings go first,
  // then sources, then the drift, so that the data covers the grid lines.
  void panel(std::size_t index) {
    const SkyInterval& in = intervals_[index];
    const int column = static_cast<int>(index) % layout_.columns;
    const int row = static_cast<int>(index) / layout_.columns;
    // The cell in page fractions (y from the bottom), less room for the title and compass.
    const double x0 = (page_.left + column * page_.panel) * unit_w_;
    const double x1 = x0 + page_.panel * unit_w_;
    // Rows count down from the top while PLplot's y runs up from the bottom. The 30 units leave
    // room for the two title lines over the panel.
    const double y1 = 1.0 - (page_.top + row * (page_.panel + kRowGap) + 30.0) * unit_h_;
    const double y0 = y1 - page_.panel * unit_h_;
    const double margin = 0.09;
    // The aspect ratio of 1 makes the largest square that fits inside the margins, so the rings
    // stay round whatever the page's proportions.
    plvpas(x0 + margin * (x1 - x0), x1 - margin * (x1 - x0), y0 + margin * (y1 - y0),
           y1 - margin * (y1 - y0), 1.0);
    const double r = layout_.ring_max_deg;
    // One world unit is one degree of zenith angle, with the zenith at the origin; map_xy, rings
    // and arrow all draw in these coordinates.
    plwind(-r, r, -r, r);
    rings(r);
    sources(in);
    arrow(in.drift, r);
    plcol0(kSkyInk);
    plschr(0.0, 0.85 * scale_);
    plmtex("t", 3.4, 0.5, 0.5, sky_panel_title(in).c_str());
    plschr(0.0, 0.75 * scale_);
    plmtex("t", 2.1, 0.5, 0.5, sky_panel_counts(in).c_str());
    plschr(0.0, scale_);
  }

  // Paints one filled band per level, using the same level centres as sources(), so a dot's colour
  // matches a band exactly. With a limit of 320 m/s each band covers 10 m/s, the lowest from -320
  // to -310.
  void colour_bar() const {
    const double x0 = 1.0 - 120.0 * unit_w_;
    const double x1 = x0 + 16.0 * unit_w_;
    plvpor(x0, x1, 0.3, 0.75);
    const double limit = layout_.velocity_limit_mps;
    plwind(0.0, 1.0, -limit, limit);
    for (int i = 0; i < kLevels; ++i) {
      plcol1((i + 0.5) / kLevels);
      const double lo = -limit + 2.0 * limit * i / kLevels;
      const double hi = -limit + 2.0 * limit * (i + 1) / kLevels;
      const std::array<PLFLT, 4> x{0.0, 1.0, 1.0, 0.0};
      const std::array<PLFLT, 4> y{lo, lo, hi, hi};
      plfill(4, x.data(), y.data());
    }
    plcol0(kSkyInk);
    plwidth(0.8 * line_scale_);
    plschr(0.0, 0.75 * scale_);
    plbox("bc", 0.0, 0, "bcmstv", 0.0, 0);
    plmtex("r", 5.2, 0.5, 0.5, "line-of-sight velocity (m/s)");
    plmtex("t", 1.0, 0.5, 0.5, "away +");
    plmtex("b", 1.6, 0.5, 0.5, "toward −");
    plschr(0.0, scale_);
  }

  void texts(std::string_view title) const {
    // A viewport and window of 0 to 1 over the whole page let plptex take page fractions directly.
    plvpor(0.0, 1.0, 0.0, 1.0);
    plwind(0.0, 1.0, 0.0, 1.0);
    plcol0(kSkyInk);
    plschr(0.0, 1.25 * scale_);
    plptex(0.5, 1.0 - 28.0 * unit_h_, 1.0, 0.0, 0.5, std::string(title).c_str());
    plschr(0.0, 0.8 * scale_);
    plptex(0.5, 1.0 - 50.0 * unit_h_, 1.0, 0.0, 0.5,
           "North up, East to the right, as on a map seen from above  ·  rings every 10° of "
           "zenith angle  ·  arrow: fitted horizontal drift");
    std::string legend = "● stored: coloured by line-of-sight velocity";
    // With no reasons to report, the key for the crosses is left out as well.
    const std::string reasons = sky_reasons_text(intervals_);
    if (!reasons.empty()) legend += "      × " + reasons;
    plptex(0.5, 24.0 * unit_h_, 1.0, 0.0, 0.5, legend.c_str());
    plschr(0.0, scale_);
  }

 private:
  void rings(double r) const {
    plcol0(kSkyRing);
    plwidth(0.6 * line_scale_);
    // The small tolerance keeps the outermost ring, where z should equal r, from being lost to
    // rounding.
    for (double z = kRingStepDeg; z <= r + 1e-9; z += kRingStepDeg) {
      plarc(0.0, 0.0, z, z, 0.0, 360.0, 0.0, 0);
    }
    const std::array<PLFLT, 2> ew_x{-r, r};
    const std::array<PLFLT, 2> ew_y{0.0, 0.0};
    plline(2, ew_x.data(), ew_y.data());
    // Swapping the two arrays turns the East-West line into the North-South one.
    plline(2, ew_y.data(), ew_x.data());
    plcol0(kSkyInk);
    plschr(0.0, 0.6 * scale_);
    for (double z = kRingStepDeg; z <= r + 1e-9; z += kRingStepDeg) {
      // Each label sits on its ring to the north-east: x and y are both z times 0.707, so the 10°
      // label is at about (7.07, 7.07).
      const double d = z * std::sqrt(0.5);
      plptex(d, d, 1.0, 0.0, 0.0, (fixed(z, 0) + "°").c_str());
    }
    plschr(0.0, 0.85 * scale_);
    plmtex("t", 0.6, 0.5, 0.5, "N");
    plmtex("b", 1.4, 0.5, 0.5, "S");
    plmtex("rv", 0.6, 0.5, 0.0, "E");
    plmtex("lv", 0.6, 0.5, 1.0, "W");
    plschr(0.0, scale_);
  }

  // Dropped sources are drawn first as crosses in one call, then the stored ones as dots grouped
  // by colour level, so a stored source is never hidden under a dropped one. Grouping needs one
  // colour change and one plstring call per level in use instead of one per source.
  void sources(const SkyInterval& in) const {
    std::vector<PLFLT> x, y;
    for (const SkySource& s : in.sources) {
      if (s.stored) continue;
      x.emplace_back();
      y.emplace_back();
      map_xy(static_cast<double>(s.zenith_deg), static_cast<double>(s.azimuth_deg), x.back(),
             y.back());
    }
    if (!x.empty()) {
      plcol0(kSkyDropped);
      plschr(0.0, 0.55 * scale_);
      plstring(static_cast<PLINT>(x.size()), x.data(), y.data(), "×");
    }
    // The stored ones a colour level at a time, over the others.
    std::array<std::vector<PLFLT>, kLevels> lx, ly;
    const double limit = layout_.velocity_limit_mps;
    for (const SkySource& s : in.sources) {
      if (!s.stored) continue;
      // Maps -limit..limit onto 0..1. With a limit of 500, -250 m/s gives 0.25 and level 16, and 0
      // m/s gives level 32. The limit itself gives 1.0, which would be level 64, so the index is
      // capped at 63. sky_layout keeps the limit above zero, which this division relies on.
      const double f =
          std::clamp((static_cast<double>(s.los_velocity_mps) + limit) / (2.0 * limit), 0.0, 1.0);
      const auto level =
          static_cast<std::size_t>(std::min(kLevels - 1, static_cast<int>(f * kLevels)));
      lx[level].emplace_back();
      ly[level].emplace_back();
      map_xy(static_cast<double>(s.zenith_deg), static_cast<double>(s.azimuth_deg),
             lx[level].back(), ly[level].back());
    }
    plschr(0.0, 0.5 * scale_);
    for (std::size_t level = 0; level < lx.size(); ++level) {
      if (lx[level].empty()) continue;
      plcol1((static_cast<double>(level) + 0.5) / kLevels);
      plstring(static_cast<PLINT>(lx[level].size()), lx[level].data(), ly[level].data(), "●");
    }
    plschr(0.0, scale_);
  }

  // Draws the drift from the centre toward its azimuth. Lengths share one scale across the panels:
  // the fastest drift reaches 0.8 of the radius, and one half as fast reaches 0.4. An unknown
  // drift, or a top speed of zero, leaves the panel without arrow or drift text.
  void arrow(const SkyDrift& drift, double r) const {
    if (!drift.known || !(layout_.speed_max_mps > 0.0)) return;
    const double length = 0.8 * r * drift.speed_mps / layout_.speed_max_mps;
    const double a = drift.azimuth_deg * kPi / 180.0;
    const double tx = length * std::sin(a);
    const double ty = length * std::cos(a);
    plcol0(kSkyArrow);
    plwidth(2.2 * line_scale_);
    const std::array<PLFLT, 2> x{0.0, tx};
    const std::array<PLFLT, 2> y{0.0, ty};
    plline(2, x.data(), y.data());
    // The head: two strokes back from the tip.
    const double head = std::min(0.12 * r, 0.5 * length);
    for (double side : {-1.0, 1.0}) {
      // Adding pi points the stroke back along the shaft, and the 25 degrees to either side open
      // the head.
      const double b = a + kPi + side * 25.0 * kPi / 180.0;
      const std::array<PLFLT, 2> hx{tx, tx + head * std::sin(b)};
      const std::array<PLFLT, 2> hy{ty, ty + head * std::cos(b)};
      plline(2, hx.data(), hy.data());
    }
    plwidth(line_scale_);
    plcol0(kSkyInk);
    plschr(0.0, 0.75 * scale_);
    plmtex("b", 3.0, 0.5, 0.5, ("drift " + sky_drift_text(drift)).c_str());
    plschr(0.0, scale_);
  }

  const std::vector<SkyInterval>& intervals_;
  SkyLayout layout_;
  SkyPageSize page_;
  double scale_;
  double line_scale_;
  double unit_w_;  // a page unit as a fraction of the width
  double unit_h_;
};

// Cuts the date (characters 0 to 9) and the time to the second (11 to 18) out of the ISO text,
// with a space replacing the separator. sky_panel_title relies on these positions.
std::string time_text(double time_s) {
  const std::string iso = util::iso8601_utc(time_s);
  return iso.substr(0, 10) + " " + iso.substr(11, 8);
}

}  // namespace

// Picks a nearly square grid, e.g. 5 intervals give 3 columns and 2 rows, and one set of scales
// for all panels so that they can be compared. No intervals still gives a 1 by 1 grid.
SkyLayout sky_layout(const std::vector<SkyInterval>& intervals) {
  SkyLayout layout;
  const int n = std::max<int>(1, static_cast<int>(intervals.size()));
  layout.columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  if (n == 2) layout.columns = 2;
  layout.rows = (n + layout.columns - 1) / layout.columns;
  double zenith = 0.0;
  double velocity = 0.0;
  for (const SkyInterval& in : intervals) {
    for (const SkySource& s : in.sources) {
      // Dropped sources count toward the radius because they are drawn too; the velocity limit
      // takes in just the stored ones, which are the ones coloured.
      zenith = std::max(zenith, static_cast<double>(s.zenith_deg));
      if (s.stored)
        velocity = std::max(velocity, std::fabs(static_cast<double>(s.los_velocity_mps)));
    }
    if (in.drift.known) layout.speed_max_mps = std::max(layout.speed_max_mps, in.drift.speed_mps);
  }
  // Rounds up to a whole ring, at least one: a largest zenith angle of 33 gives 40.
  layout.ring_max_deg = std::max(kRingStepDeg, std::ceil(zenith / kRingStepDeg) * kRingStepDeg);
  // The fallback of 1 keeps the scale from having zero width when no stored source has a velocity
  // other than zero.
  layout.velocity_limit_mps = velocity > 0.0 ? velocity : 1.0;
  return layout;
}

// The end is shown when it lies after the start, and its date is left out when it is the same day,
// as in "2024-04-08 16:09:00 to 16:15:00 UT".
std::string sky_panel_title(const SkyInterval& in) {
  std::string text = in.station.empty() ? std::string() : in.station + "  ";
  text += time_text(in.start_s);
  if (in.end_s > in.start_s) {
    const std::string end = time_text(in.end_s);
    text +=
        " to " + (end.substr(0, 10) == time_text(in.start_s).substr(0, 10) ? end.substr(11) : end);
  }
  return text + " UT";
}

// Uses the interval's own totals rather than counting its sources; total includes the stored ones.
std::string sky_panel_counts(const SkyInterval& in) {
  return std::to_string(in.stored) + " stored, " + std::to_string(in.total - in.stored) +
         " dropped";
}

std::string sky_drift_text(const SkyDrift& drift) {
  // fmod keeps the sign of its argument, so a negative azimuth is brought up by a full turn: -90
  // becomes 270.
  double azimuth = std::fmod(drift.azimuth_deg, 360.0);
  if (azimuth < 0.0) azimuth += 360.0;
  std::string text = fixed(drift.speed_mps, drift.speed_mps < 10.0 ? 2 : 1) + " m/s toward " +
                     fixed(azimuth, 0) + "°";
  if (drift.bin != 1) text += " (bin " + std::to_string(drift.bin) + ")";
  return text;
}

// Merges the reasons of all intervals by status, adding up their counts in the order the statuses
// first appear. Returns an empty string when there are none, which texts() checks for.
std::string sky_reasons_text(const std::vector<SkyInterval>& intervals) {
  std::vector<SkyReason> all;
  for (const SkyInterval& in : intervals) {
    for (const SkyReason& r : in.reasons) {
      auto it = std::find_if(all.begin(), all.end(),
                             [&](const SkyReason& a) { return a.status == r.status; });
      if (it == all.end()) {
        all.push_back(r);
      } else {
        it->count += r.count;
      }
    }
  }
  if (all.empty()) return {};
  std::string text = "not stored:";
  for (std::size_t i = 0; i < all.size(); ++i) {
    text += (i == 0 ? " " : ", ") + all[i].status + " " + std::to_string(all[i].count);
  }
  return text;
}

// Works out the layout and page, starts PLplot into memory, draws the panels, the colour bar and
// the texts, then ends the drawing and returns the bytes. An empty title is replaced by one built
// from the first interval's station.
std::string draw_sky_figure(const std::vector<SkyInterval>& intervals, PictureFormat format,
                            std::string_view title) {
  const SkyLayout layout = sky_layout(intervals);
  const SkyPageSize page = page_for(layout, format);
  char* buffer = nullptr;
  std::size_t length = 0;
  start_drawing_in_memory(format, buffer, length);
  // Page size, palette and background must be set before plinit, which opens the page with them.
  plspage(0.0, 0.0, page.width, page.height, 0, 0);
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    plscol0(static_cast<PLINT>(i), kPalette[i].r, kPalette[i].g, kPalette[i].b);
  }
  plscolbg(kPalette[kSkyBackground].r, kPalette[kSkyBackground].g, kPalette[kSkyBackground].b);
  plinit();
  // The velocity scale of the day-by-hour maps: blue toward the sounder, red away from it.
  velocity_colours();
  // Moves to the page itself; PLplot needs this before a viewport can be set.
  pladv(0);
  // Device pixels per page unit: 1 for SVG and PDF, about 2.5 for a one-panel PNG, so lines keep
  // their weight relative to the page.
  const double line_scale =
      static_cast<double>(page.width) / (page.left + layout.columns * page.panel + 150.0);
  const double scale = 0.55;
  plschr(0.0, scale);
  plsmaj(0.0, scale);
  plsmin(0.0, scale);
  SkyPage sky(intervals, layout, page, scale, line_scale);
  for (std::size_t i = 0; i < intervals.size(); ++i) sky.panel(i);
  sky.colour_bar();
  std::string shown(title);
  if (shown.empty()) {
    shown = (intervals.front().station.empty() ? std::string() : intervals.front().station + " ") +
            "echo sources on the sky";
  }
  sky.texts(shown);
  // The buffer and its length are filled in when the stream closes, so they must not be read
  // before this call.
  plend();

  // The explicit length matters because PNG and PDF data can contain zero bytes. The copy is made
  // before the buffer, which belongs to this function, is freed.
  std::string bytes(buffer != nullptr ? buffer : "", length);
  std::free(buffer);
  return bytes;
}

}  // namespace qorv::figure
