// A velocity interval solved on a thread of its own, and its replay in interval order.
#include "driver/solved_interval.h"

#include <string_view>
#include <utility>

#include "driver/run_context.h"
#include "report/output.h"
#include "screen_plot/screen_plot.h"
#include "util/console.h"
#include "util/slot.h"

namespace qorv::driver {
namespace {

// Solves one velocity interval on private records while writing a script of what happened, then
// performs that script on the run's records. The console and these hooks append to the same step
// list, so text, plots and reports keep their mutual order, and an index in a step leads to the
// results stored beside it. The closed interval's data must be in place before solving, because
// finished report lines are formed from it. Results are appended, so they must be cleared before a
// SolvedInterval is used again.
class KeepingHooks final : public solver::BinHooks {
 public:
  KeepingHooks(const options::RunOptions& opts, const ReportPlan& plan,
               const input::SkyMapRecord& record, SolverRecords& w, SolvedInterval& out)
      : opts_(opts), plan_(plan), record_(record), w_(w), out_(out) {}

  void group_stats(std::int16_t bin) override {
    stats::GROUPVEL(bin, w_.solutions, *plan_.scales, w_.stats, plan_.statistics);
  }
  solver::DriftMeans mean_drift(std::int16_t bin) override {
    return stats::mean_drift(w_.stats, bin);
  }
  void plot(std::int16_t bin) override { keep(Event::kPlot, bin); }
  void report(std::int16_t bin) override { keep(Event::kReport, bin); }

 private:
  void keep(Event::Kind kind, std::int16_t bin) {
    Event step{kind, bin, 0, {}};
    // A bin outside 1..kMaxBins still gets its step, but with index 0 and nothing stored; the
    // replay makes the same range test before using the index.
    if (bin >= 1 && bin <= sources::kMaxBins) {
      step.index = plan_.prepared ? prepare(bin) : take_snapshot(bin);
    }
    out_.steps.push_back(std::move(step));
  }

  std::size_t take_snapshot(std::int16_t bin) {
    // Grows only when the slots of earlier intervals are used up. After an interval with 5
    // snapshots, one with 3 overwrites slots 0 to 2 and leaves 3 and 4 stale, so snapshot_count,
    // not size(), bounds the valid ones.
    if (out_.snapshot_count == out_.snapshots.size()) out_.snapshots.emplace_back();
    const std::size_t index = out_.snapshot_count++;
    out_.snapshots[index].take(bin, w_.solutions, w_.stats, w_.filter);
    return index;
  }

  // The bin's statistics and its finished lines.
  std::size_t prepare(std::int16_t bin) {
    const std::size_t index = out_.prepared_count++;
    // Both vectors grow together, so one index serves a bin's statistics and its lines.
    if (index == out_.prepared.size()) {
      out_.prepared.emplace_back();
      out_.statistics.emplace_back();
    }
    // The lines alone would not do: the replay also puts these statistics into the run's records,
    // where plots and later reports read them.
    out_.statistics[index].keep(w_.stats, util::slot(bin));
    const ClosedInterval& c = out_.closed;
    const report::ReportView view{opts_,    *plan_.ids,        c.bins,    w_.solutions,
                                  w_.stats, *plan_.scales,     c.times,   record_,
                                  c.span,   c.interval_digits, w_.filter, c.interval_span};
    out_.prepared[index] = report::prepared_lines(bin, plan_, view);
    return index;
  }

  const options::RunOptions& opts_;
  const ReportPlan& plan_;
  const input::SkyMapRecord& record_;
  SolverRecords& w_;
  SolvedInterval& out_;
};

}  // namespace

void ClosedInterval::take(const LoopIo& io) {
  bins = io.bins;
  times = io.times;
  record.keep(io.record);
  span = io.span;
  interval_digits = io.loop.IntervalHeaderDigits;
  interval_span = io.loop.IntervalSpan;
}

void SolvedInterval::clear_results() {
  tries = kUnchanged;
  steps.clear();
  snapshot_count = 0;
  prepared_count = 0;
  error = nullptr;
}

void solve_interval(const options::RunOptions& opts, const ReportPlan& plan,
                    sources::BinTable& bins, sources::SourceStore& store,
                    const input::SkyMapRecord& record, SolverRecords& w, SolvedInterval& out) {
  try {
    // Marked before VELCALC runs, so that counts still bearing the mark afterwards are known to be
    // untouched by this interval.
    mark_unchanged(w.stats.Histogram);
    mark_unchanged(w.filter);
    RecordingConsole console(&out.steps);
    solver::SolverIo io{opts, bins, store, w.sums, w.chosen, w.solutions, w.filter, console};
    KeepingHooks hooks(opts, plan, record, w, out);
    solver::VELCALC(out.tries, io, hooks);
  } catch (...) {
    // An exception escaping a thread's function would end the program. Kept here, it leaves the
    // steps recorded before it available for replay.
    out.error = std::current_exception();
  }
}

void replay_interval(RunContext& ctx, const SolvedInterval& interval,
                     input::SkyMapRecord& scratch) {
  const ClosedInterval& c = interval.closed;
  // The header must be in the scratch record before the first plot or report reads it.
  c.record.restore(scratch);
  report::ReportView view{ctx.opts,  ctx.ids,           c.bins,     ctx.solutions,
                          ctx.stats, ctx.scales,        c.times,    scratch,
                          c.span,    c.interval_digits, ctx.filter, c.interval_span};
  for (const Event& step : interval.steps) {
    switch (step.kind) {
      case Event::kLine:
        ctx.console.line(step.text);
        break;
      case Event::kText:
        ctx.console.text(step.text);
        break;
      case Event::kPlot:
      case Event::kReport: {
        const bool kept = step.bin >= 1 && step.bin <= sources::kMaxBins;
        // A solve fills either the snapshots or the prepared lines, according to the plan, so a
        // nonzero count settles which list the index belongs to.
        const bool prepared = kept && interval.prepared_count > 0;
        if (prepared) {
          interval.statistics[step.index].restore(ctx.stats, util::slot(step.bin));
        } else if (kept) {
          interval.snapshots[step.index].restore(step.bin, ctx.solutions, ctx.stats, ctx.filter);
        }
        if (step.kind == Event::kPlot) {
          const screen_plot::PlotView plot_view{ctx.opts, ctx.stats, scratch, c.times};
          screen_plot::OUTPUTGR(step.bin, ctx.plot, ctx.surface, plot_view, ctx.console);
          break;
        }
        // The view is shared by all steps, so the pointer is set for each report, null included;
        // otherwise an earlier bin's lines would linger.
        view.prepared = prepared ? &interval.prepared[step.index] : nullptr;
        report::report_bin(ctx.driver, ctx.report, step.bin, view, ctx.console);
        break;
      }
      default:  // the events of a chunk, never those of an interval
        break;
    }
  }
  // Rethrown on the replaying thread after the recorded steps; the count and the flush below are
  // then not reached.
  if (interval.error) std::rethrow_exception(interval.error);
  if (interval.tries != kUnchanged) ctx.driver.Tries = interval.tries;
  report::flush_reports(ctx.driver);
}

}  // namespace qorv::driver
