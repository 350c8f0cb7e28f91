// A drawing surface for tests: records every operation, optionally passing it on to another one.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "screen_plot/drawing_surface.h"

namespace qorv::screen_plot::testing {

// Coordinates kept in double precision for the tests' arithmetic.
struct Segment {
  // The surface receives floats; widening them to double is exact, so a tolerance in a test
  // measures the plotted value itself.
  int style;
  double x0, y0, x1, y1;
  double length() const { return std::hypot(x1 - x0, y1 - y0); }
};

struct PlacedText {
  float x, y;
  std::string font;
  std::string text;
};

// Each call is recorded first and then passed on unchanged when there is a next surface, so a test
// can inspect the operations while another surface draws them.
class RecordingSurface final : public DrawingSurface {
 public:
  explicit RecordingSurface(DrawingSurface* next = nullptr) : next_(next) {}

  void clear() override {
    ++clears;
    if (next_) next_->clear();
  }
  void select_font(std::string_view description) override {
    fonts.emplace_back(description);
    // Kept because text() is not told its font: each text is stored with the font selected last,
    // or an empty name if none was.
    font_ = std::string(description);
    if (next_) next_->select_font(description);
  }
  void segment(int style, float x0, float y0, float x1, float y1) override {
    segments.push_back({style, static_cast<double>(x0), static_cast<double>(y0),
                        static_cast<double>(x1), static_cast<double>(y1)});
    if (next_) next_->segment(style, x0, y0, x1, y1);
  }
  void text(float x, float y, std::string_view text) override {
    texts.push_back({x, y, font_, std::string(text)});
    if (next_) next_->text(x, y, text);
  }
  void flush() override {
    ++flushes;
    if (next_) next_->flush();
  }

  // The selected font survives, as it would on the surface itself: a text written after forget()
  // without a new select_font() still carries the earlier font, although `fonts` is empty.
  void forget() {
    clears = 0;
    flushes = 0;
    fonts.clear();
    segments.clear();
    texts.clear();
  }

  int clears = 0;
  int flushes = 0;
  std::vector<std::string> fonts;
  std::vector<Segment> segments;
  std::vector<PlacedText> texts;

 private:
  // Not owned: it must outlive this object, and null means record only.
  DrawingSurface* next_;
  std::string font_;
};

}  // namespace qorv::screen_plot::testing
