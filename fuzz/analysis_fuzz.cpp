// Fuzz target: the whole analysis of a fuzzed sky-map file with fixed settings (list kind 6 into
// DRIFT.DVL, 25 frequency bins, interval mode 2, image correction on; the window follows the
// sounding's ranges for an input of odd size, FOHMF2.DAT for one of even size), once on one
// thread, twice with the file taken apart in chunks on worker threads, cut at every record and cut
// now and then, and once with the data read from a pipe on worker threads: the runs must leave the
// same console text, the same DRIFT.DVL and the same velocity table. The reports are written into
// the scratch directory of the process, so that several fuzzing processes (-jobs) keep apart.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "driver/driver.h"
#include "fuzz_util.h"
#include "input/packed_input.h"
#include "options/settings_file.h"
#include "support/capture_console.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "support/null_surface.h"
#include "support/scratch_dir.h"
#include "util/clock.h"
#include "util/run_stop.h"

namespace {

constexpr const char* kSettings[] = {"*010<1>",   "*012<1>",   "*026<1>",  "*101<2>", "*103<1>",
                                     "*104<1>",   "*128<6>",   "*130<2>",  "*134<2>", "*138<3>",
                                     "*152<1>",   "*161<1>",   "*162<20>", "*166<2>", "*167<3>",
                                     "*168<250>", "*169<200>", "*160<7>",  "*136<4>"};

// The ionosphere file of window mode 2: an ionogram a minute around the station morning of the
// seeds (2024, day 99, 16:05 to 16:25), its foF2 stepping through the sounding frequencies.
std::string ionosphere_file() {
  std::string text;
  for (int minute = 5; minute <= 25; ++minute) {
    for (int step = 0; step < 8; ++step) {
      char line[64];
      std::snprintf(line, sizeof line, "  %3d %3d %3d %3d %3d%8.2f%6.0f\r\n", 24, 99, 16, minute,
                    step * 7, 4.30 + 0.05 * step, 220.0 + (minute * 7 + step * 3) % 17);
      text += line;
    }
  }
  return text;
}

// One run; gives the console text followed by DRIFT.DVL and the velocity table.
std::string run(const std::string& path, bool window_file, int threads, std::size_t chunk_bytes = 0,
                std::size_t chunk_limit = 0) {
  std::remove("DRIFT.DVL");
  std::remove("table.csv");
  qorv::test::CaptureConsole console;
  {
    qorv::test::FakeClock clock(3600);
    qorv::test::NullSurface surface;
    auto ctx = std::make_unique<qorv::driver::RunContext>(console, clock, surface);
    ctx->ids.StationCode = "FUZZ ";
    ctx->ids.DataFileName = path;
    ctx->threads = threads;
    ctx->chunk_bytes = chunk_bytes;
    ctx->chunk_limit_bytes = chunk_limit;
    ctx->csv_file_name = "table.csv";
    for (const char* line : kSettings) qorv::options::apply_settings_line(line, ctx->opts, console);
    if (window_file) qorv::options::apply_settings_line("*167<2>", ctx->opts, console);
    qorv::options::READINPUT(ctx->opts, console);
    try {
      qorv::driver::VEL(*ctx);
    } catch (const qorv::util::RunStop& stop) {
      // A line that cannot be converted stops the run: an expected outcome.
      console.line(stop.message);
    }
  }
  return console.out() + "\n--- DRIFT.DVL\n" + qorv::test::read_file_or_empty("DRIFT.DVL") +
         "\n--- table.csv\n" + qorv::test::read_file_or_empty("table.csv");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool in_scratch = chdir(qorv::test::process_scratch_dir().path().c_str()) == 0;
  if (!in_scratch) std::abort();
  static const bool set_up = [] {
    std::signal(SIGPIPE, SIG_IGN);  // a run that stops early leaves the pipe's writer failing
    qorv::test::write_file("FOHMF2.DAT", ionosphere_file());
    return true;
  }();
  if (!set_up) std::abort();
  const std::string path = qorv::fuzz::write_input("data.sky", data, size);
  const bool window_file = size % 2 == 0;
  const std::string one = run(path, window_file, 1);
  if (one != run(path, window_file, 3)) __builtin_trap();
  if (one != run(path, window_file, 3, size / 3, size / 2)) __builtin_trap();

  // The same bytes through a pipe, written on a thread of their own. Only a regular file is looked
  // at for a compressed or archive kind; a pipe is read as the text it delivers.
  if (qorv::input::packing_of(path) != qorv::input::Packing::kPlain) return 0;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
  std::thread writer([&] {
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = write(ends[1], data + done, size - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(ends[1]);
  });
  const std::string pipe_path = "/dev/fd/" + std::to_string(ends[0]);
  std::string piped = run(pipe_path, window_file, 3, size / 4, size / 2);
  close(ends[0]);
  writer.join();
  // Messages name the data as given.
  for (std::size_t at = piped.find(pipe_path); at != std::string::npos;
       at = piped.find(pipe_path, at + path.size())) {
    piped.replace(at, pipe_path.size(), path);
  }
  if (one != piped) __builtin_trap();
  return 0;
}
