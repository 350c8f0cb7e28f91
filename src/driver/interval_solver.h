// Velocity intervals solved on worker threads while the record loop reads on.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/solved_interval.h"
#include "util/console.h"

namespace qorv::driver {

struct RunContext;

// A closed velocity interval is handed over with a copy of its sources and of what VELCALC and the
// reports read of the loop's records (a ClosedInterval), solved by a worker with solver records
// of its own and replayed in interval order by one more thread (driver/solved_interval.h). While
// intervals are pending, the driver's thread leaves the console and the report records to the
// replay thread (its own console lines go through ordered_console()).
class IntervalSolver {
 public:
  // `workers` solving threads (at least 1) and the replay thread, started at once; for one pass
  // of ctx (the options, settings identities and class scales must stay as they are until
  // finish()).
  IntervalSolver(RunContext& ctx, int workers);
  // Stops and joins the threads; intervals not replayed by then are dropped.
  ~IntervalSolver();
  IntervalSolver(const IntervalSolver&) = delete;
  IntervalSolver& operator=(const IntervalSolver&) = delete;

  // Hands over the interval ctx holds now; a worker starts on it at once. At most
  // 8 x (2 x workers + 1) intervals wait; with that many, this waits for the oldest to be
  // replayed. A replay that failed (threw) is thrown
  // here or by finish(), once; nothing is handed over after it.
  void submit();
  // Waits until every interval handed over has been replayed.
  void finish();

  // A console for the driver's own lines while intervals may be pending: each line is kept and
  // written after every interval handed over before it, by the replay of the next one handed
  // over or by finish(). A typed line is read after finish().
  util::Console& ordered_console() { return ordered_; }

  struct Job;
  struct Worker;

 private:
  class OrderedConsole final : public util::Console {
   public:
    OrderedConsole(IntervalSolver& owner, util::Console& target) : owner_(owner), target_(target) {}
    void line(std::string_view text) override {
      owner_.pending_.push_back({true, std::string(text)});
    }
    void text(std::string_view text) override {
      owner_.pending_.push_back({false, std::string(text)});
    }
    std::string read_line() override {
      owner_.finish();
      return target_.read_line();
    }

   private:
    IntervalSolver& owner_;
    util::Console& target_;
  };

  // Intervals a worker takes at once.
  static constexpr std::size_t kBatch = 8;

  // Asks every thread to end and waits for each.
  void stop_threads();
  void solve(Job& job, Worker& worker);
  void work(Worker& worker);
  void replay_in_order();
  void replay(Job& job);
  // Throws a failed replay's exception once; called with the lock held.
  void throw_replay_failure(std::unique_lock<std::mutex>& lock);

  RunContext& ctx_;
  ReportPlan plan_;
  OrderedConsole ordered_;
  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable work_ready_;      // workers: intervals to solve
  std::condition_variable front_done_;      // replay thread: the oldest interval is solved
  std::condition_variable replayed_;        // driver's thread: an interval was replayed
  std::deque<Job*> queue_;                  // handed over, in interval order, not yet replayed
  std::deque<Job*> unsolved_;               // handed over, not yet taken by a worker
  std::vector<Job*> free_;                  // replayed, ready for the next interval
  std::vector<std::unique_ptr<Job>> jobs_;  // owns every job
  std::vector<std::unique_ptr<Worker>> worker_state_;  // the workers', then the replay thread's
  std::vector<std::thread> threads_;                   // the workers, then the replay thread
  bool stopping_ = false;
  bool draining_ = false;  // finish() waits: every unsolved interval is taken at once
  bool caller_waiting_ = false;
  bool failed_ = false;
  std::exception_ptr replay_failure_;
  // The driver's own console texts since the last interval handed over (driver's thread only).
  struct PendingText {
    bool ends_line;
    std::string text;
  };
  std::vector<PendingText> pending_;
  input::SkyMapRecord scratch_;  // the replay thread's copy of a job's record header
};

}  // namespace qorv::driver
