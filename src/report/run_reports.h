// What the reports of a run decide: the files they write in a pass (the report channel and the
// velocity tables: opened at the pass start, written bin by bin, flushed at every interval end),
// the statistics they read, and how a bin solved on a worker thread keeps its reports until they
// are written in order.
#pragma once

#include <cstdint>
#include <string>

#include "input/input_file.h"
#include "options/run_options.h"
#include "report/report_state.h"
#include "report/velocity_netcdf.h"
#include "stats/class_scales.h"
#include "stats/group_stats.h"
#include "util/clock.h"
#include "util/console.h"
#include "util/text_file.h"

namespace qorv::report {

inline constexpr const char* kDvlFileName = "DRIFT.DVL";
inline constexpr const char* kPrinterFileName = "PRN";

// The statistics the reports of a run with these options read (the screen plots, the velocity
// table and the Doppler filter read no more than stats::StatsScope::kDrift holds): only the drift
// lines of list kind 6, the individual velocities of kind 4 or no listing, and no density graph
// (graph kind bit 1), leave the quartiles, the most probable values and the distributions unread.
stats::StatsScope statistics_read(const options::RunOptions& opts);

// The files the reports write, open while a pass writes them.
struct ReportFiles {
  util::TextOutFile ReportUnit;           // DRIFT.DVL or PRN
  util::TextOutFile VelocityTable;        // the --csv file
  report::VelocityNetcdf VelocityNetcdf;  // the --netcdf file
};

// Where the report channel goes and how a failed open is waited for.
struct ReportChannel {
  std::string path;        // of DRIFT.DVL or PRN
  std::string table_path;  // of the --csv table; empty: none
  bool may_wait = true;    // a failed open that may clear by itself is tried again every minute
};

// Opens the report channel (DRIFT.DVL when the options say DvlFile, otherwise PRN, followed by
// the printer set-up) and the velocity table with its header row. While the channel cannot be
// opened for a reason that may clear by itself, the wait is told once on the console's notes
// ("qorv: cannot open '<path>': <reason>; trying again every minute") and the open tried again a
// minute later (input::WAIT); any other failure, or one that may not wait, stops the run (exit
// status 6), as does a table that cannot be made.
void open_report_channel(ReportFiles& files, const ReportChannel& channel,
                         const options::RunOptions& opts, input::WaitState& wait,
                         util::Clock& clock, util::Console& console);

// The report of a bin (OUTPUT) and its row of the velocity tables, from the records `view` shows
// (the run's own, or those an interval solved on a worker thread was handed over with). Bin 0
// ends the pass's reports; the files are put in place by whoever closes them.
void report_bin(ReportFiles& files, ReportState& state, std::int16_t bin, const ReportView& view,
                util::Console& console);
// Puts what the reports of a finished interval wrote on disk (a failed write stops the run:
// util::write_stop, exit status 6).
void flush_reports(ReportFiles& files);

// How the reports of a bin solved on a worker thread are kept for the replay.
struct ReportPlan {
  const options::RunIdentities* ids = nullptr;
  const stats::GraphScales* scales = nullptr;
  // The reports read nothing of the solver records but a bin's statistics (list kind 6, neither
  // graph nor screen plot): the DVL line and the table row are formatted where the bin is solved,
  // and only the bin's statistics are kept (later intervals without sources report bin 1's).
  bool prepared = false;
  bool table = false;                                      // a velocity table is written
  stats::StatsScope statistics = stats::StatsScope::kAll;  // what the reports read of them
  std::string dvl_label;                                   // the coordinate labels the lines get
  std::string table_label;
};
// The plan of a pass whose reports stand as `state` says; `table`: a velocity table is written.
ReportPlan report_plan(const options::RunOptions& opts, const options::RunIdentities& ids,
                       const stats::GraphScales& scales, const ReportState& state, bool table);
// The lines a bin's reports write under a plan that prepares them, from the records `view` shows.
PreparedLines prepared_lines(std::int16_t bin, const ReportPlan& plan, const ReportView& view);

}  // namespace qorv::report
