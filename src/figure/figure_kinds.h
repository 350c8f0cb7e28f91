// The kinds of figure qorv-plot draws (--kind), each one entry of one table: its name, what it
// shows, and the function that draws it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "figure/drift_data.h"
#include "figure/picture.h"

namespace qorv::figure {

struct FigureOptions {
  PictureFormat format = PictureFormat::kSvg;
  std::string title;            // empty: the default title, the station left out below it
  bool local_time = false;      // times in local solar time instead of UT
  Quantity map_quantity = kVz;  // the quantity of a map
};

// Draws the picture's bytes. The points are in time order and not empty, and make at most
// kMaxSeries series.
using DrawFigure = std::string (*)(const DriftData& data, const SeriesSet& series,
                                   const FigureOptions& options);

struct FigureKind {
  std::string_view name;
  std::string_view description;  // for --help
  DrawFigure draw;
};

// Every kind, the default (series) first.
std::span<const FigureKind> figure_kinds();
const FigureKind* find_figure_kind(std::string_view name);

}  // namespace qorv::figure
