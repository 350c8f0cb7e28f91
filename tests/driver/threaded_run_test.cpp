// Passes on worker threads: every file, console line and plot is that of a one-thread run,
// whatever the report kind and whether the data comes from a file or a FIFO, and a stop or a bad
// line keeps the intervals closed before it.
#include "threaded_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/files.h"
#include "util/run_stop.h"
#include "util/stop_request.h"

namespace qorv::driver {
namespace {

// A console that asks the run to stop at the n-th line holding `marker` (or, exact, being it).
class StopAtConsole final : public util::Console {
 public:
  StopAtConsole(std::string marker, int n, bool exact = false)
      : marker_(std::move(marker)), n_(n), exact_(exact) {}
  void line(std::string_view text) override {
    out += text;
    out += '\n';
    const bool hit = exact_ ? text == marker_ : text.find(marker_) != std::string_view::npos;
    if (hit && on_hit) on_hit();
    if (hit && --n_ == 0) util::set_stop_requested(true);
  }
  std::function<void()> on_hit;  // called at every marker line
  void text(std::string_view text) override { out += text; }
  std::string read_line() override { return {}; }
  std::string out;

 private:
  std::string marker_;
  int n_;
  bool exact_;
};

TEST_F(ThreadedRun, EveryReportKindIsTheOneThreadReport) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
  };
  // Interval mode 2 (every sounding) unless a case says otherwise; the sector layout spreads the
  // sources over several bins.
  const std::vector<Case> kCases = {
      {"dvl lines, one bin", {}},
      {"dvl lines, sectors, every subcase", {"*166<4>", "*134<1>"}},
      {"dump, Doppler filter", {"*128<1>", "*166<4>", "*161<1>", "*162<40>"}},
      {"vx vy vz table, filter outside", {"*128<2>", "*130<1>", "*161<2>", "*162<30>"}},
      {"azimuth table, sectors", {"*128<3>", "*130<1>", "*166<4>"}},
      {"individual velocities, strict", {"*128<4>", "*130<1>", "*158<20>", "*138<4>"}},
      {"distributions, counting filter", {"*128<5>", "*130<1>", "*161<3>", "*162<50>"}},
      {"density graph, busiest bin",
       {"*104<2>", "*106<3>", "*110<1>", "*114<1>", "*124<1>", "*126<1>", "*166<4>"}},
      {"graph, grid intervals, new pages",
       {"*104<2>", "*106<1>", "*110<6>", "*134<4>", "*120<10>", "*118<1>", "*122<1>"}},
      {"screen plots", {"*103<1>", "*166<4>"}},
      {"frequency bins, max subcases", {"*166<2>", "*135<300>"}},
      {"Doppler resolution of every record on the console", {"*014<1>", "*166<4>"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const RunResult one = run(1, c.settings);
    ASSERT_FALSE(one.dvl.empty() && one.prn.empty());
    for (bool fifo : {false, true}) {
      through_fifo_ = fifo;
      for (int threads : {2, 3, 9}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads, fifo " << fifo);
        expect_same(one, run(threads, c.settings));
      }
    }
    through_fifo_ = false;
  }
}

TEST_F(ThreadedRun, AStopLeavesNoReportBehind) {
  // The stop is asked for at the fifth solver message. The one-thread run notices it at the next
  // record, a run with workers a few intervals later: either way the report of a run that did not
  // end is not put in place.
  const std::vector<std::string> settings{"*128<4>", "*130<1>", "*134<1>", "*166<4>"};
  const RunResult full = run(1, settings);
  ASSERT_FALSE(full.prn.empty());
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    StopAtConsole console("Not enough sources", 5);
    const RunResult r = run(threads, settings, &console);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.message, util::kStoppedMessage);
    EXPECT_EQ(r.prn, "");
    EXPECT_EQ(r.table, "");
  }
}

TEST_F(ThreadedRun, RepeatingPassesStopAtAPassEnd) {
  // Every pass reads the file anew and rewrites the report; the stop comes at the end of the
  // second pass (its closing blank line), when every interval of it has been reported.
  const std::vector<std::string> settings{"*101<1>", "*128<2>", "*130<1>", "*166<4>"};
  std::string texts[2];
  std::string prns[2];
  for (int k = 0; k < 2; ++k) {
    StopAtConsole console(" ", 2, true);
    // A later pass begins once the data have changed: the file is touched at each pass end.
    auto touches = std::make_shared<int>(0);
    console.on_hit = [touches] {
      std::filesystem::last_write_time("day.sky", std::filesystem::file_time_type::clock::now() +
                                                      std::chrono::seconds(++*touches));
    };
    const RunResult r = run(k == 0 ? 1 : 4, settings, &console);
    EXPECT_TRUE(r.stopped);
    texts[k] = console.out;
    prns[k] = r.prn;
  }
  EXPECT_FALSE(prns[0].empty());
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_EQ(prns[0], prns[1]);
}

TEST_F(ThreadedRun, ABadLineStopsEveryThreadCountAlike) {
  // A letter in the range field of a data line (line 147 of 2190).
  std::string text = test::read_file("day.sky");
  const std::size_t at = text.find("4.6000 232.0");
  ASSERT_NE(at, std::string::npos);
  text[at + 8] = 'x';
  test::write_file("day.sky", text);
  const RunResult one = run(1, {"*134<1>"});
  ASSERT_TRUE(one.stopped);
  EXPECT_EQ(one.status, static_cast<int>(util::ExitStatus::kInputConversion));
  EXPECT_EQ(one.dvl, "");  // a run that fails puts no report in place
  EXPECT_NE(one.console, "");
  expect_same(one, run(5, {"*134<1>"}));
  through_fifo_ = true;
  expect_same(one, run(5, {"*134<1>"}));
}

TEST_F(ThreadedRun, ALineOfTheRecordLoopWaitsForTheReportsBeforeIt) {
  // A damaged station file: a sounding late in it has no Doppler resolution, and the record loop
  // writes its error line while the plots of the intervals before it are still being replayed.
  std::filesystem::copy_file(std::string(QORV_TEST_DATA) + "/dopres_error_midway.sky", "mid.sky");
  const std::vector<std::string> settings{
      "*010<1>", "*012<1>",   "*026<1>",   "*101<2>", "*103<1>", "*104<1>",  "*128<6>",
      "*130<2>", "*134<2>",   "*138<3>",   "*152<1>", "*161<1>", "*162<20>", "*166<2>",
      "*167<3>", "*168<250>", "*169<200>", "*160<7>", "*136<4>"};
  const RunResult one = run(1, settings, nullptr, "mid.sky", false);
  ASSERT_NE(one.console.find(" ERROR in DOPRES setting = 0\n"), std::string::npos);
  for (bool fifo : {false, true}) {
    through_fifo_ = fifo;
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE(::testing::Message() << "run " << i << ", fifo " << fifo);
      expect_same(one, run(3, settings, nullptr, "mid.sky", false));
    }
  }
}

}  // namespace
}  // namespace qorv::driver
