// The processing driver end to end: passes, subcases, velocity intervals and the closing line.
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "options/settings_file.h"
#include "run_dir.h"
#include "support/capture_console.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "support/null_surface.h"
#include "util/output_commit.h"
#include "util/run_stop.h"
#include "util/stop_request.h"

namespace qorv::driver {
namespace {

// A console that asks the run to stop once it has seen `pass_limit` pass ends (the blank line).
class StoppingConsole final : public util::Console {
 public:
  explicit StoppingConsole(int pass_limit) : pass_limit_(pass_limit) {}
  void line(std::string_view text) override {
    out += text;
    out += '\n';
    if (text == " " && ++passes >= pass_limit_) util::set_stop_requested(true);
  }
  void text(std::string_view text) override { out += text; }
  std::string read_line() override { return {}; }
  std::string out;
  int passes = 0;

 private:
  int pass_limit_;
};

// A header line of group type 1 for a sounding at the given time with `lines` data lines.
std::string header(int minute_of_day, int lines) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%02d%03d%02d%02d%02d", 10, 231, minute_of_day / 60,
                minute_of_day % 60, 0);
  char buf[200];
  std::snprintf(buf, sizeof buf, "  1  5.1 %s%s%3d 5   4  7350", digits,
                "FFFD782050000000500800460427099114207200088010", lines);
  return buf;
}

// A data line with three well-spread sources.
std::string data_line(int index, float range_km) {
  char buf[400];
  std::snprintf(buf, sizeof buf,
                "   %2d  40.0  4.3000%6.1f 18  0 30  3  7  7  0\n"
                "    -5.0 10.0  0.0\n"
                "    10.0  0.0 -8.0\n"
                "      20   20   20\n"
                "       3   -4    5\n"
                "       1    1    1",
                index, static_cast<double>(range_km));
  return buf;
}

class DriverRun : public RunDirTest {
 protected:
  void write_data(const std::string& text) { test::write_file("data.sky", text); }

  // Runs the analysis with list kind 6 into DRIFT.DVL and the given extra settings lines.
  // `clock`: a clock of the test's own instead of the fixture's.
  void run(std::initializer_list<const char*> settings, util::Console& console,
           const std::string& data_file = "data.sky", util::Clock* clock = nullptr) {
    ctx_ = std::make_unique<RunContext>(console, clock != nullptr ? *clock : clock_, surface_);
    ctx_->ids.StationCode = "TEST ";
    ctx_->ids.DataFileName = data_file;
    ctx_->ids.DataFileList = data_list_;
    ctx_->csv_file_name = csv_file_name_;
    for (const char* line : {"*010<1>", "*012<1>", "*026<1>", "*104<1>", "*128<6>", "*130<2>",
                             "*166<1>", "*134<2>", "*101<2>"}) {
      options::apply_settings_line(line, ctx_->opts, console);
    }
    for (const char* line : settings) options::apply_settings_line(line, ctx_->opts, console);
    options::READINPUT(ctx_->opts, console);
    VEL(*ctx_);
  }

  int dvl_lines() const {
    std::ifstream f("DRIFT.DVL");
    int n = 0;
    std::string line;
    while (std::getline(f, line)) n += line.rfind("DVL V2", 0) == 0 ? 1 : 0;
    return n;
  }

  std::vector<std::string> data_list_;  // several data files and folders, when not empty
  test::FakeClock clock_{3600};
  test::NullSurface surface_;
  std::unique_ptr<RunContext> ctx_;
  std::string csv_file_name_;
};

TEST_F(DriverRun, ModeZeroRunsNoPass) {
  test::CaptureConsole console;
  run({"*101<0>"}, console);
  EXPECT_EQ(console.out(), "  Finishing processing after -1  Subcases.\n");
  EXPECT_FALSE(std::filesystem::exists("DRIFT.DVL"));
}

TEST_F(DriverRun, OneSoundingIsOneInterval) {
  write_data(header(425, 3) + "\n" + data_line(1, 220) + "\n" + data_line(2, 222) + "\n" +
             data_line(3, 225) + "\n");
  test::CaptureConsole console;
  run({}, console);
  EXPECT_EQ(ctx_->driver.IntervalCount, 1);
  EXPECT_EQ(dvl_lines(), 1);
  EXPECT_NE(console.out().find("  Finishing processing after 3  Subcases.\n"), std::string::npos);
  // The last interval's times are those of the last record read, not of the cleared reader.
  EXPECT_EQ(util::CTIME_(1, ctx_->times), "2010 231 07:05:00");
}

