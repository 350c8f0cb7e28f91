// Program entry: the command line, the settings, the analysis, the exit status.
#include <sched.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/driver.h"
#include "options/run_options.h"
#include "options/settings_file.h"
#include "screen_plot/svg_surface.h"
#include "util/clock.h"
#include "util/console.h"
#include "util/folder_lock.h"
#include "util/internal_error.h"
#include "util/message_text.h"
#include "util/output_commit.h"
#include "util/progress.h"
#include "util/run_stop.h"
#include "util/stop_request.h"
#include "util/text_field.h"

namespace {

constexpr std::size_t kArgumentBuffer = 1000;
constexpr std::size_t kFileNameLength = 200;
constexpr int kMaxThreads = 64;
constexpr int kDefaultMaxThreads = 16;
// The legacy positionals: URSI code, data file, settings file; more are echoed and ignored.
constexpr std::size_t kLegacyArguments = 3;
// The first console line of a run, and of the bare command's reminder.
constexpr const char* kBanner = "qorv ver " QORV_VERSION " ";

constexpr const char* kUsage =
    "usage: qorv [options] URSI-code [data file] [settings file]\n"
    "       qorv [options] -s SETTINGS URSI-code DATA...\n";

constexpr const char* kHelp =
    "\n"
    "Analyses the sky maps of one drift sounder station and fits drift velocities (North, East,\n"
    "Up) per frequency-range bin and velocity interval.\n"
    "\n"
    "Options (before the URSI code):\n"
    "  -s, --settings FILE   the settings file; every argument after the URSI code is then a\n"
    "                        data file or a folder, all read in that order as one stream (a\n"
    "                        folder stands for its files ending in .sky in any case, in name\n"
    "                        order); compressed files (gzip, bzip2, xz, zstd) and archives\n"
    "                        (zip, tar) are read as their .sky content\n"
    "  -o, --output-dir DIR  writes every output file into DIR, made when missing; input files\n"
    "                        are found as given\n"
    "  --no-wait             a missing data file (or a report file that cannot be opened yet)\n"
    "                        ends the run at once instead of being waited for\n"
    "  --keep-going          a header, data or block line that cannot be converted is told on\n"
    "                        stderr and the reading goes on at the next header line; the run\n"
    "                        then ends with status 9 and one line counting the lines skipped\n"
    "                        (such a run takes one thread)\n"
    "  --csv FILE            writes the velocity table FILE (in the -o folder when relative): a\n"
    "                        CSV row for every bin and interval the run reports, whatever the\n"
    "                        list kind or graph mode (0 solutions and empty velocities where\n"
    "                        list kind 6 writes no DVL line)\n"
    "  --netcdf FILE         writes the velocity table as a CF-1.8 netCDF-4 file FILE (in the -o\n"
    "                        folder when relative): a time series per bin\n"
    "  --sources FILE        writes the source table FILE (in the -o folder when relative): a\n"
    "                        CSV row for every source of every record read, stored or with\n"
    "                        the reason it was not\n"
    "  -j, --threads N       1 to 64 (default: the processors, at most 16): 1 runs everything\n"
    "                        on one thread; N above 1 cuts the data (files, pipe or FIFO, any\n"
    "                        window mode) into chunks as it reads them and solves them on N - 1\n"
    "                        threads, writing the reports in order on one more. The output is\n"
    "                        the same for any N. How the threads share the work:\n"
    "                        share/doc/qorv/docs/architecture.md\n"
    "  -h, --help            this text\n"
    "  -V, --version         the program's version\n"
    "\n"
    "Files read:\n"
    "  data file      sky maps (.SKY), default drift0.sky; one data file is waited for while\n"
    "                 missing (not with --no-wait; looked for every 2 minutes, said once on\n"
    "                 stderr, Ctrl-C stops the wait), several files and folders never are\n"
    "  settings file  numbered entries, default zuxsetup.onl\n"
    "  FOHMF2.DAT     foF2 and hmF2 per ionogram, in window mode 2 only\n"
    "Files written (in the working directory, or the -o folder):\n"
    "  DRIFT.DVL      \"DVL V2\" velocity lines or the statistics dump (list mode, code 130 = 2)\n"
    "  PRN            the printed report: density graphs or listings (view it with qorv-print)\n"
    "  PLOT0001.SVG   screen plots, when code 103 is above 0\n"
    "  FILE of --csv  the velocity table (header row, CR LF, RFC 4180)\n"
    "  FILE of --netcdf  the velocity table as netCDF-4, complete or not at all\n"
    "  FILE of --sources  the source table (header row, CR LF, RFC 4180)\n"
    "Exit status:\n"
    "  0   the run ended and its outputs are complete, or a repeating run was stopped\n"
    "      on request (Ctrl-C, SIGTERM)\n"
    "  2   a usage error (unknown option, missing value, bad --threads, an empty file name, a\n"
    "      file name longer than 200 characters, a URSI code that is not printable ASCII), or\n"
    "      the settings file missing, unreadable or without entries\n"
    "  3   a header, data or block line of the data, or a FOHMF2.DAT line, cannot be\n"
    "      converted (stderr names the file and line), or FOHMF2.DAT is missing\n"
    "  4   an argument longer than 1000 characters\n"
    "  5   no data: a data file missing with --no-wait or among several files and folders, or\n"
    "      no sky-map records in a one-pass run\n"
    "  6   an output file cannot be written (DRIFT.DVL, PRN, PLOT0001.SVG, the tables)\n"
    "  7   an input file cannot be read (an I/O error on the data, the settings, FOHMF2.DAT)\n"
    "  8   another qorv run is writing in the output folder\n"
    "  9   the run ended, but --keep-going skipped lines that cannot be converted\n"
    "  70  an internal error (out of memory, or a bug)\n"
    "  130 a one-pass run stopped by Ctrl-C (SIGINT), 143 by SIGTERM; outputs left as they were\n"
    "Every failure is named in one line on stderr.\n"
    "Settings reference: zuxsetup.onl in share/qorv of the installation (examples/ in the\n"
    "source tree) explains every entry; see also qorv(1).\n";

// The default thread count: one a processor the run may use (its CPU affinity: a job given two
// processors takes two), at most 16 (beyond that the one thread that cuts the data file into
// chunks sets the pace, and every further thread holds two more chunks in memory).
int default_threads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (processors <= 0) processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors, 1, kDefaultMaxThreads);
}

