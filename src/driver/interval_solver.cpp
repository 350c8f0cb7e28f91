// Velocity intervals solved on worker threads, replayed in interval order.
#include "driver/interval_solver.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "driver/bin_snapshot.h"
#include "driver/driver.h"
#include "plot/screen_plot.h"
#include "report/output.h"
#include "solver/estimation.h"
#include "stats/group_stats.h"

namespace qorv::driver {

// One step of the one-thread run, kept for the replay.
struct Step {
  enum Kind : std::uint8_t { kLine, kText, kPlot, kReport } kind = kLine;
  std::int16_t bin = 0;
  std::size_t snapshot = 0;  // kPlot and kReport of a bin 1..25
  std::string text;          // kLine and kText
};

struct IntervalSolver::Job {
  // What the interval was handed over with.
  StoredSources sources;
  sources::BinTable bins;
  util::RunTimes times;
  input::SkyMapRecord record;
  input::RangeFreqSpan span;
  input::DigitSlots interval_digits;
  input::RangeFreqSpan interval_span;
  // What solving it gave.
  std::int16_t tries = kUnchanged;
  std::vector<Step> steps;
  std::vector<BinSnapshot> snapshots;  // the first snapshot_count are this interval's
  std::size_t snapshot_count = 0;
  std::exception_ptr error;
  bool claimed = false;  // taken by a thread to be solved
  bool done = false;

  void clear_results() {
    tries = kUnchanged;
    steps.clear();
    snapshot_count = 0;
    error = nullptr;
    claimed = false;
    done = false;
  }
};

// The solver records of one worker thread.
struct IntervalSolver::Worker {
  sources::SourceStore store;
  solver::NormalSums sums;
  solver::ChosenSources chosen;
  solver::BinSolutions solutions;
  solver::DopFilterCounters filter;
  stats::GroupStats stats;
};

namespace {

// The worker's console: every line is kept as a step of the job.
class StepConsole final : public util::Console {
 public:
  explicit StepConsole(std::vector<Step>& steps) : steps_(steps) {}
  void line(std::string_view text) override {
    steps_.push_back(Step{Step::kLine, 0, 0, std::string(text)});
  }
  void text(std::string_view text) override {
    steps_.push_back(Step{Step::kText, 0, 0, std::string(text)});
  }
  // The solver never asks for a typed line.
  std::string read_line() override { return {}; }

 private:
  std::vector<Step>& steps_;
};

class WorkerHooks final : public solver::BinHooks {
 public:
  WorkerHooks(IntervalSolver::Job& job, IntervalSolver::Worker& worker,
              const stats::GraphScales& scales)
      : job_(job), w_(worker), scales_(scales) {}

  void group_stats(std::int16_t bin) override {
    stats::GROUPVEL(bin, w_.solutions, scales_, w_.stats);
  }
  solver::DriftMeans mean_drift(std::int16_t bin) override {
    return stats::mean_drift(w_.stats, bin);
  }
  void plot(std::int16_t bin) override { keep(Step::kPlot, bin); }
  void report(std::int16_t bin) override { keep(Step::kReport, bin); }

 private:
  void keep(Step::Kind kind, std::int16_t bin) {
    Step step{kind, bin, 0, {}};
    if (bin >= 1 && bin <= sources::kMaxBins) {
      step.snapshot = take_snapshot(bin);
    }
    job_.steps.push_back(std::move(step));
  }

  std::size_t take_snapshot(std::int16_t bin) {
    if (job_.snapshot_count == job_.snapshots.size()) job_.snapshots.emplace_back();
    const std::size_t index = job_.snapshot_count++;
    job_.snapshots[index].take(bin, w_.solutions, w_.stats, w_.filter);
    return index;
  }

  IntervalSolver::Job& job_;
  IntervalSolver::Worker& w_;
  const stats::GraphScales& scales_;
};

}  // namespace

IntervalSolver::IntervalSolver(RunContext& ctx, int workers)
    : ctx_(ctx),
      ordered_(*this, ctx.console),
      capacity_(kBatch * (2 * static_cast<std::size_t>(std::max(workers, 1)) + 1)) {
  const int n = std::max(workers, 1);
  // One set of solver records a worker, and one for the replay thread.
  for (int i = 0; i <= n; ++i) {
    auto w = std::make_unique<Worker>();
    // Class counts beyond a row's classes are never written in a pass: every thread starts
    // from the run's.
    w->stats = ctx.stats;
    worker_state_.push_back(std::move(w));
  }
  // A thread that cannot be started (no memory left for its stack) ends the ones already running
  // before the failure goes on to the entry.
  try {
    for (int i = 0; i < n; ++i) {
      threads_.emplace_back([this, i] { work(*worker_state_[static_cast<std::size_t>(i)]); });
    }
    threads_.emplace_back([this] { replay_in_order(); });
  } catch (...) {
    stop_threads();
    throw;
  }
}

IntervalSolver::~IntervalSolver() { stop_threads(); }

void IntervalSolver::stop_threads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  front_done_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void IntervalSolver::solve(Job& job, Worker& worker) {
  try {
    mark_unchanged(worker.stats.Histogram);
    mark_unchanged(worker.filter);
    job.sources.restore(worker.store);
    StepConsole console(job.steps);
    solver::SolverIo io{ctx_.opts,     job.bins,         worker.store,  worker.sums,
                        worker.chosen, worker.solutions, worker.filter, console};
    WorkerHooks hooks(job, worker, ctx_.scales);
    solver::VELCALC(job.tries, io, hooks);
  } catch (...) {
    job.error = std::current_exception();
  }
}

void IntervalSolver::work(Worker& worker) {
  std::vector<Job*> batch;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || !unsolved_.empty(); });
      if (stopping_) return;
      // Consecutive intervals are taken together: one wake-up for several.
      while (!unsolved_.empty() && batch.size() < kBatch) {
        unsolved_.front()->claimed = true;
        batch.push_back(unsolved_.front());
        unsolved_.pop_front();
      }
    }
    for (Job* job : batch) {
      solve(*job, worker);
      bool front = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        job->done = true;
        front = !queue_.empty() && queue_.front() == job;
      }
      if (front) front_done_.notify_one();
    }
    batch.clear();
  }
}

