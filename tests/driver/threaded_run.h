// Runs of the driver with the station morning of tests/golden/real and everything they leave
// behind, to compare runs on worker threads with the one-thread run.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "options/settings_file.h"
#include "run_dir.h"
#include "screen_plot/drawing_surface.h"
#include "support/capture_console.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "util/console.h"
#include "util/run_stop.h"
#include "util/stop_request.h"
#include "util/text_field.h"

namespace qorv::driver {

// The bytes of a data file sent through a FIFO in its place, by a thread that writes them as a
// pipe delivers them; the file is put back afterwards. A run that never opens the FIFO, or stops
// before it has read everything, leaves the writer to be let go here.
class FifoFeed {
 public:
  explicit FifoFeed(std::string path) : path_(std::move(path)), bytes_(test::read_file(path_)) {
    std::signal(SIGPIPE, SIG_IGN);  // a reader that is gone fails the write, not the test
    std::filesystem::remove(path_);
    if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("no FIFO " + path_);
    writer_ = std::thread([this] {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      for (std::size_t done = 0; fd >= 0 && done < bytes_.size();) {
        const ssize_t n = ::write(fd, bytes_.data() + done, bytes_.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      if (fd >= 0) ::close(fd);
      written_ = true;
    });
  }
  ~FifoFeed() {
    // Reads whatever the run left, until the writer is done.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, 0);
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) continue;
        if (written_) break;
        std::this_thread::yield();
      }
      ::close(fd);
    }
    writer_.join();
    std::filesystem::remove(path_);
    test::write_file(path_, bytes_);
  }
  FifoFeed(const FifoFeed&) = delete;
  FifoFeed& operator=(const FifoFeed&) = delete;

 private:
  std::string path_;
  std::string bytes_;
  std::atomic<bool> written_{false};
  std::thread writer_;
};

// A surface that writes every call down.
class RecordingSurface final : public screen_plot::DrawingSurface {
 public:
  void clear() override { log << "clear\n"; }
  void select_font(std::string_view d) override { log << "font " << d << '\n'; }
  void segment(int style, float x0, float y0, float x1, float y1) override {
    log << "seg " << style << ' ' << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1 << '\n';
  }
  void text(float x, float y, std::string_view t) override {
    log << "text " << x << ' ' << y << ' ' << t << '\n';
  }
  void flush() override { log << "flush\n"; }
  std::ostringstream log;
};

// What a run left behind.
struct RunResult {
  std::string console;
  std::string dvl;
  std::string prn;
  std::string table;    // the velocity table
  std::string sources;  // the source table
  std::string notes;    // the stderr lines
  std::string plots;
  std::int16_t tries = 0;
  bool stopped = false;
  int status = 0;
  std::string message;  // of the stop
};

// The fields of a CSV row of the velocity or source table (a quoted field may hold commas).
inline std::vector<std::string> csv_fields(const std::string& row) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : row) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// How a run is set up: the station, the data file, the settings file with lines on top, and the
// tables it writes besides DRIFT.DVL and PRN (none where a name is empty).
struct RunPlan {
  std::string station = "KR835";
  std::string data = "day.sky";
  std::string settings_file =
      (std::filesystem::path(QORV_SOURCE_DIR) / "tests/golden/real/setup.onl").string();
  bool read_settings_file = true;
  std::vector<std::string> settings;
  std::string table = "table.csv";
  std::string sources = "sources.csv";
  std::string netcdf;
  bool remove_outputs = true;  // the outputs of an earlier run removed first
};

// The reference case `name` of tests/golden/cases copied into the working folder, and the run of
// its command line (station, data file, settings file) with `settings` after its own.
inline RunPlan reference_case(const std::string& name, std::vector<std::string> settings = {}) {
  const std::filesystem::path dir =
      std::filesystem::path(QORV_SOURCE_DIR) / "tests/golden/cases" / name;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename() != "expected") {
      std::filesystem::copy(entry.path(), entry.path().filename(),
                            std::filesystem::copy_options::overwrite_existing);
    }
  }
  std::istringstream in(test::read_file(dir / "args"));
  RunPlan plan;
  std::string station;
  in >> station >> plan.data >> plan.settings_file;
  plan.station = util::fixed_text(station, 5);
  plan.settings = std::move(settings);
  plan.sources.clear();
  return plan;
}

class ThreadedRun : public RunDirTest {
 protected:
  void SetUp() override {
    RunDirTest::SetUp();
    std::filesystem::copy_file(std::filesystem::path(QORV_SOURCE_DIR) / "tests/golden/real/day.sky",
                               "day.sky");
  }