// What the command line asks for.
struct CommandLine {
  std::string settings;  // -s: empty when not given
  bool settings_given = false;
  std::string output_dir = ".";
  bool output_dir_given = false;
  bool no_wait = false;
  bool keep_going = false;
  int threads = default_threads();
  std::string csv_file_name;
  bool csv_given = false;
  std::string netcdf_file_name;
  bool netcdf_given = false;
  std::string sources_file_name;
  bool sources_given = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> positionals;  // URSI code, then the data (and settings) arguments
};

// A usage error: its line, then the usage.
[[noreturn]] void usage_stop(const std::string& line) {
  std::string usage = kUsage;
  usage.pop_back();  // the entry ends the message's last line
  throw qorv::util::RunStop{qorv::util::ExitStatus::kUsage, "qorv: " + line + "\n" + usage};
}

int thread_count(const std::string& value) {
  int n = 0;
  const char* end = value.data() + value.size();
  const auto [p, ec] = std::from_chars(value.data(), end, n);
  if (ec == std::errc() && p == end && n >= 1 && n <= kMaxThreads) return n;
  usage_stop("--threads " + qorv::util::quoted(value.substr(0, 20)) +
             " is not a thread count from 1 to " + std::to_string(kMaxThreads));
}

// The options come first; the first argument that is no option and everything after it are the
// positionals, so that the legacy form's surplus arguments stay arguments whatever they hold.
CommandLine parse_command_line(int argc, char** argv) {
  CommandLine cl;
  CLI::App app{"qorv"};
  app.set_help_flag();
  app.prefix_command();  // the positionals are left to the code below
  std::string threads;
  app.add_option("-s,--settings", cl.settings);
  app.add_option("-o,--output-dir", cl.output_dir);
  app.add_flag("--no-wait", cl.no_wait);
  app.add_flag("--keep-going", cl.keep_going);
  app.add_option("-j,--threads", threads);
  app.add_option("--csv", cl.csv_file_name);
  app.add_option("--netcdf", cl.netcdf_file_name);
  app.add_option("--sources", cl.sources_file_name);
  app.add_flag("-h,--help", cl.help);
  app.add_flag("-V,--version", cl.version);
  for (CLI::Option* option : app.get_options()) {
    option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ArgumentMismatch& e) {
    // "--threads: 1 required TEXT missing"
    const std::string what = e.what();
    const std::size_t colon = what.find(':');
    if (colon != std::string::npos && what.find("missing", colon) != std::string::npos) {
      usage_stop("option " + qorv::util::quoted(what.substr(0, colon)) + " needs a value");
    }
    usage_stop(qorv::util::escaped(what));
  } catch (const CLI::ParseError& e) {
    usage_stop(qorv::util::escaped(e.what()));
  }
  cl.settings_given = app.count("--settings") > 0;
  cl.output_dir_given = app.count("--output-dir") > 0;
  cl.csv_given = app.count("--csv") > 0;
  cl.netcdf_given = app.count("--netcdf") > 0;
  cl.sources_given = app.count("--sources") > 0;
  if (app.count("--threads") > 0) cl.threads = thread_count(threads);
  cl.positionals = app.remaining();
  auto looks_like_option = [](const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; };
  if (!cl.positionals.empty() && cl.positionals.front() == "--") {
    // After "--" every argument is a positional, whatever it looks like.
    cl.positionals.erase(cl.positionals.begin());
    return cl;
  }
  if (!cl.positionals.empty() && looks_like_option(cl.positionals.front())) {
    usage_stop("unknown option " + qorv::util::quoted(cl.positionals.front().substr(0, 40)));
  }
  // In the -s form an option among the data would be taken for a file.
  if (cl.settings_given) {
    for (std::size_t i = 1; i < cl.positionals.size(); ++i) {
      if (looks_like_option(cl.positionals[i])) {
        usage_stop("options go before the URSI code: " +
                   qorv::util::quoted(cl.positionals[i].substr(0, 40)));
      }
    }
  }
  return cl;
}

