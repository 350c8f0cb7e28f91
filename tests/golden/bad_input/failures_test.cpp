// Failures of the system around the run, through the real qorv executable (and, where a fault can
// only be injected in the process, through the driver): output files that cannot be written,
// input files that cannot be read, stop requests where the run blocks or reads without end, two
// runs in one folder, waits that are told, file names longer than kept. Each ends with its exact
// stderr line and status, nothing already written lost or torn, on one thread and on worker
// threads alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bad_input_support.h"
#include "driver/driver.h"
#include "options/run_options.h"
#include "options/settings_file.h"
#include "support/capture_console.h"
#include "support/fake_clock.h"
#include "support/file_faults.h"
#include "support/files.h"
#include "support/null_surface.h"
#include "support/scratch_dir.h"
#include "util/output_commit.h"
#include "util/run_stop.h"
#include "util/stop_request.h"

namespace {

namespace fs = std::filesystem;

using qorv::test::catches_sigint;
using qorv::test::good;
using qorv::test::kBanner;
using qorv::test::open_for_writing_when_read;
using qorv::test::Outcome;
using qorv::test::QorvProcess;
using qorv::test::read_file;
using qorv::test::read_file_or_empty;
using qorv::test::ScratchDir;
using qorv::test::settings;
using qorv::test::text_lines;
using qorv::test::write_all;
using qorv::test::write_file;

const std::vector<int> kThreadCounts{1, 5};
const std::string kStoppedLine = std::string(qorv::util::kStoppedMessage) + "\n";

std::string case_file(const char* name, const char* file) {
  return read_file(fs::path(QORV_SOURCE_DIR) / "tests/golden/cases" / name / file);
}

std::vector<std::string> qorv_args(int threads, const std::string& data = "data.sky",
                                   const std::string& setup = "setup.onl") {
  return {"--threads", std::to_string(threads), "KR835", data, setup};
}

// ---- Output files that cannot be written

struct OutputKind {
  const char* name;
  const char* file;  // the output file that fails
  std::string data;
  std::string setup;
  std::vector<std::string> options = {};  // before the arguments
};

std::vector<OutputKind> output_kinds() {
  return {
      {"DVL lines", "DRIFT.DVL", good().text, settings()},
      {"PRN listing", "PRN", case_file("polar-list", "data.sky"),
       case_file("polar-list", "setup.onl")},
      {"PRN density graph", "PRN", case_file("graph-xyz", "data.sky"),
       case_file("graph-xyz", "setup.onl")},
      {"statistics dump", "DRIFT.DVL", case_file("tqs-dump-filter", "data.sky"),
       case_file("tqs-dump-filter", "setup.onl")},
      {"screen plot", "PLOT0001.SVG", good().text, settings() + "*103 screen plots <1>\n"},
      // Beside a report of a few lines (list kind 0), so that the table reaches a limit first.
      {"velocity table",
       "table.csv",
       good().text,
       settings() + "*128 list kind <0>\n",
       {"--csv", "table.csv"}},
  };
}

struct WriteRun {
  Outcome outcome;
  std::string file;  // the bytes of the output file (empty when it is no regular file)
  std::vector<std::string> temporaries;  // temporary files left in the folder
};

// A run of the output kind in a fresh folder; `prepare` may put something in place of the file.
WriteRun run_kind(const OutputKind& kind, int threads, long long file_size_limit = -1,
                  const std::function<void(const fs::path&)>& prepare = {}) {
  ScratchDir dir;
  write_file(dir.path() / "data.sky", kind.data);
  write_file(dir.path() / "setup.onl", kind.setup);
  if (prepare) prepare(dir.path());
  std::vector<std::string> args = kind.options;
  for (std::string& a : qorv_args(threads)) args.push_back(std::move(a));
  QorvProcess p(dir.path(), args, {.file_size_limit = file_size_limit});
  WriteRun r{p.finish(), {}, {}};
  const fs::path file = dir.path() / kind.file;
  if (fs::is_regular_file(file) && !fs::is_symlink(file)) r.file = read_file(file);
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename();
    if (name.find(qorv::util::kTemporaryMark) != std::string::npos) r.temporaries.push_back(name);
  }
  return r;
}

