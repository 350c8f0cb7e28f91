// A drawing surface that draws nothing: for runs that issue no plots or whose plots no test looks
// at. (The surface interface is header-only; a user of the plots links qorv_screen_plot itself.)
#pragma once

#include <string_view>

#include "screen_plot/drawing_surface.h"

namespace qorv::test {

class NullSurface final : public screen_plot::DrawingSurface {
 public:
  void clear() override {}
  void select_font(std::string_view) override {}
  void segment(int, float, float, float, float) override {}
  void text(float, float, std::string_view) override {}
  void flush() override {}
};

}  // namespace qorv::test
