// qorv-plot: draws the drift of DVL V2 lines (DRIFT.DVL, or an archive folder of one-record
// files) and of velocity tables as one figure: stacked time series, the course of a day, or a
// day-by-hour map.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "figure/drift_input.h"
#include "figure/dvl_input.h"
#include "figure/figure_kinds.h"
#include "figure/sky_figure.h"
#include "figure/sky_table.h"
#include "util/child_run.h"
#include "util/file_identity.h"
#include "util/internal_error.h"
#include "util/message_text.h"
#include "util/output_commit.h"
#include "util/run_stop.h"
#include "util/stop_request.h"
#include "util/text_file.h"
#include "util/utf8.h"

namespace {

using qorv::util::ExitStatus;

constexpr const char* kUsage =
    "usage: qorv-plot [-o FILE.svg|.png|.pdf] [--title TEXT] [--kind series|diurnal|map]\n"
    "                 [--quantity vz|vx|vy|vh|az] [--station LIST] [--bin LIST] [--from TIME]\n"
    "                 [--to TIME] [--local-time] FILE-OR-FOLDER...\n"
    "       qorv-plot --kind sky [-o FILE] [--title TEXT] [--at TIME | --from TIME --to TIME]\n"
    "                 SOURCE-TABLE [VELOCITY-TABLE]";
// Lines that are neither DVL V2 lines nor table rows are named one by one up to this many; the
// rest are counted.
constexpr std::size_t kNamedSkips = 10;

constexpr const char* kDescription =
    "Draws the drift velocities of DVL V2 lines and velocity tables as one figure: Vx (North),\n"
    "Vy (East) and Vz (Up), the horizontal speed and the azimuth, over time (series), over the\n"
    "hours of the day (diurnal) or as a day-by-hour map of one of them (map). Reads qorv's\n"
    "DRIFT.DVL, a station archive folder (its *.DVL files, any case, one record each) and the\n"
    "velocity table of qorv --csv (known by its header row), in any mix; one colour per station\n"
    "and bin. Lines that are neither DVL V2 lines nor table rows are skipped with a warning.";

constexpr const char* kFooter =
    "Exit status: 0 the figure was written; 2 a usage error (also an output name that is not\n"
    ".svg, .png or .pdf, a title that is not UTF-8, or more than 8 series); 5 no line was read\n"
    "or chosen; 6 the figure or standard output cannot be written; 7 an input file or folder\n"
    "cannot be read; 70 an internal error (memory ran out, also inside the plotting library, or\n"
    "a fault); 130 or 143 stopped by SIGINT or SIGTERM. The picture is written under a temporary\n"
    "name and renamed into place when it is complete: a run that fails leaves the earlier one.";

int status(ExitStatus s) { return static_cast<int>(s); }

// The last line of `text` that holds more than blanks, cut to a length that keeps a message
// readable and written as user text is (control characters escaped); empty when there is none.
std::string last_words(const std::string& text) {
  constexpr std::size_t kLongest = 200;
  std::size_t end = text.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
  if (end == 0) return {};
  const std::size_t line_end = text.rfind('\n', end - 1);
  const std::size_t first = line_end == std::string::npos ? 0 : line_end + 1;
  return qorv::util::escaped(std::string_view(text).substr(first, std::min(end - first, kLongest)));
}

// The figure drawn and written in a child process. The plotting library and the libraries under
// it (fonts, cairo) end their process when memory runs out inside them, by a fault signal, an
// abort or an exit of their own; here that ends the child, and this program says so in one line
// with status 70. The child's own stops (a picture that cannot be written) come back as its line
// and status; warnings of a drawing that succeeds are passed on.
template <typename Draw>
int draw_and_write(const Draw& draw, const std::string& output, int fd) {
  const qorv::util::ChildEnd end = qorv::util::run_in_child("qorv-plot", [&] {
    const std::string picture = draw();
    std::string_view rest = picture;
    while (!rest.empty()) {
      const ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const std::string why = qorv::util::system_reason(n < 0 ? errno : EIO);
        std::fprintf(stderr, "qorv-plot: cannot write %s: %s\n", qorv::util::quoted(output).c_str(),
                     why.c_str());
        return status(ExitStatus::kWriteFailed);
      }
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return status(ExitStatus::kOk);
  });
  if (end.status == 0) {
    std::fputs(end.err.c_str(), stderr);
    return status(ExitStatus::kOk);
  }
  std::fflush(stdout);
  // The child's own line, among what the libraries wrote before it.
  const std::size_t own = end.err.starts_with("qorv-plot: ") ? 0 : end.err.find("\nqorv-plot: ");
  if (end.status > 0 && own != std::string::npos) {
    const std::string line = qorv::util::first_line(end.err.substr(own == 0 ? 0 : own + 1));
    std::fprintf(stderr, "%s\n", line.c_str());
    return end.status;
  }
  std::string what = end.signal != 0 ? "ended by signal " + std::to_string(end.signal) + " (" +
                                           std::string(strsignal(end.signal)) + ")"
                                     : "ended with status " + std::to_string(end.status);
  const std::string words = last_words(end.err);
  if (!words.empty()) what += " after: " + words;
  std::fprintf(stderr, "qorv-plot: internal error: the plotting library %s\n", what.c_str());
  return status(ExitStatus::kInternalError);
}

// The quantity a --quantity value names.
std::optional<qorv::figure::Quantity> quantity_named(const std::string& name) {
  using qorv::figure::Quantity;
  if (name == "vx") return Quantity::kVx;
  if (name == "vy") return Quantity::kVy;
  if (name == "vz") return Quantity::kVz;
  if (name == "vh") return Quantity::kVh;
  if (name == "az") return Quantity::kAz;
  return std::nullopt;
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "qorv-plot: %s\n%s\n", message.c_str(), kUsage);
  return status(ExitStatus::kUsage);
}