TEST(WriteFailures, AFullDiskUnderEveryOutputStopsTheRunWithStatusSix) {
  for (const OutputKind& kind : output_kinds()) {
    const WriteRun ref = run_kind(kind, 1);
    ASSERT_EQ(ref.outcome.status, 0) << kind.name << ref.outcome.err;
    ASSERT_FALSE(ref.file.empty()) << kind.name;
    for (int threads : kThreadCounts) {
      SCOPED_TRACE(std::string(kind.name) + ", threads " + std::to_string(threads));
      const WriteRun r = run_kind(kind, threads, -1, [&](const fs::path& dir) {
        fs::create_symlink("/dev/full", dir / kind.file);
      });
      EXPECT_EQ(r.outcome.signal, 0);
      EXPECT_EQ(r.outcome.status, 6);
      EXPECT_EQ(r.outcome.err,
                "qorv: cannot write '" + std::string(kind.file) + "': No space left on device\n");
      // The run went as far as the failure, and no further: no closing line.
      EXPECT_EQ(ref.outcome.out.compare(0, r.outcome.out.size(), r.outcome.out), 0)
          << r.outcome.out;
      EXPECT_EQ(r.outcome.out.find("Finishing processing"), std::string::npos);
    }
  }
}

TEST(WriteFailures, AFailedWriteLeavesTheEarlierOutputAndThreadsAgree) {
  // Every file may hold half the bytes of the output: the write that reaches the limit fails
  // ("File too large", as a full disk fails with "No space left on device"). The file of the run
  // before stays as it was, and the run leaves no temporary file.
  const std::string earlier = "an earlier run\r\n";
  for (const OutputKind& kind : output_kinds()) {
    const WriteRun ref = run_kind(kind, 1);
    ASSERT_EQ(ref.outcome.status, 0) << kind.name;
    const std::size_t limit = ref.file.size() / 2;
    std::vector<WriteRun> runs;
    for (int threads : kThreadCounts) {
      SCOPED_TRACE(std::string(kind.name) + ", threads " + std::to_string(threads));
      runs.push_back(run_kind(kind, threads, static_cast<long long>(limit),
                              [&](const fs::path& dir) { write_file(dir / kind.file, earlier); }));
      const WriteRun& r = runs.back();
      EXPECT_EQ(r.outcome.signal, 0);
      EXPECT_EQ(r.outcome.status, 6);
      EXPECT_EQ(r.outcome.err,
                "qorv: cannot write '" + std::string(kind.file) + "': File too large\n");
      EXPECT_EQ(r.file, earlier);
      EXPECT_EQ(r.temporaries, std::vector<std::string>{});
    }
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(runs[0].outcome.out, runs[1].outcome.out);
  }
}

// ---- Input files that cannot be read

TEST(ReadFailures, AnInputFileThatCannotBeReadStopsTheRunWithStatusSeven) {
  struct Case {
    const char* name;
    std::vector<std::string> args_after_threads;  // station, data file, settings file
    std::function<void(const fs::path&)> prepare;
    std::string err;
  };
  const std::vector<Case> cases{
      // Reading one's own memory at address 0 gives the input/output error of a failing disk.
      {"data file with an I/O error",
       {"KR835", "/proc/self/mem", "setup.onl"},
       [](const fs::path& dir) { write_file(dir / "setup.onl", settings()); },
       "qorv: cannot read '/proc/self/mem': Input/output error\n"},
      {"settings file that is a folder",
       {"KR835", "data.sky", "setup.onl"},
       [](const fs::path& dir) {
         write_file(dir / "data.sky", good().text);
         fs::create_directory(dir / "setup.onl");
       },
       "qorv: cannot read 'setup.onl': Is a directory\n"},
      {"FOHMF2.DAT that is a folder",
       {"KR835", "data.sky", "setup.onl"},
       [](const fs::path& dir) {
         write_file(dir / "data.sky", good().text);
         write_file(dir / "setup.onl", settings() + "*167 window mode: FOHMF2.DAT <2>\n");
         fs::create_directory(dir / "FOHMF2.DAT");
       },
       "qorv: cannot read 'FOHMF2.DAT': Is a directory\n"},
  };
  for (const Case& c : cases) {
    for (int threads : kThreadCounts) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      ScratchDir dir;
      c.prepare(dir.path());
      std::vector<std::string> args{"--threads", std::to_string(threads)};
      args.insert(args.end(), c.args_after_threads.begin(), c.args_after_threads.end());
      QorvProcess p(dir.path(), args);
      const Outcome o = p.finish();
      EXPECT_EQ(o.signal, 0);
      EXPECT_EQ(o.status, 7);
      EXPECT_EQ(o.err, c.err);
      EXPECT_EQ(o.out, kBanner);
      EXPECT_TRUE(o.dvl.empty());
    }
  }
}

