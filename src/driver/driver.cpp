// The processing driver: passes over the data file, subcases and velocity intervals.
#include "driver/driver.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "driver/chunked_pass.h"
#include "driver/solved_interval.h"
#include "input/ionosphere_table.h"
#include "options/run_options.h"
#include "report/output.h"
#include "report/source_table.h"
#include "screen_plot/screen_plot.h"
#include "stats/class_scales.h"
#include "stats/group_stats.h"
#include "util/output_commit.h"
#include "util/run_stop.h"
#include "util/stop_request.h"
#include "util/text_field.h"

namespace qorv::driver {
namespace {

using report::kDvlFileName;
using report::kPrinterFileName;
// Between two passes that found no records in repeating mode: the data file may be on its way.
constexpr int kNoRecordsWaitMinutes = 1;

report::ReportView report_view(const RunContext& ctx) {
  return report::ReportView{ctx.opts,   ctx.ids,
                            ctx.bins,   ctx.solutions,
                            ctx.stats,  ctx.scales,
                            ctx.times,  ctx.record,
                            ctx.span,   ctx.driver.IntervalHeaderDigits,
                            ctx.filter, ctx.driver.IntervalSpan};
}

// The netCDF file of a pass, once its bins are laid out: made under a temporary name and renamed
// into place at the pass end.
void open_velocity_netcdf(RunContext& ctx) {
  if (ctx.netcdf_file_name.empty()) return;
  std::string station = ctx.ids.StationCode.substr(0, options::kStationCodeLength);
  while (!station.empty() && station.back() == ' ') station.pop_back();
  const report::NetcdfRunInfo info{station, ctx.ids.SettingsFileName, QORV_VERSION};
  ctx.driver.VelocityNetcdf.open(output_path(ctx.output_dir, ctx.netcdf_file_name), info,
                                 ctx.bins.BinCount);
}

// The source table of a pass: made anew with its header row, as the velocity table.
void open_source_table(RunContext& ctx) {
  if (ctx.sources_file_name.empty()) return;
  util::TextOutFile& table = ctx.driver.SourceTable;
  const std::string path = output_path(ctx.output_dir, ctx.sources_file_name);
  if (!table.open(path)) util::write_stop(path, table.open_error());
  table.line(report::kSourceTableHeader);
}

void plot_bin(RunContext& ctx, std::int16_t bin) {
  screen_plot::PlotView view{ctx.opts, ctx.stats, ctx.record, ctx.times};
  screen_plot::OUTPUTGR(bin, ctx.plot, ctx.surface, view, ctx.console);
}

void report_bin(RunContext& ctx, std::int16_t bin) {
  report::report_bin(ctx.driver, ctx.report, bin, report_view(ctx), ctx.console);
}

// What the solver calls for every bin it has solved.
class DriverHooks final : public solver::BinHooks {
 public:
  explicit DriverHooks(RunContext& ctx)
      : ctx_(ctx), statistics_(report::statistics_read(ctx.opts)) {}

  void group_stats(std::int16_t bin) override {
    stats::GROUPVEL(bin, ctx_.solutions, ctx_.scales, ctx_.stats, statistics_);
  }
  solver::DriftMeans mean_drift(std::int16_t bin) override {
    return stats::mean_drift(ctx_.stats, bin);
  }
  void plot(std::int16_t bin) override { plot_bin(ctx_, bin); }
  void report(std::int16_t bin) override { report_bin(ctx_, bin); }

 private:
  RunContext& ctx_;
  const stats::StatsScope statistics_;  // what the run's reports read of the statistics
};

void velcalc(RunContext& ctx) {
  ++ctx.driver.IntervalCount;
  ctx.driver.StoreLimit.interval(ctx.driver.IntervalTaken);
  solver::SolverIo io{ctx.opts,   ctx.bins,      ctx.store,  ctx.sums,
                      ctx.chosen, ctx.solutions, ctx.filter, ctx.console};
  DriverHooks hooks(ctx);
  solver::VELCALC(ctx.driver.Tries, io, hooks);
  // A finished interval is on disk before the next one starts.
  report::flush_reports(ctx.driver);
}

void open_report_channel(RunContext& ctx) {
  const report::ReportChannel channel{
      output_path(ctx.output_dir, ctx.opts.DvlFile ? kDvlFileName : kPrinterFileName),
      ctx.csv_file_name.empty() ? std::string() : output_path(ctx.output_dir, ctx.csv_file_name),
      ctx.ids.WaitForDataFile};
  report::open_report_channel(ctx.driver, channel, ctx.opts, ctx.input_file.wait, ctx.clock,
                              ctx.console);
  open_source_table(ctx);
}

// The steps of a pass on one thread: every record read, stored and solved here.
class DriverSteps final : public LoopSteps {
 public:
  explicit DriverSteps(RunContext& ctx) : ctx_(ctx) {
    if (ctx.driver.SourceTable.is_open()) rows_.emplace(ctx.ids.StationCode, row_text_);
  }