// The figure drawn into the picture `output`, which appears whole when its name is on standard
// output: a run that fails leaves the earlier picture (or the link to it) as it was.
template <typename Draw>
int write_figure(const Draw& draw, const std::string& output) {
  qorv::util::OutputCommit picture;
  int write_error = picture.begin(output);
  if (write_error != 0) qorv::util::write_stop(output, write_error);
  qorv::util::remove_stale_temporaries(qorv::util::folder_of(picture.target()));
  const int fd = qorv::util::open_file(picture.write_path(), picture.open_flags());
  if (fd < 0) qorv::util::write_stop(output, errno);
  const int drawn = draw_and_write(draw, output, fd);
  if (::close(fd) != 0 && drawn == status(ExitStatus::kOk)) {
    qorv::util::write_stop(output, errno);
  }
  if (drawn != status(ExitStatus::kOk)) return drawn;
  std::printf("%s\n", output.c_str());
  const int shown = qorv::util::finish_stdout("qorv-plot", status(ExitStatus::kOk));
  if (shown != status(ExitStatus::kOk)) return shown;
  write_error = picture.commit();
  if (write_error != 0) qorv::util::write_stop(output, write_error);
  return status(ExitStatus::kOk);
}

// --kind sky: the sky maps of a source table, with the drift of its velocity table when given.
int run_sky(const std::vector<std::string>& inputs, const qorv::figure::SkySelection& selection,
            qorv::figure::PictureFormat format, const std::string& title,
            const std::string& output) {
  if (inputs.size() > 2) return usage_error("--kind sky reads a source table and a velocity table");
  qorv::figure::SkyRead read;
  qorv::figure::SkyTableError error;
  const bool ok =
      qorv::figure::read_sky_sources(inputs[0], selection, read, error) &&
      (inputs.size() < 2 || qorv::figure::read_sky_drift(inputs[1], read.intervals, error));
  if (!ok && error.error_number != 0) qorv::util::read_stop(error.path, error.error_number);
  if (!ok) {
    std::fprintf(stderr, "qorv-plot: %s: %s\n", qorv::util::quoted(error.path).c_str(),
                 error.reason.c_str());
    return status(ExitStatus::kNoData);
  }
  if (read.intervals.empty()) {
    std::fprintf(stderr, "qorv-plot: %s: no interval of the source table is chosen\n",
                 qorv::util::quoted(inputs[0]).c_str());
    return status(ExitStatus::kNoData);
  }
  if (read.more) {
    std::fprintf(stderr,
                 "qorv-plot: a page holds %zu intervals: the later ones are left out (--from and "
                 "--to choose others)\n",
                 qorv::figure::kSkyPanels);
  }
  for (auto& in : read.intervals) in.station = qorv::util::to_valid_utf8(in.station);
  return write_figure([&] { return qorv::figure::draw_sky_figure(read.intervals, format, title); },
                      output);
}