// The driver run as the program entry runs it, in the current directory, with the given clock;
// `prepare` may set up the context before the analysis (a fault in the data file's reads).
struct DriverRun {
  qorv::test::CaptureConsole console;
  std::vector<std::string> dvl;
  qorv::util::RunStop stop{static_cast<qorv::util::ExitStatus>(-1), ""};

  void run(qorv::util::Clock& clock, int threads,
           const std::function<void(qorv::driver::RunContext&)>& prepare = {}) {
    qorv::util::set_stop_requested(false);
    qorv::test::NullSurface surface;
    auto ctx = std::make_unique<qorv::driver::RunContext>(console, clock, surface);
    ctx->ids.StationCode = "KR835";
    ctx->ids.DataFileName = "data.sky";
    ctx->threads = threads;
    qorv::options::INPUT(fs::path(QORV_TEST_DATA) / "drift.onl", ctx->opts, console);
    qorv::options::READINPUT(ctx->opts, console);
    if (prepare) prepare(*ctx);
    try {
      qorv::driver::VEL(*ctx);
    } catch (const qorv::util::RunStop& s) {
      stop = s;
    }
    ctx.reset();  // closes the report file
    dvl = text_lines(read_file_or_empty("DRIFT.DVL"));
  }
};

// The driver's run on the good file, made once: its console and its DVL lines.
const DriverRun& good_run() {
  static const DriverRun kRun = [] {
    qorv::test::InScratchDir in_dir;
    write_file("data.sky", good().text);
    qorv::test::FakeClock clock(3600);
    DriverRun r;
    r.run(clock, 1);
    return r;
  }();
  return kRun;
}

TEST(ReadFailures, AnIoErrorInsideTheDataFileStopsBothReadingPathsAlike) {
  const DriverRun& whole = good_run();
  ASSERT_EQ(whole.dvl.size(), qorv::test::kGoodLines);
  qorv::test::InScratchDir in_dir;
  write_file("data.sky", good().text);
  qorv::test::FakeClock clock(3600);
  struct Case {
    const char* name;
    long long good_bytes;  // bytes read before the error
  };
  const Case kCases[] = {
      {"at the first byte", 0},
      // Inside the first data line of the fourth sounding, after two intervals were reported.
      {"in the fourth sounding", static_cast<long long>(good().head.size()) + 100},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> outs;
    for (int threads : kThreadCounts) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      write_file("DRIFT.DVL", "an earlier run\r\n");
      DriverRun r;
      r.run(clock, threads, [&](qorv::driver::RunContext& ctx) {
        ctx.driver.SkyMapUnit.set_read_function(qorv::test::failing_read(c.good_bytes, EIO));
      });
      EXPECT_EQ(r.stop.status, qorv::util::ExitStatus::kReadFailed);
      EXPECT_EQ(r.stop.message, "qorv: cannot read 'data.sky': Input/output error");
      EXPECT_EQ(r.dvl, std::vector<std::string>{"an earlier run"});
      EXPECT_EQ(r.console.err(), "");
      outs.push_back(r.console.out());
    }
    EXPECT_EQ(outs[0], outs[1]) << c.name;
  }
  qorv::util::set_stop_requested(false);
}

// ---- Stop requests where the run blocks or reads on and on

