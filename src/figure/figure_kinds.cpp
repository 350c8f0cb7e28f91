// The table of figure kinds.
#include "figure/figure_kinds.h"

#include <array>

#include "figure/diurnal_figure.h"
#include "figure/drift_figure.h"
#include "figure/map_figure.h"

namespace qorv::figure {

namespace {

// Keeps the kinds in one constant table that callers list whole or search by exact, case-sensitive
// name. A pointer handed out leads into the table and stays valid for the whole run; an unknown
// name gives null.
constexpr std::array<FigureKind, 3> kKinds{{
    {"series", "five stacked panels over time (the default)", draw_drift_figure},
    {"diurnal", "median and quartiles of each half hour of the day over all days",
     draw_diurnal_figure},
    {"map", "a day-by-hour colour map of one quantity (--quantity)", draw_map_figure},
}};

}  // namespace

std::span<const FigureKind> figure_kinds() { return kKinds; }

const FigureKind* find_figure_kind(std::string_view name) {
  for (const FigureKind& kind : kKinds) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

}  // namespace qorv::figure
