// The copies of the run records that pass between the threads of a run.
#include "driver/bin_snapshot.h"

#include <cstddef>

#include "util/slot.h"

namespace qorv::driver {

void mark_unchanged(solver::DopFilterCounters& filter) {
  solver::DopFilterFields::for_each([&](auto field) { filter.*field = kUnchanged; });
}

void mark_unchanged(stats::HistogramTable& histogram) {
  for (auto& row : histogram) row[0] = kUnchanged;
}

void RecordHeader::keep(const input::SkyMapRecord& from) {
  digits_ = from.HeaderDigits;
  lines_.keep(from);
  source_total_ = from.SourceTotal;
}

void RecordHeader::restore(input::SkyMapRecord& to) const {
  to.HeaderDigits = digits_;
  lines_.restore(to);
  to.SourceTotal = source_total_;
}

void BinSnapshot::take(std::int16_t bin, const solver::BinSolutions& solutions,
                       stats::GroupStats& stats, solver::DopFilterCounters& filter) {
  solutions_3d_.keep(solutions);
  solutions_los_.keep(solutions);
  bin_stats_.keep(stats, util::slot(bin));
  // Class counts of the rows written since the last snapshot; a written row never starts with
  // kUnchanged (a count lies between 0 and the 2000 solutions of a bin).
  for (std::size_t r = 0; r < histogram_.size(); ++r) {
    row_written_[r] = stats.Histogram[r][0] != kUnchanged;
    if (row_written_[r]) histogram_[r] = stats.Histogram[r];
  }
  mark_unchanged(stats.Histogram);
  filter_ = filter;
  mark_unchanged(filter);
}

void BinSnapshot::restore(std::int16_t bin, solver::BinSolutions& solutions,
                          stats::GroupStats& stats, solver::DopFilterCounters& filter) const {
  solutions_3d_.restore(solutions);
  solutions_los_.restore(solutions);
  bin_stats_.restore(stats, util::slot(bin));
  for (std::size_t r = 0; r < histogram_.size(); ++r) {
    if (row_written_[r]) stats.Histogram[r] = histogram_[r];
  }
  solver::DopFilterFields::for_each([&](auto field) {
    if (filter_.*field != kUnchanged) filter.*field = filter_.*field;
  });
}

}  // namespace qorv::driver