  // One run of the station morning with the reference settings and `settings` on top (the data:
  // `data`, or the files of data_list_ when there are any; with through_fifo_, `data` sent through
  // a FIFO), with worker threads reading the data in chunks of chunk_bytes_ (chunk_limit_) bytes.
  RunResult run(int threads, const std::vector<std::string>& settings,
                util::Console* console = nullptr, const std::string& data = "day.sky",
                bool reference_settings = true) {
    RunPlan plan;
    plan.settings = settings;
    plan.data = data;
    plan.read_settings_file = reference_settings;
    return run_plan(threads, plan, console);
  }

  // One run as `plan` sets it up (the data through a FIFO with through_fifo_).
  RunResult run_plan(int threads, const RunPlan& plan, util::Console* console = nullptr) {
    for (const std::string& f :
         {std::string("DRIFT.DVL"), std::string("PRN"), plan.table, plan.sources, plan.netcdf}) {
      if (plan.remove_outputs && !f.empty()) std::filesystem::remove(f);
    }
    test::CaptureConsole capture;
    util::Console& out = console != nullptr ? *console : capture;
    RecordingSurface surface;
    RunResult r;
    {
      std::optional<FifoFeed> feed;
      if (through_fifo_) feed.emplace(plan.data);
      test::FakeClock clock{3600};
      auto ctx = std::make_unique<RunContext>(out, clock, surface);
      ctx->ids.StationCode = plan.station;
      ctx->ids.DataFileName = plan.data;
      ctx->ids.DataFileList = data_list_;
      ctx->chunk_bytes = chunk_bytes_;
      ctx->chunk_limit_bytes = chunk_limit_;
      ctx->ids.SettingsFileName = plan.settings_file;
      ctx->threads = threads;
      ctx->csv_file_name = plan.table;
      ctx->sources_file_name = plan.sources;
      ctx->netcdf_file_name = plan.netcdf;
      if (plan.read_settings_file) options::INPUT(ctx->ids.SettingsFileName, ctx->opts, out);
      for (const std::string& line : plan.settings) {
        options::apply_settings_line(line, ctx->opts, out);
      }
      options::READINPUT(ctx->opts, out);
      try {
        VEL(*ctx);
      } catch (const util::RunStop& stop) {
        r.stopped = true;
        r.status = static_cast<int>(stop.status);
        r.message = stop.message;
      }
      r.tries = ctx->driver.Tries;
    }
    util::set_stop_requested(false);
    r.console = console != nullptr ? std::string() : capture.out();
    r.dvl = test::read_file_or_empty("DRIFT.DVL");
    r.prn = test::read_file_or_empty("PRN");
    if (!plan.table.empty()) r.table = test::read_file_or_empty(plan.table);
    if (!plan.sources.empty()) r.sources = test::read_file_or_empty(plan.sources);
    r.notes = console != nullptr ? std::string() : capture.err();
    r.plots = surface.log.str();
    return r;
  }

  // The run of `plan` on one thread, after checking that the same run at five threads and with
  // the data through a FIFO (at one and five threads) leaves the same (`check`, when given, looks
  // at what each of those runs left before the next one starts: a netCDF file, say).
  RunResult run_every_way(const RunPlan& plan,
                          const std::function<void(const RunResult&)>& check = {}) {
    const bool fifo_before = through_fifo_;
    through_fifo_ = false;
    RunResult one = run_plan(1, plan);
    if (check) check(one);
    const struct {
      int threads;
      bool fifo;
    } ways[] = {{5, false}, {1, true}, {5, true}};
    for (const auto& way : ways) {
      SCOPED_TRACE(::testing::Message() << way.threads << " threads, fifo " << way.fifo);
      through_fifo_ = way.fifo;
      const RunResult r = run_plan(way.threads, plan);
      if (check) check(r);
      expect_same(one, r);
    }
    through_fifo_ = fifo_before;
    return one;
  }

  static void expect_same(const RunResult& one, const RunResult& many) {
    EXPECT_EQ(one.console, many.console);
    EXPECT_EQ(one.dvl, many.dvl);
    EXPECT_EQ(one.prn, many.prn);
    EXPECT_EQ(one.table, many.table);
    EXPECT_EQ(one.sources, many.sources);
    EXPECT_EQ(one.notes, many.notes);
    EXPECT_EQ(one.plots, many.plots);
    EXPECT_EQ(one.tries, many.tries);
    EXPECT_EQ(one.stopped, many.stopped);
    EXPECT_EQ(one.status, many.status);
    EXPECT_EQ(one.message, many.message);
  }

  std::size_t chunk_bytes_ = RunContext::kChunkBytes;
  std::size_t chunk_limit_ = RunContext::kChunkLimitBytes;
  bool through_fifo_ = false;
  std::vector<std::string> data_list_;
};

}  // namespace qorv::driver