TEST_F(DriverRun, ThePassEndsWithABlankLineInTextModeOnly) {
  const std::string text = header(425, 3) + "\n" + data_line(1, 220) + "\n" + data_line(2, 222) +
                           "\n" + data_line(3, 225) + "\n";
  struct Case {
    const char* display;
    const char* console;
  };
  const Case kCases[] = {
      {"*103<0>", " \n  Finishing processing after 3  Subcases.\n"},
      {"*103<-1>", "  Finishing processing after 3  Subcases.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.display);
    write_data(text);
    test::CaptureConsole console;
    run({c.display}, console);
    EXPECT_EQ(console.out(), c.console);
  }
}

TEST_F(DriverRun, WindowModeTwoFollowsTheIonosphereFileAtEachNewFrequency) {
  // Three records at 4.30 MHz, 07:05. foF2 4.32 MHz (within 0.05 MHz) puts hmF2 250 km at the
  // window's centre for every record: 3 sources each. With foF2 4.40 MHz the first record keeps
  // the fixed window (no window step before it) and the two others get an empty one.
  struct Case {
    const char* line;
    int sources;
  };
  const Case kCases[] = {
      {"   10 231   7   3   0    4.32   250\r\n", 9},
      {"   10 231   7   3   0     432   250\r\n", 9},  // F8.2: two implied decimals
      {"   10 231   7   3   0    4.40   250\r\n", 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    write_data(header(425, 3) + "\n" + data_line(1, 220) + "\n" + data_line(2, 222) + "\n" +
               data_line(3, 225) + "\n");
    test::write_file("FOHMF2.DAT", c.line);
    test::CaptureConsole console;
    run({"*167<2>", "*168<60>", "*169<50>"}, console);
    EXPECT_EQ(ctx_->bins.BinSources[0], c.sources);
  }
}

TEST_F(DriverRun, IntervalModesCloseIntervalsWhereTheyShould) {
  // Four soundings, 4 minutes apart, two data lines each.
  std::string text;
  for (int s = 0; s < 4; ++s) {
    text += header(420 + 4 * s, 2) + "\n" + data_line(1, 220) + "\n" + data_line(2, 222) + "\n";
  }
  struct Case {
    const char* mode;
    const char* extra;
    std::int64_t intervals;
  };
  const Case kCases[] = {
      {"*134<1>", "*120<0>", 9},   // every subcase, plus the empty first call
      {"*134<2>", "*120<0>", 4},   // every sounding
      {"*134<3>", "*120<0>", 4},   // gaps of 240 s
      {"*134<4>", "*120<10>", 2},  // a grid of 600 s: 07:00-07:08, then 07:12
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    write_data(text);
    test::CaptureConsole console;
    run({c.mode, c.extra}, console);
    EXPECT_EQ(ctx_->driver.IntervalCount, c.intervals);
    EXPECT_NE(console.out().find("after 8  Subcases."), std::string::npos);
  }
}

TEST_F(DriverRun, MaxSubcasesEndsThePassAtTheNextRead) {
  std::string text = header(420, 8) + "\n";
  for (int i = 1; i <= 8; ++i) text += data_line(i, 220) + "\n";
  write_data(text);
  test::CaptureConsole console;
  run({"*135<5>"}, console);
  EXPECT_NE(console.out().find("  Finishing processing after 5  Subcases.\n"), std::string::npos);
}

TEST_F(DriverRun, TheVelocityTableTakesTheSpanOfEachIntervalsOwnLines) {
  // Two soundings, intervals of one sounding each: when the first is solved the reader has read
  // the first line of the second already, and the DVL line's running span holds it.
  write_data(header(420, 2) + "\n" + data_line(1, 220) + "\n" + data_line(2, 222.5F) + "\n" +
             header(424, 2) + "\n" + data_line(1, 300) + "\n" + data_line(2, 310) + "\n");
  csv_file_name_ = "table.csv";
  test::CaptureConsole console;
  run({}, console);
  const std::string dvl = test::read_file("DRIFT.DVL");
  const std::string table = test::read_file("table.csv");
  ASSERT_EQ(dvl_lines(), 2);
  EXPECT_EQ(dvl.substr(156, 12), "   220   300");
  EXPECT_EQ(dvl.substr(184 + 156, 12), "   220   310");
  const std::vector<std::string> rows = test::text_lines(table);
  ASSERT_EQ(rows.size(), 3U) << table;
  // Station, time and bin; the running span as the DVL line has it; the interval's own.
  EXPECT_TRUE(rows[1].starts_with("TEST,0,0,2010-08-19T07:00:00Z,1,")) << rows[1];
  EXPECT_NE(rows[1].find(",CGm,220,300,4.3,4.3,"), std::string::npos) << rows[1];
  EXPECT_TRUE(rows[1].ends_with(",220,222.5,4.3,4.3")) << rows[1];
  EXPECT_TRUE(rows[2].starts_with("TEST,0,0,2010-08-19T07:04:00Z,1,")) << rows[2];
  EXPECT_NE(rows[2].find(",CGm,220,310,4.3,4.3,"), std::string::npos) << rows[2];
  EXPECT_TRUE(rows[2].ends_with(",300,310,4.3,4.3")) << rows[2];
}

TEST_F(DriverRun, APassWithoutRecordsReportsNothingAndStopsAOnePassRun) {
  // An empty file, one of blank lines and end-of-file marks, one whose only header has no data
  // line, and a folder given as the data file.
  std::filesystem::create_directory("folder.sky");
  for (const char* name : {"empty", "blank", "header alone", "folder"}) {
    SCOPED_TRACE(name);
    const std::string n = name;
    if (n == "empty") write_data("");
    if (n == "blank") write_data("\n   \t\r\n\x1A");
    if (n == "header alone") write_data(header(425, 2) + "\n");
    test::write_file("DRIFT.DVL", "an earlier run\r\n");
    test::CaptureConsole console;
    try {
      if (n == "folder") {
        run({}, console, "folder.sky");
      } else {
        run({}, console);
      }
      ADD_FAILURE() << "the run ended without a stop";
    } catch (const util::RunStop& stop) {
      EXPECT_EQ(stop.status, util::ExitStatus::kNoData);
      EXPECT_EQ(stop.message, "qorv: no sky-map records in '" +
                                  std::string(n == "folder" ? "folder.sky" : "data.sky") + "'");
    }
    // The pass ended as any other, but wrote no line: no DVL line, no closing line, and the
    // report of the run before stays as it was.
    EXPECT_EQ(console.out(), " \n");
    ctx_.reset();
    EXPECT_EQ(test::read_file("DRIFT.DVL"), "an earlier run\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      EXPECT_EQ(entry.path().string().find(util::kTemporaryMark), std::string::npos);
    }
  }
}

// The fake clock; its first sleep writes `data` into data.sky.
class DataArrivesClock final : public util::Clock {
 public:
  explicit DataArrivesClock(std::string data) : data_(std::move(data)) {}
  int seconds_of_day() override { return inner_.seconds_of_day(); }
  void sleep_seconds(int seconds) override {
    inner_.sleep_seconds(seconds);
    if (++sleeps == 1) test::write_file("data.sky", data_);
  }
  long slept() const { return inner_.slept(); }
  int sleeps = 0;

 private:
  test::FakeClock inner_{3600};
  std::string data_;
};

TEST_F(DriverRun, RepeatingModeGoesOnAMinuteAfterAPassWithoutRecords) {
  // The first pass finds the file empty: one stderr line, a minute's wait (during which the data
  // arrive), then the next pass reports them.
  write_data("");
  DataArrivesClock clock(header(425, 2) + "\n" + data_line(1, 220) + "\n" + data_line(2, 222) +
                         "\n");
  StoppingConsole console(2);
  ::testing::internal::CaptureStderr();
  try {
    run({"*101<1>"}, console, "data.sky", &clock);
    ADD_FAILURE() << "the repeating mode ended by itself";
  } catch (const util::RunStop& stop) {
    EXPECT_EQ(stop.status, util::ExitStatus::kOk);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "qorv: no sky-map records in 'data.sky'\n");
  EXPECT_EQ(console.passes, 2);
  EXPECT_EQ(clock.sleeps, 1);
  EXPECT_EQ(clock.slept(), 60);
  ctx_.reset();
  EXPECT_EQ(dvl_lines(), 1);
}

TEST_F(DriverRun, RepeatingModeReadsTheWholeListAgainAtEveryPass) {
  // A folder of one sounding a file; a third file arrives after the first pass, which the second
  // pass reads with the others.
  std::filesystem::create_directory("day");
  auto sounding = [](int minute) {
    return header(minute, 2) + "\n" + data_line(1, 220) + "\n" + data_line(2, 222) + "\n";
  };
  test::write_file("day/s1.sky", sounding(425));
  test::write_file("day/s2.sky", sounding(430));
  class ArrivalConsole final : public util::Console {
   public:
    void line(std::string_view text) override {
      if (text != " ") return;
      ++passes;
      if (passes == 1) test::write_file("day/s3.sky", sounding_);
      dvl_after_pass.push_back(test::read_file("DRIFT.DVL"));
      if (passes == 2) util::set_stop_requested(true);
    }
    void text(std::string_view) override {}
    std::string read_line() override { return {}; }
    int passes = 0;
    std::string sounding_;
    std::vector<std::string> dvl_after_pass;
  } console;
  console.sounding_ = sounding(435);
  data_list_ = {"day"};
  EXPECT_THROW(run({"*101<1>"}, console), util::RunStop);
  ASSERT_EQ(console.dvl_after_pass.size(), 2U);
  auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  EXPECT_EQ(lines(console.dvl_after_pass[0]), 2);
  EXPECT_EQ(lines(console.dvl_after_pass[1]), 3);
  EXPECT_TRUE(console.dvl_after_pass[1].starts_with(console.dvl_after_pass[0]));
}

// A fake clock that calls `after_sleep` with the number of the sleep just slept.
class WatchedClock final : public util::Clock {
 public:
  explicit WatchedClock(std::function<void(int)> after_sleep)
      : after_sleep_(std::move(after_sleep)) {}
  int seconds_of_day() override { return inner_.seconds_of_day(); }
  void sleep_seconds(int seconds) override {
    inner_.sleep_seconds(seconds);
    after_sleep_(++sleeps);
  }
  long slept() const { return inner_.slept(); }
  int sleeps = 0;

 private:
  test::FakeClock inner_{3600};
  std::function<void(int)> after_sleep_;
};

TEST_F(DriverRun, RepeatingModeBeginsAPassOnlyWhenTheDataChange) {
  // The file stays as it is for three seconds after the first pass, then a sounding is added;
  // nothing changes after the second pass, and the run is stopped during that wait.
  const std::string first =
      header(425, 2) + "\n" + data_line(1, 220) + "\n" + data_line(2, 222) + "\n";
  const std::string more =
      header(430, 2) + "\n" + data_line(1, 220) + "\n" + data_line(2, 222) + "\n";
  write_data(first);
  WatchedClock clock([&](int sleep) {
    if (sleep == 3) test::write_file("data.sky", first + more);
    if (sleep == 8) util::set_stop_requested(true);
  });
  StoppingConsole console(100);
  ::testing::internal::CaptureStderr();
  try {
    run({"*101<1>"}, console, "data.sky", &clock);
    ADD_FAILURE() << "the repeating mode ended by itself";
  } catch (const util::RunStop& stop) {
    EXPECT_EQ(stop.status, util::ExitStatus::kOk);
    EXPECT_EQ(stop.message, util::kStoppedMessage);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "qorv: waiting for the data to change (looking every second; Ctrl-C stops)\n");
  EXPECT_EQ(console.passes, 2);
  EXPECT_EQ(clock.sleeps, 8);  // three before the second pass, five after it
  EXPECT_EQ(clock.slept(), 8);
  ctx_.reset();
  EXPECT_EQ(dvl_lines(), 2);  // the second pass's report, in place when the run was stopped
}

// Only folders that get a temporary file are locked: an output that is a device is written
// directly, so two runs that both write a table into /dev/null do not lock /dev against each other.
TEST_F(DriverRun, AnOutputThatIsADeviceLocksNoFolder) {
  test::CaptureConsole console;
  auto ctx = std::make_unique<RunContext>(console, clock_, surface_);
  ctx->output_dir = "out";
  ctx->csv_file_name = "/dev/null";
  ctx->sources_file_name = "sources.csv";
  const std::vector<std::string> folders = output_folders(*ctx);
  EXPECT_EQ(std::count(folders.begin(), folders.end(), "/dev"), 0);
  EXPECT_NE(std::find(folders.begin(), folders.end(), "out"), folders.end());
}

}  // namespace
}  // namespace qorv::driver