// An argument is taken into a buffer of 1000 characters; a longer one stops the run.
void check_length(const std::string& value, const std::string& what) {
  if (value.size() > kArgumentBuffer) {
    throw qorv::util::RunStop{
        qorv::util::ExitStatus::kBadArgument,
        "qorv: " + what + " is longer than " + std::to_string(kArgumentBuffer) + " characters"};
  }
}

void check_lengths(const CommandLine& cl) {
  const std::size_t used =
      cl.settings_given ? cl.positionals.size() : std::min(cl.positionals.size(), kLegacyArguments);
  for (std::size_t i = 0; i < used; ++i) {
    check_length(cl.positionals[i], "argument " + std::to_string(i + 1));
  }
  check_length(cl.settings, "the value of --settings");
  check_length(cl.output_dir, "the value of --output-dir");
  check_length(cl.csv_file_name, "the value of --csv");
  check_length(cl.netcdf_file_name, "the value of --netcdf");
  check_length(cl.sources_file_name, "the value of --sources");
}

// A data or settings file name longer than the program keeps is a usage error, never cut: the cut
// name would be waited for as a file of its own. (The files of a list are not kept in a field.)
// An empty name names no file: it would be waited for, or opened, as a file of blanks.
void check_file_name(const std::string& name, const char* what) {
  if (name.empty()) usage_stop(std::string("the ") + what + " name is empty");
  if (name.size() <= kFileNameLength) return;
  usage_stop(std::string("the ") + what + " name is longer than " +
             std::to_string(kFileNameLength) + " characters: " + qorv::util::quoted(name));
}

// The station code goes into every DVL line and table row as it stands: a control character would
// split the line, a byte of a longer character would be cut by the five-character field.
void check_station_code(const std::string& code) {
  const bool printable = std::all_of(code.begin(), code.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
  });
  if (!printable) {
    usage_stop("the URSI code must be printable ASCII (characters 32 to 126): " +
               qorv::util::quoted(code.substr(0, 40)));
  }
}

// The -s form's positionals (the URSI code, then the data): its one data file, when the data is a
// single argument that is not a folder; none when the data is a list.
const std::string* single_data_file(const std::vector<std::string>& args) {
  std::error_code error;
  if (args.size() == 2 && !std::filesystem::is_directory(args[1], error)) return &args[1];
  return nullptr;
}

