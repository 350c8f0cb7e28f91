// What the reports of a run decide: their files, the statistics they read, and the plan of a bin
// solved on a worker thread.
#include "report/run_reports.h"

#include "report/listing.h"
#include "report/output.h"
#include "report/printer_setup.h"
#include "report/velocity_table.h"
#include "util/output_commit.h"
#include "util/run_stop.h"

namespace qorv::report {

stats::StatsScope statistics_read(const options::RunOptions& opts) {
  const bool listing_reads_less = opts.ListKind == 0 || opts.ListKind == 4 || opts.ListKind == 6;
  const bool no_density_graph = (opts.GraphKind & 1) == 0;
  return listing_reads_less && no_density_graph ? stats::StatsScope::kDrift
                                                : stats::StatsScope::kAll;
}

void open_report_channel(ReportFiles& files, const ReportChannel& channel,
                         const options::RunOptions& opts, input::WaitState& wait,
                         util::Clock& clock, util::Console& console) {
  util::TextOutFile& unit = files.ReportUnit;
  for (bool first = true; !unit.open(channel.path); first = false) {
    // Only a reason that can clear by itself is waited for (a permission, a busy file); a folder
    // in the file's place, a read-only file system, or a run that may not wait stop the run.
    if (!channel.may_wait || !util::open_error_may_clear(unit.open_error())) {
      util::write_stop(channel.path, unit.open_error());
    }
    // The wait is told once, when it starts.
    if (first) console.note(util::open_retry_note(channel.path, unit.open_error()));
    input::WAIT(1, wait, clock);
  }
  if (!opts.DvlFile) INITOPTI(unit, opts.GraphMode);
  // The velocity table of a pass: made anew with its header row, like the report file.
  if (channel.table_path.empty()) return;
  util::TextOutFile& table = files.VelocityTable;
  if (!table.open(channel.table_path)) util::write_stop(channel.table_path, table.open_error());
  write_velocity_table_header(table);
}

void report_bin(ReportFiles& files, ReportState& state, std::int16_t bin, const ReportView& view,
                util::Console& console) {
  OUTPUT(bin, state, files.ReportUnit, view, console);
  util::TextOutFile& table = files.VelocityTable;
  VelocityNetcdf& netcdf = files.VelocityNetcdf;
  // The end of the pass (bin 0) closes nothing here: the files are put in place by their closes.
  if (bin == 0) return;
  if (!table.is_open() && !netcdf.is_open()) return;
  // The netCDF file takes the very row the table gets.
  const std::string row = report_table_row(bin, state, view);
  if (row.empty()) return;
  if (table.is_open()) table.line(row);
  netcdf.row(row);
}

void flush_reports(ReportFiles& files) {
  files.ReportUnit.flush();
  if (files.VelocityTable.is_open()) files.VelocityTable.flush();
}

ReportPlan report_plan(const options::RunOptions& opts, const options::RunIdentities& ids,
                       const stats::GraphScales& scales, const ReportState& state, bool table) {
  ReportPlan plan;
  plan.ids = &ids;
  plan.scales = &scales;
  plan.prepared =
      opts.ListKind == 6 && opts.GraphKind == 0 && !(opts.option(options::kScreenPlots) > 0.0F);
  plan.table = table;
  plan.statistics = statistics_read(opts);
  plan.dvl_label = state.DvlCoordLabel;
  plan.table_label = state.TableCoordLabel;
  const float code = opts.option(options::kCoordinateCode);
  update_coord_label(code, plan.dvl_label);
  update_coord_label(code, plan.table_label);
  return plan;
}

PreparedLines prepared_lines(std::int16_t bin, const ReportPlan& plan, const ReportView& view) {
  PreparedLines lines;
  if (view.opts.ListKind == 6) lines.dvl = dvl_line(bin, plan.dvl_label, view);
  if (plan.table) lines.table = velocity_table_row(bin, plan.table_label, view);
  return lines;
}

}  // namespace qorv::report
