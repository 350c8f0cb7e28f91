// The run context: every run record of the run, and the driver's state. The driver's own files
// and everything that runs a pass (the one-thread loop, the chunked pipeline) include this, never
// driver.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/record_loop.h"
#include "driver/source_rows.h"
#include "input/input_file.h"
#include "input/sky_map.h"
#include "options/run_options.h"
#include "report/output.h"
#include "report/run_reports.h"
#include "report/velocity_netcdf.h"
#include "screen_plot/drawing_surface.h"
#include "screen_plot/screen_plot.h"
#include "solver/doppler_filter.h"
#include "solver/estimation.h"
#include "solver/normal_sums.h"
#include "solver/source_choice.h"
#include "sources/bins.h"
#include "sources/range_window.h"
#include "sources/source_store.h"
#include "stats/class_scales.h"
#include "stats/group_stats.h"
#include "util/clock.h"
#include "util/console.h"
#include "util/progress.h"
#include "util/text_file.h"
#include "util/time_code.h"

namespace qorv::driver {

// The driver's state: the record loop's (LoopState), the reports' files (report::ReportFiles) and
// the other open files.
struct DriverState : LoopState, report::ReportFiles {
  util::TextInFile SkyMapUnit;  // the open data file
  bool ReaderRestart = false;
  bool ChangeWaitTold = false;  // the wait for a change of the data between passes was told
  std::int16_t Tries = 0;
  std::int64_t IntervalCount = 0;  // velocity intervals solved in the run (progress line)
  // The --sources file, open while a pass writes it; written and flushed by the thread that stores
  // the sources (a pipe's record loop) or replays the chunks, never by the reports.
  util::TextOutFile SourceTable;
  StoreLimitTally StoreLimit;  // the pass's intervals beyond the store's 2000 sources
};

// Every run record, one instance for the whole run (large: create it on the heap).
struct RunContext {
  RunContext(util::Console& console_, util::Clock& clock_, screen_plot::DrawingSurface& surface_,
             bool show_progress = false)
      : console(console_), clock(clock_), surface(surface_), progress(show_progress) {}

  util::Console& console;
  util::Clock& clock;
  screen_plot::DrawingSurface& surface;
  util::ProgressLine progress;  // stderr only, never stdout
  // Threads of the analysis: 1 does everything on the calling thread; n above 1 reads the data
  // stream (files, a pipe, a FIFO; any window mode) in chunks that n - 1 worker threads take apart
  // and solve, the reports being written in order on one more. The output is the same.
  int threads = 1;
  // The chunks of the data file: a chunk is cut at the first velocity interval that ends once it
  // holds chunk_bytes bytes or has closed 256 intervals, or at the first record once it holds
  // chunk_limit_bytes.
  static constexpr std::size_t kChunkBytes = 256 * 1024;
  static constexpr std::size_t kChunkLimitBytes = 1024 * 1024;
  std::size_t chunk_bytes = kChunkBytes;
  std::size_t chunk_limit_bytes = kChunkLimitBytes;
  // The folder every output file is written in (DRIFT.DVL, PRN, the screen plots): "." is the
  // working directory. Input files are found as given, whatever it is.
  std::string output_dir = ".";
  // The file of the velocity table; empty: none.
  std::string csv_file_name;
  // The netCDF file of the velocity table; empty: none.
  std::string netcdf_file_name;
  // The file of the source table; empty: none.
  std::string sources_file_name;

  options::RunIdentities ids;
  options::RunOptions opts;
  input::SkyMapRecord record;
  input::ReaderState reader;
  input::RangeFreqSpan span;
  input::InputFileState input_file;
  util::RunTimes times;
  DriverState driver;
  sources::BinTable bins;
  sources::SourceStore store;
  sources::WindowState window;
  solver::NormalSums sums;
  solver::ChosenSources chosen;
  solver::BinSolutions solutions;
  solver::DopFilterCounters filter;
  stats::GroupStats stats;
  stats::GraphScales scales;
  report::ReportState report;
  screen_plot::PlotState plot;
};

// The loop's records of the run.
inline LoopIo loop_io(RunContext& ctx) {
  return LoopIo{ctx.opts, ctx.record, ctx.reader, ctx.span,  ctx.times,
                ctx.bins, ctx.store,  ctx.window, ctx.driver};
}

}  // namespace qorv::driver