void check_file_names(const CommandLine& cl) {
  const std::vector<std::string>& p = cl.positionals;
  if (cl.output_dir_given && cl.output_dir.empty()) usage_stop("the output folder name is empty");
  if (cl.csv_given && cl.csv_file_name.empty()) usage_stop("the --csv file name is empty");
  if (cl.netcdf_given && cl.netcdf_file_name.empty()) usage_stop("the --netcdf file name is empty");
  if (cl.sources_given && cl.sources_file_name.empty()) {
    usage_stop("the --sources file name is empty");
  }
  if (cl.settings_given) {
    check_file_name(cl.settings, "settings file");
    if (const std::string* data = single_data_file(p)) check_file_name(*data, "data file");
    for (std::size_t i = 1; i < p.size(); ++i) {
      if (p[i].empty()) usage_stop("data argument " + std::to_string(i) + " is empty");
    }
    return;
  }
  if (p.size() >= 2) check_file_name(p[1], "data file");
  if (p.size() >= 3) check_file_name(p[2], "settings file");
}

// The run identities of the legacy form: URSI code, data file, settings file; further arguments
// are echoed and ignored.
void take_legacy_arguments(const std::vector<std::string>& args, qorv::driver::RunContext& ctx) {
  qorv::options::RunIdentities& ids = ctx.ids;
  if (args.size() >= 2) ids.DataFileName = args[1];
  if (args.size() >= 3) ids.SettingsFileName = args[2];
  if (args.size() > kLegacyArguments) {
    const qorv::util::Layout kEcho{"(A23, A)"};
    ctx.console.line(qorv::util::format_line(kEcho, {"Station URSI Code: ", ids.StationCode}));
    ctx.console.line(qorv::util::format_line(
        kEcho, {"Input datafile name: ", qorv::util::fixed_text(ids.DataFileName, 30)}));
    ctx.console.line(qorv::util::format_line(
        kEcho, {"Settings file: ", qorv::util::fixed_text(ids.SettingsFileName, 30)}));
    ctx.console.line(qorv::util::free_form({"****Rest of input parameters are ignored"}));
  }
}

// The run identities of the -s form: every argument after the URSI code is data. One data file
// is the data file of the legacy form (waited for while missing); a folder or several arguments
// are a list, read as one stream.
void take_data_arguments(const std::vector<std::string>& args, const std::string& settings,
                         qorv::options::RunIdentities& ids) {
  ids.SettingsFileName = settings;
  if (const std::string* data = single_data_file(args)) {
    ids.DataFileName = *data;
  } else if (args.size() > 1) {
    ids.DataFileList.assign(args.begin() + 1, args.end());
  }
}

// The output folder, made when missing (with its parents).
void make_output_folder(const std::string& dir) {
  std::error_code error;
  if (std::filesystem::is_directory(dir, error)) return;
  std::filesystem::create_directories(dir, error);
  if (error) {
    throw qorv::util::RunStop{
        qorv::util::ExitStatus::kWriteFailed,
        "qorv: cannot make the output folder " + qorv::util::quoted(dir) + ": " + error.message()};
  }
}

// INITVEL: the settings file and the start-up check.
void INITVEL(qorv::driver::RunContext& ctx) {
  qorv::options::INPUT(ctx.ids.SettingsFileName, ctx.opts, ctx.console);
  qorv::options::READINPUT(ctx.opts, ctx.console);
}

// The console lines are output too: when standard output could not take them all (a full disk, a
// closed pipe), the run did not deliver its results, whatever else went well. The reason is the
// first failed write's: a write that fails inside a full buffer leaves none for the flush.
int finish_console(int status, const qorv::util::StdConsole& console) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int reason = console.write_error() != 0 ? console.write_error() : errno;
  if (flushed && std::ferror(stdout) == 0 && console.write_error() == 0) return status;
  // A run stopped on request gave up a write nobody took: the stop is what it ends with.
  if (reason == EINTR && qorv::util::stop_requested()) return status;
  const std::string why = reason != 0 ? qorv::util::system_reason(reason) : "a write failed";
  std::fprintf(stderr, "qorv: cannot write the standard output: %s\n", why.c_str());
  return status != 0 ? status : static_cast<int>(qorv::util::ExitStatus::kWriteFailed);
}