// Whether the file system keeps a file of 20 GB of zeros without storing them (a sparse file).
bool make_sparse(const fs::path& path, const std::string& start) {
  write_file(path, start);
  if (truncate(path.c_str(), 20LL << 30) != 0) return false;
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && st.st_blocks * 512 < (64LL << 20);
}

double seconds_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Reached once the process catches SIGINT and has read 100 MB (without the count of bytes read:
// a second after the first look).
std::function<bool(pid_t)> deep_in_reading() {
  auto first = std::make_shared<double>(-1.0);
  return [first](pid_t pid) {
    if (*first < 0) *first = seconds_now();
    if (!catches_sigint(pid)) return false;
    const long long read = qorv::test::bytes_read(pid);
    return read < 0 ? seconds_now() > *first + 1.0 : read > (100LL << 20);
  };
}

// Reached once the process catches SIGINT and has been blocked in a call for 0.1 s.
std::function<bool(pid_t)> blocked() {
  auto since = std::make_shared<double>(-1.0);
  return [since](pid_t pid) {
    if (!catches_sigint(pid) || qorv::test::process_state(pid) != 'S') {
      *since = -1.0;
      return false;
    }
    if (*since < 0) *since = seconds_now();
    return seconds_now() > *since + 0.1;
  };
}

TEST(StopRequests, AStopIsHonouredWithinASecondWhereverTheRunIs) {
  struct Case {
    const char* name;
    std::string data;                              // the data file argument
    std::function<bool(const fs::path&)> prepare;  // false: the case cannot be set up here
    std::function<bool(pid_t)> reached;
    int signal;
  };
  const std::vector<Case> cases{
      {"a FIFO data file without a writer: the open blocks", "data.sky",
       [](const fs::path& dir) {
         write_file(dir / "setup.onl", settings());
         return mkfifo((dir / "data.sky").c_str(), 0600) == 0;
       },
       blocked(), SIGINT},
      {"/dev/zero as the data file: a line that never ends", "/dev/zero",
       [](const fs::path& dir) {
         write_file(dir / "setup.onl", settings());
         return true;
       },
       deep_in_reading(), SIGINT},
      {"a 20 GB line of zeros after the good data", "data.sky",
       [](const fs::path& dir) {
         write_file(dir / "setup.onl", settings());
         return make_sparse(dir / "data.sky", good().text);
       },
       deep_in_reading(), SIGTERM},
      {"a gzipped line of 20 GB of zeros after the good data: the decoder runs ahead",
       "data.sky.gz",
       [](const fs::path& dir) {
         write_file(dir / "setup.onl", settings());
         write_file(dir / "good.sky", good().text);
         // Concatenated gzip members are one stream: 64 MiB of zeros, 320 times.
         const std::string d = dir.string();
         if (std::system(("gzip -c '" + d + "/good.sky' > '" + d +
                          "/good.gz' && head -c 64M "
                          "/dev/zero | gzip -1 > '" +
                          d + "/zeros.gz'")
                             .c_str()) != 0) {
           return false;
         }
         std::string data = read_file(dir / "good.gz");
         const std::string zeros = read_file(dir / "zeros.gz");
         for (int i = 0; i < 320; ++i) data += zeros;
         write_file(dir / "data.sky.gz", data);
         return true;
       },
       [first = std::make_shared<double>(-1.0)](pid_t pid) {
         // The compressed bytes read say little: half a second into the decompression.
         if (!catches_sigint(pid)) return false;
         if (*first < 0) *first = seconds_now();
         return seconds_now() > *first + 0.5;
       },
       SIGINT},
      {"a 20 GB settings file", "data.sky",
       [](const fs::path& dir) {
         write_file(dir / "data.sky", good().text);
         return make_sparse(dir / "setup.onl", "");
       },
       deep_in_reading(), SIGINT},
  };
  for (const Case& c : cases) {
    for (int threads : kThreadCounts) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      ScratchDir dir;
      if (!c.prepare(dir.path())) {
        GTEST_SKIP() << "cannot set up: " << c.name;
      }
      write_file(dir.path() / "DRIFT.DVL", "an earlier run\r\n");
      QorvProcess p(dir.path(), qorv_args(threads, c.data));
      p.signal_when(c.reached, c.signal);
      const Outcome o = p.finish(30.0);
      EXPECT_EQ(o.signal, 0);
      // A one-pass run stopped before its end: 128 and the signal's number.
      EXPECT_EQ(o.status, 128 + c.signal);
      EXPECT_EQ(o.err, "");
      EXPECT_TRUE(o.out.starts_with(kBanner)) << o.out;
      EXPECT_TRUE(o.out.ends_with(kStoppedLine)) << o.out;
      EXPECT_LT(o.after_signal, 1.0);
      // The report of the run before stays as it was.
      EXPECT_EQ(o.dvl, std::vector<std::string>{"an earlier run"});
    }
  }
}

