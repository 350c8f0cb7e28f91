// The threads of a chunked pass: the workers, and the one that replays the chunks in order.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "driver/bin_snapshot.h"
#include "driver/chunk_job.h"
#include "driver/chunk_planner.h"
#include "driver/chunked_pass.h"
#include "driver/data_chunk.h"
#include "driver/record_loop.h"
#include "driver/run_context.h"
#include "driver/solved_interval.h"
#include "driver/source_rows.h"
#include "util/run_stop.h"
#include "util/slot.h"
#include "util/stop_request.h"

namespace qorv::driver {
namespace {

// The record loop of a worker over its chunk.
class ChunkSteps final : public LoopSteps {
 public:
  ChunkSteps(const options::RunOptions& opts, const ReportPlan& plan, ChunkJob& job,
             WorkerRecords& w, ChunkLines& lines, const std::string* station)
      : opts_(opts),
        plan_(plan),
        job_(job),
        w_(w),
        lines_(lines),
        console_(&job.result.events),
        own_interval_(job.entry == LoopEntry::kRecordInHand),
        first_record_(job.entry == LoopEntry::kRead) {
    if (station != nullptr) rows_.emplace(*station, job.result.rows);
  }

  void read(LoopIo& io) override {
    input::READMAPDATA(lines_, io.record, io.reader, io.span, io.loop.ReaderStatus, false);
  }

  void close_interval(LoopIo& io) override {
    closed_here_ = true;
    ChunkResult& r = job_.result;
    if (first_record_) {
      // The interval before the chunk's first record was closed by the chunk before it.
    } else if (own_interval_) {
      SolvedInterval& out = ChunkResult::next(r.intervals, r.interval_count);
      out.clear_results();
      out.closed.take(io);
      solve_interval(opts_, plan_, io.bins, io.store, io.record, w_.solver, out);
      r.events.push_back({Event::kInterval, 0, r.interval_count - 1, {}});
      r.tally.interval(io.loop.IntervalTaken);
    } else {
      keep_part(io);
      ClosedInterval& end = ChunkResult::next(r.ends, r.end_count);
      end.take(io);
      r.events.push_back({Event::kCrossingEnd, 0, r.end_count - 1, {}});
    }
    own_interval_ = true;
  }

  bool cut(LoopIo& io) override {
    first_record_ = false;
    if (job_.chunk.end != DataChunk::End::kCut || !lines_.at_end()) return false;
    // The chunk ends with the record that ends its last interval, or in the middle of one.
    if (!closed_here_) keep_part(io);
    return true;
  }

  void store(LoopIo& io) override {
    closed_here_ = false;
    if (!rows_) {
      store_sources(io, console_);
      return;
    }
    // An interval the chunk continues: what the chunks before stored of it is known at the replay.
    rows_->count_known(own_interval_);
    store_sources(io, console_, &*rows_);
  }

  // A stop request is met where the planner met it, or by the replay.
  void check_stop() override {}

  // The end of the pass: the last interval.
  void close_last(LoopIo& io) {
    first_record_ = false;
    close_interval(io);
  }

 private:
  void keep_part(const LoopIo& io) {
    ChunkResult& r = job_.result;
    ChunkResult::next(r.parts, r.part_count).keep(io);
    r.events.push_back({Event::kPart, 0, r.part_count - 1, {}});
  }