int run(int argc, char** argv, qorv::util::StdConsole& console) {
  // Before anything is read: a stop request ends any read or wait from here on.
  qorv::util::install_stop_handlers();
  qorv::util::make_standard_output_stoppable();
  const CommandLine cl = parse_command_line(argc, argv);
  if (cl.help) {
    console.text(kUsage);
    console.text(kHelp);
    return 0;
  }
  if (cl.version) {
    console.line(std::string("qorv ") + QORV_VERSION);
    return 0;
  }
  if (cl.positionals.empty()) {
    console.line(qorv::util::free_form({kBanner}));
    console.line(qorv::util::free_form({"FORMAT: qorv URSIc [data.sky] [setup.onl]"}));
    return 0;
  }
  check_lengths(cl);
  check_station_code(cl.positionals.front());
  check_file_names(cl);

  // Held until every output file is closed: they outlive the surface and the run context.
  qorv::util::FolderLocks output_folders;
  qorv::util::SystemClock clock;
  qorv::screen_plot::SvgSurface surface(qorv::driver::output_path(cl.output_dir, ""));
  auto ctx = std::make_unique<qorv::driver::RunContext>(
      console, clock, surface, qorv::util::ProgressLine::stderr_is_terminal());
  ctx->output_dir = cl.output_dir;
  ctx->csv_file_name = cl.csv_file_name;
  ctx->netcdf_file_name = cl.netcdf_file_name;
  ctx->sources_file_name = cl.sources_file_name;
  ctx->threads = cl.threads;
  ctx->ids.WaitForDataFile = !cl.no_wait;
  if (cl.keep_going) {
    ctx->reader.skipped.keep_going = true;
    // The lines are told and skipped where they are read: on one thread, the reference every
    // thread count gives the outputs of.
    ctx->threads = 1;
  }

  console.line(qorv::util::free_form({kBanner}));
  ctx->ids.StationCode =
      qorv::util::fixed_text(cl.positionals.front(), qorv::options::kStationCodeLength);
  if (cl.settings_given) {
    take_data_arguments(cl.positionals, cl.settings, ctx->ids);
  } else {
    take_legacy_arguments(cl.positionals, *ctx);
  }
  try {
    INITVEL(*ctx);
  } catch (const qorv::util::RunStop& stop) {
    // Stopped while the settings are read: the run has no results.
    if (stop.status != qorv::util::ExitStatus::kOk) throw;
    throw qorv::util::RunStop{qorv::util::stopped_status(), stop.message};
  }
  // No output may be an input, nor another output: checked before anything is written.
  const std::string clash =
      qorv::util::output_clash(qorv::driver::run_inputs(*ctx), qorv::driver::run_outputs(*ctx));
  if (!clash.empty()) usage_stop(clash);
  // One run at a time writes in each folder it writes in; a second one touches nothing of it, not
  // even the output folder it would make: the folders already there are locked first.
  for (const std::string& folder : qorv::driver::output_folders(*ctx)) {
    std::error_code missing;
    if (std::filesystem::is_directory(folder, missing)) output_folders.add(folder);
  }
  make_output_folder(ctx->output_dir);
  for (const std::string& folder : qorv::driver::output_folders(*ctx)) output_folders.add(folder);
  // Under the locks: what a killed run left half-written goes.
  for (const std::string& folder : output_folders.folders()) {
    qorv::util::remove_stale_temporaries(folder);
  }
  qorv::driver::VEL(*ctx);
  if (const qorv::input::SkippedLines& skipped = ctx->reader.skipped; skipped.bad > 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "qorv: %lld %s could not be converted; %lld %s skipped (--keep-going)\n",
                 skipped.bad, skipped.bad == 1 ? "line" : "lines", skipped.lines,
                 skipped.lines == 1 ? "line" : "lines");
    return static_cast<int>(qorv::util::ExitStatus::kSkippedLines);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // An exception that escapes a thread or a destructor ends the run the same way as one that
  // reaches this function.
  std::set_terminate([] { std::_Exit(qorv::util::report_internal_error("qorv")); });
  qorv::util::StdConsole console;
  int status = 0;
  try {
    status = run(argc, argv, console);
  } catch (const qorv::util::RunStop& stop) {
    // The run context is gone by now: every file is closed and the reports are on disk.
    const qorv::util::ExitStatus exit = stop.status;
    if (qorv::util::is_stop_request(stop)) {
      console.line(stop.message);
    } else {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", stop.message.c_str());
    }
    status = static_cast<int>(exit);
  } catch (...) {
    return qorv::util::report_internal_error("qorv");
  }
  return finish_console(status, console);
}