TEST(StopRequests, AStopEndsTheWriteToAPrinterNobodyReads) {
  // PRN is a FIFO whose reader takes nothing: once the pipe is full, every write waits.
  for (int threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    ScratchDir dir;
    write_file(dir.path() / "data.sky", case_file("std-velocities", "data.sky"));
    write_file(dir.path() / "setup.onl", case_file("std-velocities", "setup.onl"));
    ASSERT_EQ(mkfifo((dir.path() / "PRN").c_str(), 0600), 0);
    const int reader = open((dir.path() / "PRN").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    QorvProcess p(dir.path(), qorv_args(threads));
    // Full: the writer needs a free page of the pipe.
    p.signal_when([reader](pid_t) {
      int waiting = 0;
      return ioctl(reader, FIONREAD, &waiting) == 0 &&
             waiting > fcntl(reader, F_GETPIPE_SZ) - PIPE_BUF;
    });
    const Outcome o = p.finish(30.0);
    close(reader);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 130);
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(o.out.ends_with(kStoppedLine)) << o.out;
    EXPECT_LT(o.after_signal, 1.0);
  }
}

TEST(StopRequests, AStopEndsTheWaitForTheEnterKey) {
  // Plots with a pause at every turn of the dial (code 103 = 2); the dial of interval mode 2 turns
  // once an hour, and the last three soundings are moved from 16:10 to 17:00, past the turn.
  std::string data = good().head;
  std::string tail = good().tail;
  for (std::size_t at = tail.find("240991610"); at != std::string::npos;
       at = tail.find("240991610", at)) {
    tail.replace(at, 9, "240991700");
  }
  data += tail;
  for (int threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    ScratchDir dir;
    write_file(dir.path() / "data.sky", data);
    write_file(dir.path() / "setup.onl", settings() + "*103 screen plots, pause <2>\n");
    QorvProcess p(dir.path(), qorv_args(threads), {.silent_keyboard = true});
    p.signal_when([&p](pid_t) {
      return p.out_so_far().find(" Press enter to continue") != std::string::npos;
    });
    const Outcome o = p.finish(30.0);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 130);
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find(" Press enter to continue"), std::string::npos) << o.out;
    EXPECT_TRUE(o.out.ends_with(kStoppedLine)) << o.out;
    EXPECT_LT(o.after_signal, 1.0);
  }
}

// ---- One run per output folder