  void read(LoopIo& io) override {
    input::READMAPDATA(ctx_.driver.SkyMapUnit, io.record, io.reader, io.span, io.loop.ReaderStatus,
                       ctx_.driver.ReaderRestart);
  }
  void close_interval(LoopIo& /*io*/) override { velcalc(ctx_); }
  void store(LoopIo& io) override {
    if (!rows_) {
      store_sources(io, ctx_.console);
      return;
    }
    store_sources(io, ctx_.console, &*rows_);
    write_source_rows(ctx_.driver.SourceTable, row_text_, 0);
    row_text_.clear();
  }
  void subcase_read(LoopIo& /*io*/) override {
    ctx_.progress.subcase([&] { return ctx_.driver.SkyMapUnit.fraction_read(); },
                          ctx_.driver.IntervalCount);
  }

 private:
  RunContext& ctx_;
  SourceRowText row_text_;
  std::optional<SourceRowSink> rows_;  // with a source table
};

// The records of a pass after the first on one thread: sources into the store, intervals closed
// as they end, the last one too.
void read_records(RunContext& ctx) {
  LoopIo io = loop_io(ctx);
  begin_records(io);
  DriverSteps steps(ctx);
  run_record_loop(io, steps, LoopEntry::kRecordInHand);
  velcalc(ctx);
}

// The end of a pass that read no sky-map record: it has reported nothing. A one-pass run stops;
// in repeating mode the next pass begins a minute later.
void no_records(RunContext& ctx, bool one_pass) {
  const std::string message = "qorv: no sky-map records in " + input::data_label(ctx.ids);
  if (one_pass) throw util::RunStop{util::ExitStatus::kNoData, message};
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  input::WAIT(kNoRecordsWaitMinutes, ctx.input_file.wait, ctx.clock);
}

}  // namespace

std::vector<util::RunFile> run_inputs(const RunContext& ctx) {
  std::vector<util::RunFile> inputs{{"the settings file", ctx.ids.SettingsFileName}};
  for (const std::string& file : input::data_stream_files(ctx.ids)) {
    inputs.push_back({"the data file", file});
  }
  if (ctx.opts.option(options::kWindowMode) == 2.0F) {
    inputs.push_back({"the ionosphere file", sources::kIonosphereFileName});
  }
  return inputs;
}

std::vector<util::RunFile> run_outputs(const RunContext& ctx) {
  options::RunOptions opts = ctx.opts;
  // The report file's kind is decided again, silently, before the run.
  RecordingConsole silent;
  options::derive_before_channel(opts, silent);
  std::vector<util::RunFile> outputs{
      {"the report file",
       output_path(ctx.output_dir, opts.DvlFile ? kDvlFileName : kPrinterFileName)}};
  if (opts.option(options::kScreenPlots) > 0.0F) {
    outputs.push_back({"the screen plot", output_path(ctx.output_dir, "PLOT0001.SVG")});
  }
  const std::pair<const char*, const std::string*> tables[] = {
      {"the --csv table", &ctx.csv_file_name},
      {"the --netcdf file", &ctx.netcdf_file_name},
      {"the --sources table", &ctx.sources_file_name},
  };
  for (const auto& [role, name] : tables) {
    if (!name->empty()) outputs.push_back({role, output_path(ctx.output_dir, *name)});
  }
  return outputs;
}

std::vector<std::string> output_folders(const RunContext& ctx) {
  std::vector<std::string> folders{ctx.output_dir};
  for (const util::RunFile& output : run_outputs(ctx)) {
    int error = 0;
    const std::string target = util::resolve_links(output.path, error);
    // A device or a FIFO (a printer behind PRN, /dev/null) is written directly, with no
    // temporary file beside it: its folder is not the run's to lock.
    std::error_code not_there;
    const auto kind = std::filesystem::status(target, not_there).type();
    if (kind != std::filesystem::file_type::not_found &&
        kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::none) {
      continue;
    }
    std::filesystem::path parent = std::filesystem::path(target).parent_path();
    // A folder not made yet ("out/.." before out is there) is named as it will be reached.
    std::error_code missing;
    if (!std::filesystem::exists(parent, missing)) parent = parent.lexically_normal();
    folders.push_back(parent.empty() ? std::string(".") : parent.string());
  }
  return folders;
}

std::string output_path(const std::string& output_dir, std::string_view name) {
  if (output_dir == ".") return std::string(name);
  return (std::filesystem::path(output_dir) / name).string();
}

void INPUTDATA(RunContext& ctx) {
  input::INPUTFILE(ctx.input_file, ctx.ids, ctx.driver.SkyMapUnit, ctx.clock, ctx.console);
  options::derive_before_channel(ctx.opts, ctx.console);
  open_report_channel(ctx);
  options::derive_after_channel(ctx.opts, ctx.console);
  ctx.times.GridStep = ctx.opts.GridStep;
  ctx.times.RunStartTime = util::PARCTIME("0" + std::string(16, ' '));
  ctx.times.RunEndTime = 1.0e27;
  sources::SETBOUNDS(ctx.bins, ctx.opts, ctx.console);
  open_velocity_netcdf(ctx);
  // Window mode 2 reads the ionosphere file once, before the records: every copy of the window
  // then shares it. A missing file or a bad line stops the run only at the record that reaches
  // it, as the window reads on.
  if (ctx.opts.option(options::kWindowMode) == 2.0F && ctx.window.table == nullptr) {
    ctx.window.table = input::IonosphereTable::read(input::kIonosphereFileName);
  }
}

namespace {

// Between two passes of the repeating mode: the next pass begins when a data file has changed or
// appeared (its size, modification time or identity), looked at every second; an unchanged file
// is not processed again. The wait is told once in the run.
void wait_for_new_data(RunContext& ctx, const std::string& data_before) {
  while (input::data_signature(ctx.ids) == data_before) {
    util::throw_if_stop_requested();
    if (!ctx.driver.ChangeWaitTold) {
      ctx.console.note("qorv: waiting for the data to change (looking every second; Ctrl-C stops)");
      ctx.driver.ChangeWaitTold = true;
    }
    ctx.clock.sleep_seconds(1);
  }
}

// The passes of VEL.
void run_passes(RunContext& ctx) {
  DriverState& d = ctx.driver;
  ctx.span = input::RangeFreqSpan{};
  d.WindowKey = 0.0F;
  float mode = ctx.opts.option(options::kProcessingMode);
  while (mode != 0.0F) {
    // Pass start. A stop asked for between passes keeps the last pass's report as it is.
    util::throw_if_stop_requested();
    // What the data are made of as the pass begins: a later pass begins once they have changed.
    const std::string data_before = input::data_signature(ctx.ids);
    INPUTDATA(ctx);
    stats::SCALEDGR(ctx.scales, ctx.opts.GraphKind, ctx.opts.GraphContent, ctx.opts);
    if (ctx.opts.DisplayMode == 1) plot_bin(ctx, -1);

    // First subcase.
    input::READMAPDATA(d.SkyMapUnit, ctx.record, ctx.reader, ctx.span, d.ReaderStatus,
                       d.ReaderRestart);
    d.ReaderRestart = false;
    // A pass without a single record (an empty or unreadable file, a folder) reports nothing.
    const bool without_records = d.ReaderStatus == -1;
    if (input::CDFILE(ctx.record.HeaderDigits) != ctx.input_file.FirstTimeCode) {
      // A group left open by an earlier pass, or a file replaced meanwhile: this pass ends here.
      d.ReaderStatus = -1;
      d.ReaderRestart = true;
    }
    // With more than one thread, every pass runs on the chunked pipeline, whatever the data
    // stream and the window mode; one thread is the reference it is held to.
    if (d.ReaderStatus != -1) {
      if (ctx.threads > 1) {
        run_chunked_pass(ctx, ctx.threads - 1);
      } else {
        read_records(ctx);
      }
    } else if (!without_records) {
      // The first record is not the data's: the pass closes its empty interval at once.
      velcalc(ctx);
    }
    report_bin(ctx, 0);
    if (d.StoreLimit.intervals > 0) ctx.console.note(store_limit_line(d.StoreLimit));
    d.StoreLimit = StoreLimitTally{};
    d.SkyMapUnit.close();
    ctx.progress.finish();
    // The outputs of the pass go in place before its last console line; a pass that read nothing
    // leaves those of the pass (or run) before it.
    if (without_records) {
      abandon_outputs(ctx);
    } else {
      commit_outputs(ctx);
    }
    if (ctx.opts.DisplayMode == 0) ctx.console.line(" ");
    if (without_records) no_records(ctx, mode == 2.0F);
    if (mode == 2.0F) break;
    d.SubcaseNumber = 0;
    ctx.times.RecordTime = 0.0;
    ctx.report.DumpStarted = false;
    d.ReaderStatus = 0;
    wait_for_new_data(ctx, data_before);
  }
  ctx.console.line(
      util::free_form({" Finishing processing after", d.SubcaseNumber - 1, " Subcases."}));
}

}  // namespace

void commit_outputs(RunContext& ctx) {
  ctx.driver.ReportUnit.close();
  ctx.driver.VelocityTable.close();
  if (ctx.driver.VelocityNetcdf.is_open()) ctx.driver.VelocityNetcdf.close();
  ctx.driver.SourceTable.close();
  ctx.surface.close();
}

void abandon_outputs(RunContext& ctx) {
  ctx.driver.ReportUnit.abandon();
  ctx.driver.VelocityTable.abandon();
  ctx.driver.VelocityNetcdf.abandon();
  ctx.driver.SourceTable.abandon();
  ctx.surface.abandon();
}

void VEL(RunContext& ctx) {
  try {
    run_passes(ctx);
  } catch (const util::RunStop& stop) {
    // A run that fails or is stopped changes no output: the files of the run (or of the last
    // complete pass) before it stay as they were.
    abandon_outputs(ctx);
    // A repeating run ends when it is stopped; a one-pass run stopped has not delivered its
    // results.
    const bool repeating = ctx.opts.option(options::kProcessingMode) != 2.0F;
    if (stop.status == util::ExitStatus::kOk && !repeating) {
      throw util::RunStop{util::stopped_status(), stop.message};
    }
    throw;
  } catch (...) {
    abandon_outputs(ctx);
    throw;
  }
}

}  // namespace qorv::driver
