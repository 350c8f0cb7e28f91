// Fuzz target: the whole analysis of a fuzzed sky-map file with fixed settings (list kind 6 into
// DRIFT.DVL, 25 frequency bins, interval mode 2, image correction on), once on one thread and twice
// with the file taken apart in chunks on worker threads, cut at every record and cut now and then:
// the runs must leave the same console text, the same DRIFT.DVL and the same velocity table. The
// reports are written into the scratch directory of the process, so that several fuzzing processes
// (-jobs) keep apart.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "driver/driver.h"
#include "fuzz_util.h"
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

// One run; gives the console text followed by DRIFT.DVL and the velocity table.
std::string run(const std::string& path, int threads, std::size_t chunk_bytes = 0,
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
  const std::string path = qorv::fuzz::write_input("data.sky", data, size);
  const std::string one = run(path, 1);
  if (one != run(path, 3)) __builtin_trap();
  if (one != run(path, 3, size / 3, size / 2)) __builtin_trap();
  return 0;
}