TEST(OutputFolder, ASecondRunInTheFolderTouchesNothingAndStopsWithStatusEight) {
  signal(SIGPIPE, SIG_IGN);  // a FIFO without a reader fails the test's write, not the test
  ScratchDir solo_dir;
  write_file(solo_dir.path() / "data.sky", good().text);
  write_file(solo_dir.path() / "setup.onl", settings());
  const Outcome solo = qorv::test::run_qorv(solo_dir.path(), {"KR835", "data.sky", "setup.onl"});
  ASSERT_EQ(solo.status, 0);
  ASSERT_EQ(solo.dvl.size(), qorv::test::kGoodLines);

  // The first run reads its data from a FIFO, so the test decides how far it gets; on one thread,
  // it writes each interval's line as soon as the interval is finished.
  ScratchDir dir;
  const fs::path fifo = dir.path() / "data.sky";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  write_file(dir.path() / "setup.onl", settings());
  write_file(dir.path() / "DRIFT.DVL", "an earlier run\r\n");
  QorvProcess first(dir.path(), qorv_args(1));
  // The data file is opened once, for the look at its first line and the reader.
  const int fd = open_for_writing_when_read(fifo);
  ASSERT_GE(fd, 0);
  // The first three soundings: two intervals are finished, the second (the first with a
  // velocity) is in the run's temporary DRIFT.DVL, the run reads on; the path still shows the
  // report of the run before.
  ASSERT_TRUE(write_all(fd, good().head));
  const fs::path drawing = dir.path() / (".DRIFT.DVL" + std::string(qorv::util::kTemporaryMark) +
                                         std::to_string(first.pid()));
  std::string written;
  for (int i = 0; i < 1000 && text_lines(written).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    written = read_file_or_empty(drawing);
  }
  ASSERT_EQ(text_lines(written).size(), 1U);
  const std::string before = read_file(dir.path() / "DRIFT.DVL");
  EXPECT_EQ(before, "an earlier run\r\n");
  if (fs::exists("/proc/locks")) {
    EXPECT_TRUE(qorv::test::holds_flock(first.pid()));
  }

  for (int threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    QorvProcess second(dir.path(), qorv_args(threads));
    const Outcome o = second.finish();
    EXPECT_EQ(o.status, 8);
    EXPECT_EQ(o.err, "qorv: another qorv run is writing in '.'\n");
    EXPECT_EQ(o.out, kBanner);
    EXPECT_EQ(read_file(dir.path() / "DRIFT.DVL"), before);
  }

  ASSERT_TRUE(write_all(fd, good().tail));
  close(fd);
  const Outcome o = first.finish();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, solo.out);
  EXPECT_EQ(o.dvl, solo.dvl);
}

TEST(OutputFolder, ARunKilledWhileItHoldsTheFolderLeavesNoLockBehind) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir.path() / "data.sky").c_str(), 0600), 0);
  write_file(dir.path() / "setup.onl", settings());
  {
    QorvProcess held(dir.path(), {"KR835", "data.sky", "setup.onl"});
    held.signal_when(blocked(), SIGKILL);
    EXPECT_EQ(held.finish().signal, SIGKILL);
  }
  fs::remove(dir.path() / "data.sky");
  write_file(dir.path() / "data.sky", good().text);
  const Outcome o = qorv::test::run_qorv(dir.path(), {"KR835", "data.sky", "setup.onl"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.dvl.size(), qorv::test::kGoodLines);
}

TEST(OutputFolder, TheLockIsOnTheOutputFolderOfTheRun) {
  // A run writing into out/ (held at the open of its FIFO data file) keeps other runs out of
  // out/, not out of the folder it was started in.
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir.path() / "held.sky").c_str(), 0600), 0);
  write_file(dir.path() / "data.sky", good().text);
  write_file(dir.path() / "setup.onl", settings());
  QorvProcess held(dir.path(), {"-o", "out", "KR835", "held.sky", "setup.onl"});
  const auto is_blocked = blocked();
  for (int i = 0; i < 1000 && !is_blocked(held.pid()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  const Outcome busy =
      qorv::test::run_qorv(dir.path(), {"-o", "out", "KR835", "data.sky", "setup.onl"});
  EXPECT_EQ(busy.status, 8);
  EXPECT_EQ(busy.err, "qorv: another qorv run is writing in 'out'\n");
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "DRIFT.DVL"));
  const Outcome here = qorv::test::run_qorv(dir.path(), {"KR835", "data.sky", "setup.onl"});
  EXPECT_EQ(here.status, 0);
  EXPECT_EQ(here.dvl.size(), qorv::test::kGoodLines);
  held.signal_when([](pid_t) { return true; });
  EXPECT_EQ(held.finish().status, 130);  // stopped on request
}

// ---- Waits that are told

// A fake clock that calls `after_sleep` with the number of the sleep just slept.
class WatchedClock final : public qorv::util::Clock {
 public:
  explicit WatchedClock(std::function<void(int)> after_sleep)
      : after_sleep_(std::move(after_sleep)) {}
  int seconds_of_day() override { return fake_.seconds_of_day(); }
  void sleep_seconds(int seconds) override {
    fake_.sleep_seconds(seconds);
    sleeps.push_back(seconds);
    after_sleep_(static_cast<int>(sleeps.size()));
  }
  std::vector<int> sleeps;