void IntervalSolver::replay_in_order() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    front_done_.wait(lock, [this] {
      return stopping_ ||
             (!queue_.empty() && (queue_.front()->done || (draining_ && !queue_.front()->claimed)));
    });
    if (stopping_) return;
    Job* job = queue_.front();
    if (!job->claimed) {
      // Waited for: solved here rather than left for a worker to take.
      job->claimed = true;
      unsolved_.pop_front();  // the oldest unsolved interval heads the unsolved ones
      lock.unlock();
      solve(*job, *worker_state_.back());
      lock.lock();
      job->done = true;
    }
    // The interval stays at the head of the queue until its replay is over: whoever waits for
    // an empty queue waits for the replay too.
    lock.unlock();
    bool ok = true;
    try {
      replay(*job);
    } catch (...) {
      ok = false;
      lock.lock();
      // Nothing after a failed interval is written, as in a one-thread run.
      replay_failure_ = std::current_exception();
      failed_ = true;
      queue_.clear();
      unsolved_.clear();
    }
    if (ok) {
      job->clear_results();  // here rather than on the driver's thread
      lock.lock();
      queue_.pop_front();
      free_.push_back(job);
    }
    if (caller_waiting_) replayed_.notify_one();
    if (!ok) return;
  }
}

void IntervalSolver::throw_replay_failure(std::unique_lock<std::mutex>& lock) {
  if (replay_failure_ == nullptr) return;
  std::exception_ptr failure = std::exchange(replay_failure_, nullptr);
  lock.unlock();
  std::rethrow_exception(failure);
}

void IntervalSolver::submit() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!failed_ && queue_.size() >= capacity_) {
    caller_waiting_ = true;
    replayed_.wait(lock);
    caller_waiting_ = false;
  }
  throw_replay_failure(lock);
  if (failed_) return;
  Job* job = nullptr;
  if (!free_.empty()) {
    job = free_.back();
    free_.pop_back();
  } else {
    jobs_.push_back(std::make_unique<Job>());
    job = jobs_.back().get();
  }
  lock.unlock();

  // The driver's texts written since the last interval come before this interval's own.
  for (PendingText& p : pending_) {
    job->steps.push_back(Step{p.ends_line ? Step::kLine : Step::kText, 0, 0, std::move(p.text)});
  }
  pending_.clear();
  job->sources.keep(ctx_.store);
  job->bins = ctx_.bins;
  job->times = ctx_.times;
  copy_header(ctx_.record, job->record);
  job->span = ctx_.span;
  job->interval_digits = ctx_.driver.IntervalHeaderDigits;
  job->interval_span = ctx_.driver.IntervalSpan;

  lock.lock();
  queue_.push_back(job);
  unsolved_.push_back(job);
  const bool wake = unsolved_.size() >= kBatch;
  lock.unlock();
  if (wake) work_ready_.notify_one();
}

void IntervalSolver::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!failed_ && !queue_.empty()) {
    draining_ = true;
    lock.unlock();
    work_ready_.notify_all();
    front_done_.notify_one();
    lock.lock();
    while (!failed_ && !queue_.empty()) {
      caller_waiting_ = true;
      replayed_.wait(lock);
      caller_waiting_ = false;
    }
    draining_ = false;
  }
  throw_replay_failure(lock);
  if (failed_) return;
  lock.unlock();
  // Nothing is being replayed now: the driver's texts since the last interval follow.
  for (const PendingText& p : pending_) {
    if (p.ends_line) {
      ctx_.console.line(p.text);
    } else {
      ctx_.console.text(p.text);
    }
  }
  pending_.clear();
}

void IntervalSolver::replay(Job& job) {
  RunContext& ctx = ctx_;
  const report::ReportView view{
      ctx.opts,  ctx.ids,    job.bins, ctx.solutions,       ctx.stats,  ctx.scales,
      job.times, job.record, job.span, job.interval_digits, ctx.filter, job.interval_span};
  for (const Step& step : job.steps) {
    switch (step.kind) {
      case Step::kLine:
        ctx.console.line(step.text);
        break;
      case Step::kText:
        ctx.console.text(step.text);
        break;
      case Step::kPlot:
      case Step::kReport:
        if (step.bin >= 1 && step.bin <= sources::kMaxBins) {
          job.snapshots[step.snapshot].restore(step.bin, ctx.solutions, ctx.stats, ctx.filter);
        }
        if (step.kind == Step::kPlot) {
          const plot::PlotView plot_view{ctx.opts, ctx.stats, job.record, job.times};
          plot::OUTPUTGR(step.bin, ctx.plot, ctx.surface, plot_view, ctx.console);
        } else {
          report_bin(ctx, step.bin, view);
        }
        break;
    }
  }
  if (job.error) std::rethrow_exception(job.error);
  if (job.tries != kUnchanged) ctx.driver.Tries = job.tries;
  flush_reports(ctx);
}

}  // namespace qorv::driver
