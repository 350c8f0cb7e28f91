// What every kind of figure shares: the picture's format and page, drawn with PLplot into memory;
// the series colours; time axes on calendar boundaries; points drawn as small squares (paths,
// not text glyphs); a legend; a colour bar.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qorv::figure {

enum class PictureFormat { kSvg, kPng, kPdf };

// The format a file name asks for by its extension (".svg", ".png", ".pdf", in any case); nothing
// for any other name.
std::optional<PictureFormat> picture_format(std::string_view file_name);

struct Rgb {
  std::int32_t r, g, b;
};
// The series colours, in the order series take them: a set that stays apart for colour-blind
// eyes (Okabe and Ito's eight, black last and yellow before it, the two that stand out least on
// white beside the others).
inline constexpr std::array<Rgb, 8> kSeriesColours{{
    {0, 114, 178},    // blue
    {213, 94, 0},     // vermillion
    {0, 158, 115},    // bluish green
    {230, 159, 0},    // orange
    {204, 121, 167},  // reddish purple
    {86, 180, 233},   // sky blue
    {240, 228, 66},   // yellow
    {0, 0, 0},        // black
}};

// The colours of PLplot's map 0 as the figures set them.
enum Colour : std::int32_t {
  kBackground = 0,
  kInk = 1,          // frames, labels, text
  kGrid = 2,         // grid lines
  kZero = 3,         // the zero line of a velocity
  kFirstSeries = 8,  // kSeriesColours
  kFirstShade = 16,  // the same, light and translucent: error bars, bands
};
inline std::int32_t series_colour(std::size_t series) {
  return kFirstSeries + static_cast<std::int32_t>(series % kSeriesColours.size());
}
inline std::int32_t series_shade(std::size_t series) {
  return kFirstShade + static_cast<std::int32_t>(series % kSeriesColours.size());
}

// Points PLplot at the device of `format`, writing into memory: `buffer` and `length` hold the
// bytes once the library ends the drawing (plend closes the stream; the caller frees `buffer`).
// The library's errors are reported as qorv-plot's. What comes before plinit (the page, the
// colours) is the caller's.
void start_drawing_in_memory(PictureFormat format, char*& buffer, std::size_t& length);

// One picture being drawn: PLplot started on the format's device, writing into memory. The SVG
// comes from PLplot's own SVG device, which writes text as <text> elements; PNG and PDF from its
// cairo devices. Only one page can be drawn at a time (PLplot keeps one current stream).
class Page {
 public:
  explicit Page(PictureFormat format);
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Ends the drawing: the picture's bytes.
  std::string finish();

  // Text sizes relative to the page, and line widths in points (pixels for PNG: twice as many).
  double text_scale() const { return 0.6; }
  double line_scale() const { return line_scale_; }
  // The cairo devices end lines round (a line is half its width longer at each end); the SVG
  // device ends them flat.
  bool round_caps() const { return round_caps_; }

 private:
  char* buffer_ = nullptr;
  std::size_t length_ = 0;
  double line_scale_ = 1.0;
  bool round_caps_ = false;
  bool open_ = false;
};

// A time axis: the drawn range, the labelled ticks with their labels, the minor ticks between
// them, and on axes of hours the dates under them (the left end, and midnights inside).
struct TimeAxis {
  double first_s = 0.0;  // seconds since 1970-01-01 00:00 UTC
  double last_s = 0.0;
  std::vector<double> ticks_s;
  std::vector<std::string> labels;
  std::vector<double> minor_s;
  std::vector<double> date_labels_s;
};
// A range of at least an hour around the times, padded a little: up to a day or two with at most
// 10 labelled ticks on whole minutes or hours of UT, else with at most 12 on calendar boundaries:
// days, the first of months, the first of January.
TimeAxis time_axis(double first_s, double last_s);

// "2024-04-08" and "16:09" of a time in seconds since 1970-01-01 00:00 UTC.
std::string date_text(double time_s);
std::string time_of_day_text(double time_s);

// In the current viewport and window: the frame with the time ticks (and grid lines at the
// labelled ones), the labels under it when `labelled`.
void time_frame(const TimeAxis& axis, double lo, double hi, bool labelled, double ytick,
                std::int32_t ysub, double line_scale);

// Points as small marks `size_pt` points wide (squares, dots where lines end round), in the
// current viewport and window.
void squares(std::span<const double> x, std::span<const double> y, std::int32_t colour,
             double size_pt, const Page& page);

// The world size of one point of the page along x and y in the current viewport and window.
double world_per_point_x();
double world_per_point_y();

// The rows a legend of `entries` takes: one up to 4 entries, else two.
int legend_rows(std::size_t entries);
// The legend entries over the current viewport, each in its series' colour, in legend_rows rows.
void legend(std::span<const std::string> labels, double text_scale);

// PLplot's map 1 as the diverging scale of velocities, centred on zero: blue through a light grey
// (apart from the white of a gap or the page) to red.
void velocity_colours();

// A colour bar in the given viewport (normalised page coordinates) for PLplot's map 1 over
// lo..hi in `steps` levels, with its label.
void colour_bar(double x0, double x1, double y0, double y1, double lo, double hi, int steps,
                double tick, std::string_view label, double text_scale, double line_scale);

// The median, lower and upper quartile of the values (reordered); NaN for none.
struct Quartiles {
  double lower;
  double median;
  double upper;
};
Quartiles quartiles(std::vector<float>& values);

// A tick spacing of 1, 2 or 5 times a power of ten giving at most `count` steps over `span`.
double nice_step(double span, int count);

}  // namespace qorv::figure