  const options::RunOptions& opts_;
  const ReportPlan& plan_;
  ChunkJob& job_;
  WorkerRecords& w_;
  ChunkLines& lines_;
  RecordingConsole console_;
  bool own_interval_;         // the open interval started in this chunk
  bool first_record_;         // at the interval check of the chunk's first record, read again
  bool closed_here_ = false;  // an interval was closed at the current record
  std::optional<SourceRowSink> rows_;  // with a source table
};

// The threads of a chunked pass: the workers and the one that replays the chunks in order.
class Pipeline final : public ChunkSink {
 public:
  Pipeline(RunContext& ctx, int workers)
      : ctx_(ctx),
        plan_(report::report_plan(ctx.opts, ctx.ids, ctx.scales, ctx.report,
                                  !ctx.csv_file_name.empty() || !ctx.netcdf_file_name.empty())),
        widths_follow_(sources::widths_follow_records(ctx.opts)),
        widths_(ctx.bins.BinZenithWidth[0]),
        station_(ctx.ids.StationCode),
        source_rows_(ctx.driver.SourceTable.is_open()),
        capacity_(2 * static_cast<std::size_t>(std::max(workers, 1)) + 2) {
    const int n = std::max(workers, 1);
    // Class counts beyond a row's classes are never written in a pass: every thread starts from
    // the run's.
    const auto records = [&ctx] {
      auto w = std::make_unique<WorkerRecords>();
      w->solver.stats = ctx.stats;
      return w;
    };
    for (int i = 0; i < n; ++i) worker_records_.push_back(records());
    // The replay thread and the planner take a chunk apart themselves when they would wait for
    // one.
    replay_records_ = records();
    planner_records_ = records();
    // A thread that cannot be started ends the ones already running before the failure goes on.
    try {
      for (int i = 0; i < n; ++i) {
        threads_.emplace_back([this, i] { work(*worker_records_[static_cast<std::size_t>(i)]); });
      }
      threads_.emplace_back([this] { commit_in_order(); });
    } catch (...) {
      stop_threads();
      throw;
    }
  }
  ~Pipeline() { stop_threads(); }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // A job for the next chunk: while as many chunks as may be held are on their way, takes apart
  // one no worker has taken yet, or waits; none when the replay failed or a stop is asked for
  // meanwhile.
  ChunkJob* free_job() override {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (failed_ || util::stop_requested()) return nullptr;
      if (!free_.empty()) {
        ChunkJob* job = free_.back();
        free_.pop_back();
        return job;
      }
      if (jobs_.size() < capacity_) {
        jobs_.push_back(std::make_unique<ChunkJob>());
        return jobs_.back().get();
      }
      if (!unsolved_.empty()) {
        take_apart(lock, *planner_records_);
        continue;
      }
      // A stop request is looked at now and then: the wait may be long.
      freed_.wait_for(lock, std::chrono::milliseconds(100));
    }
  }

