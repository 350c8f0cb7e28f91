// The processing driver: passes over the data file, subcases, velocity intervals.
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
#include "util/file_identity.h"
#include "util/progress.h"
#include "util/text_file.h"
#include "util/time_code.h"

namespace qorv::driver {

// The driver's state: the record loop's (LoopState) and the open files.
struct DriverState : LoopState {
  util::TextInFile SkyMapUnit;   // the open data file
  util::TextOutFile ReportUnit;  // DRIFT.DVL or PRN
  bool ReaderRestart = false;
  std::int16_t Tries = 0;
  std::int64_t IntervalCount = 0;         // velocity intervals solved in the run (progress line)
  util::TextOutFile VelocityTable;        // the --csv file, open while a pass writes it
  report::VelocityNetcdf VelocityNetcdf;  // the --netcdf file, open while a pass writes it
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

// The path of the output file `name` in the output folder `output_dir` ("." gives the name alone;
// an empty name gives the folder's own path, ending in a "/", or an empty path for ".").
std::string output_path(const std::string& output_dir, std::string_view name);

// The files the run reads (the settings file, every data file of the stream, FOHMF2.DAT in
// window mode 2) and the files it writes (the report file, the first screen plot, the tables), as
// messages name them; the folders its outputs go to (the output folder first; a link's target's
// folder for a link). Known once the settings are read, before anything is opened for writing.
std::vector<util::RunFile> run_inputs(const RunContext& ctx);
std::vector<util::RunFile> run_outputs(const RunContext& ctx);
std::vector<std::string> output_folders(const RunContext& ctx);

// The loop's records of the run.
LoopIo loop_io(RunContext& ctx);

// VEL: the whole analysis: passes over the data file until the processing mode (entry 101) ends
// them. A one-pass run whose pass read no sky-map record stops with "qorv: no sky-map records in
// '<data>'" (exit status 5); in repeating mode that line goes to stderr and, a minute later, the
// next pass begins.
void VEL(RunContext& ctx);
// INPUTDATA: the run set-up of one pass (data file, run values, report channel, bin table).
void INPUTDATA(RunContext& ctx);

// The report of a bin (OUTPUT) and its row of the velocity table, from the records `view` shows
// (the run's own, or those an interval solved on a worker thread was handed over with).
void report_bin(RunContext& ctx, std::int16_t bin, const report::ReportView& view);
// The end of a pass that read records: its output files (the report file, the velocity table,
// the screen plots) are closed and put in place, replacing those of an earlier pass or run. A
// failure stops the run (exit status 6).
void commit_outputs(RunContext& ctx);
// A run that fails or is stopped: the output files of the pass are dropped (their temporary files
// removed), and whatever was at their paths stays as it was.
void abandon_outputs(RunContext& ctx);
// Puts what the reports of a finished interval wrote on disk (a failed write stops the run:
// util::write_stop, exit status 6).
void flush_reports(RunContext& ctx);

}  // namespace qorv::driver
