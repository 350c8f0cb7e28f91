// The drawing surface of the screen plots: clear, select a font, draw a segment, write a text.
#pragma once

#include <string_view>

namespace qorv::screen_plot {

class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;
  virtual void clear() = 0;
  virtual void select_font(std::string_view description) = 0;
  // style 2: reference segment and horizontal velocity marks; 1: every other segment.
  virtual void segment(int style, float x0, float y0, float x1, float y1) = 0;
  virtual void text(float x, float y, std::string_view text) = 0;
  // The picture so far is complete (after every plotted bin).
  virtual void flush() = 0;
  // The run draws no more: the picture is complete and put away (a file is closed). A surface
  // that keeps nothing has nothing to do.
  virtual void close() {}
  // The run failed or was stopped: what was drawn since the last close() is dropped, and the
  // pictures of an earlier run stay as they were.
  virtual void abandon() {}
};

}  // namespace qorv::screen_plot