 private:
  qorv::test::FakeClock fake_{3600};
  std::function<void(int)> after_sleep_;
};

TEST(Waits, AReportFileThatCanNeverBeOpenedStopsTheRunAtOnce) {
  // A folder in the report file's place, a loop of links: nothing to wait for, whatever the
  // threads.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::string err;
  };
  const std::vector<Case> cases{
      {"a folder named DRIFT.DVL",
       [](const fs::path& dir) { fs::create_directory(dir / "DRIFT.DVL"); },
       "qorv: cannot write 'DRIFT.DVL': Is a directory\n"},
      {"DRIFT.DVL a link to itself",
       [](const fs::path& dir) { fs::create_symlink("DRIFT.DVL", dir / "DRIFT.DVL"); },
       "qorv: cannot write 'DRIFT.DVL': Too many levels of symbolic links\n"},
  };
  for (const Case& c : cases) {
    for (int threads : kThreadCounts) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      ScratchDir dir;
      write_file(dir.path() / "data.sky", good().text);
      write_file(dir.path() / "setup.onl", settings());
      c.prepare(dir.path());
      const Outcome o = qorv::test::run_qorv(dir.path(), qorv_args(threads));
      EXPECT_EQ(o.status, 6);
      EXPECT_EQ(o.err, c.err);
      EXPECT_EQ(o.out, kBanner);
    }
  }
}

TEST(Waits, OnlyAReasonThatCanClearIsWaitedFor) {
  struct Case {
    int error;
    bool waited;
  };
  const Case kCases[] = {
      {EACCES, true},  {EPERM, true},   {EBUSY, true},   {ETXTBSY, true},
      {EISDIR, false}, {EROFS, false},  {ELOOP, false},  {EMFILE, false},
      {ENFILE, false}, {ENOSPC, false}, {ENOENT, false}, {ENOTDIR, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(qorv::util::open_error_may_clear(c.error), c.waited)
        << qorv::util::system_reason(c.error);
  }
}

// ---- File names longer than kept

TEST(FileNames, ANameLongerThanKeptIsAUsageErrorNeverCut) {
  ScratchDir dir;
  write_file(dir.path() / "setup.onl", settings());
  const std::string kept(200, 'd');
  write_file(dir.path() / kept, good().text);
  const std::string too_long = kept + "x";
  // The file of the cut name is there: a cut name would run on it.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // A usage error: its line, then the usage.
  const std::string usage =
      "usage: qorv [options] URSI-code [data file] [settings file]\n"
      "       qorv [options] -s SETTINGS URSI-code DATA...\n";
  const std::vector<Case> cases{
      {"data file of 201 characters",
       {"KR835", too_long, "setup.onl"},
       2,
       "qorv: the data file name is longer than 200 characters: '" + too_long + "'\n" + usage},
      {"settings file of 201 characters",
       {"KR835", kept, too_long},
       2,
       "qorv: the settings file name is longer than 200 characters: '" + too_long + "'\n" + usage},
      {"-s settings file of 201 characters",
       {"-s", too_long, "KR835", kept},
       2,
       "qorv: the settings file name is longer than 200 characters: '" + too_long + "'\n" + usage},
      {"-s data file of 201 characters",
       {"-s", "setup.onl", "KR835", too_long},
       2,
       "qorv: the data file name is longer than 200 characters: '" + too_long + "'\n" + usage},
      {"data file of 200 characters", {"KR835", kept, "setup.onl"}, 0, ""},
      {"-s data file of 200 characters", {"-s", "setup.onl", "KR835", kept}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = qorv::test::run_qorv(dir.path(), c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    if (c.status != 0) {
      EXPECT_EQ(o.out, "");
      EXPECT_FALSE(o.has_dvl);
    } else {
      EXPECT_EQ(o.dvl.size(), qorv::test::kGoodLines);
      fs::remove(dir.path() / "DRIFT.DVL");
    }
  }
}

}  // namespace