int run(int argc, char** argv) {
  CLI::App app{kDescription, "qorv-plot"};
  std::string output = "drift.svg";
  std::string title;
  std::string kind_name = "series";
  std::string quantity_name;
  std::string stations;
  std::string bins;
  std::string from;
  std::string to;
  bool local_time = false;
  std::vector<std::string> inputs;
  app.add_option("-o,--output", output,
                 "the picture: FILE.svg, FILE.png or FILE.pdf (default: drift.svg, for --kind "
                 "sky sky.svg)")
      ->type_name("FILE");
  app.add_option("--title", title, "the figure's title (default: the station)")->type_name("TEXT");
  std::string kinds_help = "the kind of figure:";
  for (const auto& kind : qorv::figure::figure_kinds()) {
    kinds_help += "\n  " + std::string(kind.name) + ": " + std::string(kind.description);
  }
  kinds_help +=
      "\n  sky: sky maps of the intervals of a source table (qorv --sources), with the drift of "
      "its velocity table (qorv --csv)";
  app.add_option("--kind", kind_name, kinds_help)->type_name("KIND")->capture_default_str();
  app.add_option("--quantity", quantity_name, "the quantity of a map: vz (default), vx, vy, vh, az")
      ->type_name("Q");
  app.add_option("--station", stations, "draw only these stations (codes, comma-separated)")
      ->type_name("LIST");
  app.add_option("--bin", bins,
                 "draw only these bins of a velocity table (1..25, comma-separated, ranges as "
                 "3-5); DVL lines carry no bin")
      ->type_name("LIST");
  app.add_option("--from", from, "draw from this time on (UTC: 2024-04-08 or 2024-04-08T16:09)")
      ->type_name("TIME");
  app.add_option("--to", to, "draw up to this time (UTC; a date alone: to the end of that day)")
      ->type_name("TIME");
  std::string at;
  app.add_option("--at", at, "sky: the interval holding this UTC time")->type_name("TIME");
  app.add_flag("--local-time", local_time, "times in local solar time: UT + east longitude / 15 h");
  app.add_option("FILE-OR-FOLDER", inputs,
                 "DVL files, folders of *.DVL files, and velocity tables (qorv --csv)")
      ->type_name("")
      ->required();
  app.set_version_flag("-V,--version", std::string("qorv-plot ") + QORV_VERSION);
  app.footer(kFooter);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForVersion& e) {
    std::printf("%s\n", e.what());
    return status(ExitStatus::kOk);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help: stdout, status 0
    // CLI11's text repeats the arguments it could not take: escaped, as any user text.
    std::fprintf(stderr, "qorv-plot: %s\n%s\n", qorv::util::escaped(e.what()).c_str(), kUsage);
    return status(ExitStatus::kUsage);
  }

  if (!qorv::util::valid_utf8(title)) return usage_error("--title: the text is not valid UTF-8");
  const bool sky = kind_name == "sky";
  if (sky && app.count("--output") == 0) output = "sky.svg";
  const auto format = qorv::figure::picture_format(output);
  // From here a stop request (SIGINT, SIGTERM) ends a read that blocks, and the drawing.
  qorv::util::install_stop_handlers();
  if (!format) {
    return usage_error(qorv::util::quoted(output) +
                       ": the picture's name must end in .svg, .png or .pdf");
  }
  if (sky) {
    qorv::figure::SkySelection chosen;
    for (const auto& [text, name, time, end] : {std::tuple{&at, "--at", &chosen.at_s, false},
                                                std::tuple{&from, "--from", &chosen.from_s, false},
                                                std::tuple{&to, "--to", &chosen.to_s, true}}) {
      if (text->empty()) continue;
      *time = qorv::figure::parse_utc_time(*text, end);
      if (!*time) return usage_error(std::string(name) + " " + *text + ": not a UTC date or time");
    }
    if (chosen.at_s && (chosen.from_s || chosen.to_s)) {
      return usage_error("--at goes without --from and --to");
    }
    if (!quantity_name.empty() || !stations.empty() || !bins.empty() || local_time) {
      return usage_error("--quantity, --station, --bin and --local-time are not for --kind sky");
    }
    return run_sky(inputs, chosen, *format, title, output);
  }
  if (!at.empty()) return usage_error("--at is for --kind sky");
  const qorv::figure::FigureKind* kind = qorv::figure::find_figure_kind(kind_name);
  if (kind == nullptr) {
    std::string names;
    for (const auto& k : qorv::figure::figure_kinds()) {
      names += (names.empty() ? "" : ", ") + std::string(k.name);
    }
    return usage_error("--kind " + kind_name + ": no such kind of figure (" + names + ")");
  }
  qorv::figure::FigureOptions options;
  options.format = *format;
  options.title = title;
  options.local_time = local_time;
  if (!quantity_name.empty()) {
    const auto quantity = quantity_named(quantity_name);
    if (!quantity) return usage_error("--quantity " + quantity_name + ": not vz, vx, vy, vh or az");
    if (kind->name != "map") return usage_error("--quantity is for --kind map");
    options.map_quantity = *quantity;
  }
  qorv::figure::Selection selection;
  if (!stations.empty()) {
    auto list = qorv::figure::parse_station_list(stations);
    if (!list) return usage_error("--station " + stations + ": not a list of station codes");
    selection.stations = std::move(*list);
  }
  if (!bins.empty()) {
    auto list = qorv::figure::parse_bin_list(bins);
    if (!list) return usage_error("--bin " + bins + ": not a list of bins 1..25 (1,3-5)");
    selection.bins = std::move(*list);
  }
  if (!from.empty()) {
    selection.from_s = qorv::figure::parse_utc_time(from, false);
    if (!selection.from_s) return usage_error("--from " + from + ": not a UTC date or time");
  }
  if (!to.empty()) {
    selection.to_s = qorv::figure::parse_utc_time(to, true);
    if (!selection.to_s) return usage_error("--to " + to + ": not a UTC date or time");
  }
  if (selection.from_s && selection.to_s && *selection.to_s <= *selection.from_s) {
    return usage_error("--to " + to + " is not after --from " + from);
  }

  qorv::figure::DvlInputError error;
  qorv::figure::DriftInput input;
  if (!qorv::figure::read_drift_inputs(inputs, input, error)) {
    qorv::util::read_stop(error.path, error.error_number);
  }
  for (const auto& folder : input.empty_folders) {
    std::fprintf(stderr, "qorv-plot: %s: no *.DVL file in the folder\n",
                 qorv::util::quoted(folder).c_str());
  }
  std::size_t named = 0;
  for (const auto& line : input.skipped) {
    if (named++ == kNamedSkips) break;
    std::fprintf(stderr, "qorv-plot: %s:%ld: not a DVL V2 line, skipped\n",
                 qorv::util::escaped(line.path).c_str(), line.line);
  }
  for (const auto& line : input.skipped_rows) {
    if (named++ >= kNamedSkips) break;
    std::fprintf(stderr, "qorv-plot: %s:%ld: not a velocity table row, skipped\n",
                 qorv::util::escaped(line.path).c_str(), line.line);
  }
  const std::size_t skipped = input.skipped.size() + input.skipped_rows.size();
  if (skipped > kNamedSkips) {
    std::fprintf(stderr, "qorv-plot: %zu more lines that are not DVL V2 lines%s skipped\n",
                 skipped - kNamedSkips, input.skipped_rows.empty() ? "" : " or table rows");
  }
  // Lines that are no measurement, counted per file: the first files by name, then the rest.
  std::size_t more_lines = 0;
  for (std::size_t i = 0; i < input.left_out.size(); ++i) {
    const auto& file = input.left_out[i];
    if (i >= kNamedSkips) {
      more_lines += file.count;
    } else if (file.count == 1) {
      std::fprintf(stderr, "qorv-plot: %s: 1 line repeats the line before and is left out\n",
                   qorv::util::escaped(file.path).c_str());
    } else {
      std::fprintf(stderr, "qorv-plot: %s: %zu lines repeat the line before and are left out\n",
                   qorv::util::escaped(file.path).c_str(), file.count);
    }
  }
  if (more_lines > 0) {
    std::fprintf(stderr,
                 "qorv-plot: %zu more lines in %zu more files repeat the line before and are left "
                 "out\n",
                 more_lines, input.left_out.size() - kNamedSkips);
  }
  qorv::figure::DriftData& data = input.data;
  if (data.points.empty()) {
    std::fprintf(stderr, input.left_out.empty()
                             ? "qorv-plot: no DVL V2 line in the input\n"
                             : "qorv-plot: no DVL V2 line in the input carries a measurement\n");
    return status(ExitStatus::kNoData);
  }
  if (data.dvl_lines_share_a_time) {
    std::fprintf(stderr,
                 "qorv-plot: several DVL lines of one station share a time: a DVL line names no "
                 "bin, the velocity table (qorv --csv) tells bins apart\n");
  }
  qorv::figure::apply_selection(selection, data);
  if (data.points.empty()) {
    std::fprintf(stderr,
                 "qorv-plot: nothing to draw: no line is of the chosen stations, bins and times\n");
    return status(ExitStatus::kNoData);
  }
  if (local_time) {
    if (const auto station = qorv::figure::station_without_longitude(data)) {
      return usage_error("--local-time: no longitude for station " + qorv::util::quoted(*station));
    }
  }
  const qorv::figure::SeriesSet series = qorv::figure::series_of(data);
  if (series.series.size() > qorv::figure::kMaxSeries) {
    return usage_error(
        std::to_string(series.series.size()) + " series (stations and bins) to draw, at most " +
        std::to_string(qorv::figure::kMaxSeries) + ": choose with --station and --bin");
  }

  // Text of the data goes to the plotting library, which refuses malformed UTF-8.
  for (auto& station : data.stations) station = qorv::util::to_valid_utf8(station);
  for (auto& label : data.coordinates) label = qorv::util::to_valid_utf8(label);
  // The picture never takes the place of a file it is drawn from (through a link, say).
  std::vector<std::string> files;
  std::vector<std::string> folders;
  qorv::figure::DvlInputError listing;
  if (qorv::figure::list_dvl_files(inputs, files, folders, listing)) {
    std::vector<qorv::util::RunFile> read;
    for (const auto& file : files) read.push_back({"the input", file});
    const std::string clash = qorv::util::output_clash(read, {{"the picture", output}});
    if (!clash.empty()) {
      std::fprintf(stderr, "qorv-plot: %s\n", clash.c_str());
      return status(ExitStatus::kUsage);
    }
  }
  // The picture appears whole when its name is on standard output: a run that fails leaves the
  // earlier picture (or the link to it) as it was.
  return write_figure([&] { return kind->draw(data, series, options); }, output);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate([] { std::_Exit(qorv::util::report_internal_error("qorv-plot")); });
  int code = 0;
  try {
    code = run(argc, argv);
  } catch (const qorv::util::RunStop& stop) {
    std::fflush(stdout);
    if (qorv::util::is_stop_request(stop)) {
      std::fprintf(stderr, "qorv-plot: stopped on request; the picture is not written\n");
      return static_cast<int>(qorv::util::stopped_status());
    }
    // A file that cannot be read or written: the line of util's readers and writers, in this
    // program's name.
    constexpr std::string_view kReaderPrefix = "qorv: ";
    std::string_view message = stop.message;
    if (message.starts_with(kReaderPrefix)) message.remove_prefix(kReaderPrefix.size());
    std::fprintf(stderr, "qorv-plot: %.*s\n", static_cast<int>(message.size()), message.data());
    code = static_cast<int>(stop.status);
  } catch (...) {
    return qorv::util::report_internal_error("qorv-plot");
  }
  return qorv::util::finish_stdout("qorv-plot", code);
}
