// A velocity interval solved on a thread of its own, and its replay in interval order. The thread
// solves it with solver records of its own and keeps, in order, what the one-thread run would have
// done on the way: console lines, and for every plot and report the solver results that plot or
// report reads (the bin's solutions, statistics, class counts and filter counters: a BinSnapshot),
// or, when the reports read nothing else, the finished DVL line and table row. The replay writes
// the console lines, puts the kept results into the run's own records and calls the plot and the
// report as VELCALC would, so that every file, console line and run record after it is that of a
// one-thread run.
//
// Nothing solved depends on an earlier interval: each bin starts from cleared sums, a fresh choice
// and fresh solution counts. What a report reads from earlier bins or intervals (the statistics of
// bins not solved this time, class counts and filter counters a bin left unchanged, the re-choice
// count of an interval without sources) comes from the run's records, which the replays keep
// exactly as a one-thread run leaves them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "driver/bin_snapshot.h"
#include "driver/record_loop.h"
#include "input/sky_map.h"
#include "options/run_options.h"
#include "report/report_state.h"
#include "report/run_reports.h"
#include "solver/doppler_filter.h"
#include "solver/estimation.h"
#include "solver/normal_sums.h"
#include "solver/source_choice.h"
#include "sources/bins.h"
#include "sources/source_store.h"
#include "stats/class_scales.h"
#include "stats/group_stats.h"
#include "util/console.h"
#include "util/field_list.h"
#include "util/time_code.h"

namespace qorv::driver {

struct RunContext;

// One thing a worker did where the one-thread run would have done it, kept to be done again in
// order by the thread that replays: a console line or text, a bin's plot or report (kept in an
// interval's events), and, in a chunk's events, an interval solved in it, a part of the interval
// that crosses a cut, that interval's end, and the error that ended the chunk. Text a record adds
// to a table of its own (the --sources rows) rides beside the events, in the chunk's row text, in
// record order: a chunk's rows are written when its turn comes, before its events, so that they
// come out in file order at any thread count.
struct Event {
  enum Kind : std::uint8_t {
    kLine,         // text: a console line
    kText,         // text: console text without a line end
    kPlot,         // OUTPUTGR of `bin`; index: its snapshot or prepared lines (bins 1..25)
    kReport,       // OUTPUT of `bin`, the same
    kInterval,     // index: the interval closed and solved in the chunk
    kPart,         // index: a part of the interval that crosses the cut before or after it
    kCrossingEnd,  // index: the interval that crossed a cut ends (its last part came before)
    kError,        // the chunk ends here with its error
  } kind = kLine;
  std::int16_t bin = 0;
  std::size_t index = 0;
  std::string text;
};

// The console of a thread whose console lines are replayed: each line and text is kept as an
// event in `events`; without events (the planner's, whose lines the workers keep again) it keeps
// nothing, notes included.
class RecordingConsole final : public util::Console {
 public:
  explicit RecordingConsole(std::vector<Event>* events = nullptr) : events_(events) {}
  void line(std::string_view text) override { keep(Event::kLine, text); }
  void text(std::string_view text) override { keep(Event::kText, text); }
  // No thread that records ever asks for a typed line.
  std::string read_line() override { return {}; }
  void note(std::string_view text) override {
    if (events_ != nullptr) util::Console::note(text);
  }

 private:
  void keep(Event::Kind kind, std::string_view text) {
    if (events_ != nullptr) events_->push_back(Event{kind, 0, 0, std::string(text)});
  }
  std::vector<Event>* events_;
};

// What VELCALC and the reports read of the loop's records when an interval ends: the bin table,
// the times, the record's header (of the record that ended it), the run's span of that moment, the
// interval's first header digits and the span of its own lines.
struct ClosedInterval {
  sources::BinTable bins;
  util::RunTimes times;
  RecordHeader record;
  input::RangeFreqSpan span;
  input::DigitSlots interval_digits;
  input::RangeFreqSpan interval_span;

  void take(const LoopIo& io);
};

// The solver records of one thread.
struct SolverRecords {
  solver::NormalSums sums;
  solver::ChosenSources chosen;
  solver::BinSolutions solutions;
  solver::DopFilterCounters filter;
  stats::GroupStats stats;
};

using report::ReportPlan;

// An interval, closed and solved.
struct SolvedInterval {
  ClosedInterval closed;
  std::int16_t tries = kUnchanged;  // VELCALC's re-choice count after the interval
  std::vector<Event> steps;
  std::vector<BinSnapshot> snapshots;  // the first snapshot_count are this interval's
  std::size_t snapshot_count = 0;
  // With prepared reports, in place of the snapshots: each reported bin's statistics and lines.
  std::vector<util::RowCopy<stats::BinStatFields>> statistics;
  std::vector<report::PreparedLines> prepared;  // the first prepared_count are this interval's
  std::size_t prepared_count = 0;
  std::exception_ptr error;

  // Empties the results (the vectors keep their capacity).
  void clear_results();
};

// VELCALC of the interval in `store` and `bins` with the records of `w` (whose class counts and
// filter counters are marked unchanged first); `record` is the record that ended it, as the
// prepared lines read it. Keeps in `out` what the replay needs; an exception is kept there too.
void solve_interval(const options::RunOptions& opts, const ReportPlan& plan,
                    sources::BinTable& bins, sources::SourceStore& store,
                    const input::SkyMapRecord& record, SolverRecords& w, SolvedInterval& out);

// The replay of a solved interval on the run's records (`scratch` takes its record's header for
// the plots and reports); its failure is thrown after the steps before it, and the reports are
// flushed once it is over.
void replay_interval(RunContext& ctx, const SolvedInterval& interval, input::SkyMapRecord& scratch);

}  // namespace qorv::driver
