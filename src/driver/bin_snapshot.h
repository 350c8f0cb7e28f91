// What the record loop, the worker threads and the replay thread hand each other of the run
// records: the sources and the record header a closed interval is handed over with, and per bin
// what its plot and report read of a worker's solver records. The fields copied are listed next
// to each record, and every copy here walks those lists: StoredSourceFields (SourceStore),
// Solution3DFields and SolutionLosFields (BinSolutions), BinStatFields (GroupStats),
// DopFilterFields (DopFilterCounters) and LineFields (SkyMapRecord).
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "input/sky_map.h"
#include "solver/doppler_filter.h"
#include "solver/estimation.h"
#include "sources/source_store.h"
#include "stats/group_stats.h"
#include "util/field_list.h"

namespace qorv::driver {

// A value no solver step ever writes: a counter or class count still holding it was left
// unchanged since the worker set it.
inline constexpr std::int16_t kUnchanged = std::numeric_limits<std::int16_t>::min();

// Every counter, or every class-count row, to kUnchanged.
void mark_unchanged(solver::DopFilterCounters& filter);
void mark_unchanged(stats::HistogramTable& histogram);

// The stored sources of an interval: the count and the first SourceCount sources of each field.
using StoredSources = util::CountedCopy<sources::StoredSourceFields>;

// The record as the plots and reports read it, kept apart from it: the header digits, the line
// fields (LineFields) and SourceTotal.
class RecordHeader {
 public:
  void keep(const input::SkyMapRecord& from);
  // Into `to`; its sources stay as they are.
  void restore(input::SkyMapRecord& to) const;

 private:
  input::DigitSlots digits_;
  util::FieldsCopy<input::LineFields> lines_;
  std::int16_t source_total_ = 0;
};

// What a plot or a report of one bin reads of the solver records, as the worker had them then.
class BinSnapshot {
 public:
  // Keeps what the plot and report of `bin` (1..25) read of a worker's records: the solutions,
  // the bin's statistics and counts, the class-count rows and the filter counters written since
  // the last snapshot (those not holding kUnchanged), which are then marked kUnchanged again.
  void take(std::int16_t bin, const solver::BinSolutions& solutions, stats::GroupStats& stats,
            solver::DopFilterCounters& filter);
  // Puts the snapshot into the run's records; class-count rows and counters the bin left
  // unchanged stay as they are.
  void restore(std::int16_t bin, solver::BinSolutions& solutions, stats::GroupStats& stats,
               solver::DopFilterCounters& filter) const;

 private:
  util::CountedCopy<solver::Solution3DFields> solutions_3d_;
  util::CountedCopy<solver::SolutionLosFields> solutions_los_;
  util::RowCopy<stats::BinStatFields> bin_stats_;
  std::array<bool, stats::kQuantities> row_written_{};
  stats::HistogramTable histogram_{};
  solver::DopFilterCounters filter_{};
};

}  // namespace qorv::driver
