// The drawing surface rendered into SVG pictures PLOT0001.SVG, PLOT0002.SVG, ... (to be built).
#pragma once

#include "plot/drawing_surface.h"

namespace qorv::plot {

class SvgSurface final : public DrawingSurface {
 public:
  void clear() override {}
  void select_font(std::string_view) override {}
  void segment(int, float, float, float, float) override {}
  void text(float, float, std::string_view) override {}
  void flush() override {}
};

}  // namespace qorv::plot
