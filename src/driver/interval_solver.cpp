// Velocity intervals solved on worker threads, replayed in interval order.
#include "driver/interval_solver.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "driver/driver.h"

namespace qorv::driver {

struct IntervalSolver::Job {
  StoredSources sources;  // what the interval was handed over with, besides interval.closed
  SolvedInterval interval;
  bool claimed = false;  // taken by a thread to be solved
  bool done = false;

  void clear_results() {
    interval.clear_results();
    claimed = false;
    done = false;
  }
};

// The solver records of one worker thread.
struct IntervalSolver::Worker {
  sources::SourceStore store;
  SolverRecords records;
  input::SkyMapRecord record;  // the header of the record that ended the interval
};

IntervalSolver::IntervalSolver(RunContext& ctx, int workers)
    : ctx_(ctx),
      plan_(report_plan(ctx)),
      ordered_(*this, ctx.console),
      capacity_(kBatch * (2 * static_cast<std::size_t>(std::max(workers, 1)) + 1)) {
  const int n = std::max(workers, 1);
  // One set of solver records a worker, and one for the replay thread.
  for (int i = 0; i <= n; ++i) {
    auto w = std::make_unique<Worker>();
    // Class counts beyond a row's classes are never written in a pass: every thread starts
    // from the run's.
    w->records.stats = ctx.stats;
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
  job.sources.restore(worker.store);
  job.interval.closed.record.restore(worker.record);
  solve_interval(ctx_.opts, plan_, job.interval.closed.bins, worker.store, worker.record,
                 worker.records, job.interval);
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
    job->interval.steps.push_back(
        Step{p.ends_line ? Step::kLine : Step::kText, 0, 0, std::move(p.text)});
  }
  pending_.clear();
  job->sources.keep(ctx_.store);
  job->interval.closed.take(loop_io(ctx_));

  lock.lock();
  queue_.push_back(job);
  unsolved_.push_back(job);
  lock.unlock();
  // Not only when several wait: data that arrives slowly (a pipe) is reported as it comes.
  work_ready_.notify_one();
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

void IntervalSolver::replay(Job& job) { replay_interval(ctx_, job.interval, scratch_); }

}  // namespace qorv::driver