  void dispatch(ChunkJob* job) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job->done = false;
      queue_.push_back(job);
      unsolved_.push_back(job);
    }
    work_ready_.notify_one();
  }

  // Waits until every chunk handed over is replayed, or the replay failed (the failure is then
  // thrown).
  void finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [this] { return failed_ || queue_.empty(); });
    if (failure_ != nullptr) {
      std::exception_ptr failure = std::exchange(failure_, nullptr);
      lock.unlock();
      std::rethrow_exception(failure);
    }
  }

  // The zenith widths the chunks replayed so far left (after finish()).
  float widths() const { return widths_; }

  void honour_stop() override { honour_stop_ = true; }

 private:
  void stop_threads() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
    front_done_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void work(WorkerRecords& w) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_ready_.wait(lock, [this] { return stopping_ || !unsolved_.empty(); });
      if (stopping_) return;
      take_apart(lock, w);
    }
  }

  // Takes the oldest chunk no thread has taken yet apart with the records `w` (called with the
  // lock held, which is let go meanwhile).
  void take_apart(std::unique_lock<std::mutex>& lock, WorkerRecords& w) {
    ChunkJob* job = unsolved_.front();
    unsolved_.pop_front();
    lock.unlock();
    process(*job, w);
    lock.lock();
    job->done = true;
    if (queue_.front() == job) front_done_.notify_one();
  }

  // The oldest chunk waits to be replayed and no thread has taken it yet.
  bool front_untaken() const { return !unsolved_.empty() && unsolved_.front() == queue_.front(); }

  void process(ChunkJob& job, WorkerRecords& w) {
    ChunkResult& r = job.result;
    r.clear();
    w.loop = job.start;
    w.store.SourceCount = 0;
    // A chunk that starts inside an interval counts its own part of it.
    w.loop.bins.BinSources.fill(0);
    if (widths_follow_) sources::set_zenith_widths(w.loop.bins, kWidthsUnknown);
    LoopIo io = w.loop.io(ctx_.opts, w.store);
    ChunkLines lines(job.chunk);
    ChunkSteps steps(ctx_.opts, plan_, job, w, lines, source_rows_ ? &station_ : nullptr);
    try {
      if (run_record_loop(io, steps, job.entry)) steps.close_last(io);
    } catch (...) {
      r.error = std::current_exception();
      r.events.push_back({Event::kError, 0, 0, {}});
    }
    if (widths_follow_ && !std::isnan(w.loop.bins.BinZenithWidth[0])) {
      r.widths_set = true;
      r.widths = w.loop.bins.BinZenithWidth[0];
    }
  }

  void commit_in_order() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      front_done_.wait(lock, [this] {
        return stopping_ || (!queue_.empty() && (queue_.front()->done || front_untaken()));
      });
      if (stopping_) return;
      // Waited for: taken apart here rather than left for a worker.
      if (!queue_.front()->done) take_apart(lock, *replay_records_);
      ChunkJob* job = queue_.front();
      lock.unlock();
      bool ok = true;
      try {
        commit(*job);
      } catch (...) {
        ok = false;
        lock.lock();
        // Nothing after a failed chunk is written, as in a one-thread run.
        failure_ = std::current_exception();
        failed_ = true;
      }
      if (ok) {
        lock.lock();
        queue_.pop_front();
        free_.push_back(job);
      }
      freed_.notify_all();
      if (!ok) return;
    }
  }

  void commit(ChunkJob& job) {
    ChunkResult& r = job.result;
    // The rows of a part of the crossing interval settle their status by the parts before.
    if (source_rows_) write_source_rows(ctx_.driver.SourceTable, r.rows, crossing_.taken());
    ctx_.driver.StoreLimit.add(r.tally);
    for (const Event& item : r.events) {
      if (honour_stop_) util::throw_if_stop_requested();
      switch (item.kind) {
        case Event::kLine:
          ctx_.console.line(item.text);
          break;
        case Event::kText:
          ctx_.console.text(item.text);
          break;
        case Event::kInterval: {
          SolvedInterval& interval = r.intervals[item.index];
          settle_widths(interval.closed.bins, widths_follow_, widths_);
          replay_interval(ctx_, interval, scratch_);
          break;
        }
        case Event::kPart:
          crossing_.add(r.parts[item.index]);
          break;
        case Event::kCrossingEnd: {
          // The interval that crossed cuts, solved and replayed once its parts are together.
          const std::int32_t taken = crossing_.taken();
          replay_interval(ctx_,
                          crossing_.solve(ctx_.opts, plan_, r.ends[item.index], widths_follow_,
                                          widths_, replay_records_->solver, scratch_),
                          scratch_);
          ctx_.driver.StoreLimit.interval(taken);
          break;
        }
        case Event::kError:
          std::rethrow_exception(r.error);
        default:  // plots and reports come in an interval's events only
          break;
      }
    }
    if (r.widths_set) widths_ = r.widths;
  }

  RunContext& ctx_;
  const ReportPlan plan_;
  const bool widths_follow_;
  float widths_;  // the replay thread's: the widths the chunks replayed left
  const std::string station_;
  const bool source_rows_;  // a source table is written
  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable work_ready_;  // workers: a chunk to take apart
  std::condition_variable front_done_;  // replay thread: the oldest chunk is done
  std::condition_variable freed_;       // driver's thread: a chunk was replayed, or it failed
  std::deque<ChunkJob*> queue_;         // handed over, in file order, not yet replayed
  std::deque<ChunkJob*> unsolved_;      // handed over, not yet taken by a worker
  std::vector<ChunkJob*> free_;         // replayed, ready for the next chunk
  std::vector<std::unique_ptr<ChunkJob>> jobs_;
  std::vector<std::unique_ptr<WorkerRecords>> worker_records_;  // the workers'
  std::unique_ptr<WorkerRecords> replay_records_;               // the replay thread's
  std::unique_ptr<WorkerRecords> planner_records_;              // the planner's
  std::vector<std::thread> threads_;
  bool stopping_ = false;
  bool failed_ = false;
  std::exception_ptr failure_;
  std::atomic<bool> honour_stop_{false};
  // The replay thread's: the interval that crosses cuts, and the records it reads.
  CrossingInterval crossing_;
  input::SkyMapRecord scratch_;
};

}  // namespace

void run_chunked_pass(RunContext& ctx, int workers) {
  LoopIo io = loop_io(ctx);
  begin_records(io);
  std::optional<Pipeline> pipeline;
  {
    // A stop signal must reach the driver's thread, whose opens and reads may block.
    const util::StopSignalsHeld held;
    pipeline.emplace(ctx, workers);
  }
  ChunkJob* first = pipeline->free_job();
  if (first == nullptr) util::throw_if_stop_requested();
  // The first chunk starts with the first record in hand, its sources too.
  first->start.take(io);
  first->start.record.Points = ctx.record.Points;
  first->entry = LoopEntry::kRecordInHand;
  const bool planned = plan_chunks(ctx, *pipeline, *first);
  pipeline->finish();
  if (!planned) util::throw_if_stop_requested();
  if (sources::widths_follow_records(ctx.opts))
    sources::set_zenith_widths(ctx.bins, pipeline->widths());
}

}  // namespace qorv::driver
