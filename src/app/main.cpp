// Program entry: the command line, the settings, the analysis, the exit status.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/driver.h"
#include "options/run_options.h"
#include "options/settings_file.h"
#include "plot/svg_surface.h"
#include "util/clock.h"
#include "util/console.h"
#include "util/internal_error.h"
#include "util/progress.h"
#include "util/run_stop.h"
#include "util/text_field.h"

namespace {

constexpr std::size_t kArgumentBuffer = 1000;
constexpr std::size_t kStationCodeLength = 5;
constexpr std::size_t kFileNameLength = 200;
constexpr int kMaxThreads = 64;
constexpr int kDefaultMaxThreads = 4;

constexpr const char* kHelp =
    "usage: qorv [--threads N] URSI-code [data file] [settings file]\n"
    "       qorv --help | -h     this text\n"
    "       qorv --version | -V  the program's version\n"
    "\n"
    "Analyses the sky maps of one drift sounder station and fits drift velocities (North, East,\n"
    "Up) per frequency-range bin and velocity interval.\n"
    "\n"
    "Files read:\n"
    "  data file      sky maps (.SKY), default drift0.sky; waited for while missing\n"
    "  settings file  numbered entries, default zuxsetup.onl\n"
    "  FOHMF2.DAT     foF2 and hmF2 per ionogram, in window mode 2 only\n"
    "Files written (in the working directory):\n"
    "  DRIFT.DVL      \"DVL V2\" velocity lines or the statistics dump (list mode, code 130 = 2)\n"
    "  PRN            the printed report: density graphs or listings (view it with qorv-print)\n"
    "  PLOT0001.SVG   screen plots, when code 103 is above 0\n"
    "Option:\n"
    "  --threads N    1 to 64 (default: the processors, at most 4): 1 runs everything on one\n"
    "                 thread; N above 1 solves the velocity intervals on N - 1 threads, reads\n"
    "                 the data file ahead on one more and writes the reports on another.\n"
    "                 The output is the same for any N.\n"
    "Exit status: 0 done (also when stopped with Ctrl-C); 2 the settings file cannot be read;\n"
    "3 a data line or ionosphere file line cannot be converted, or FOHMF2.DAT is missing;\n"
    "4 an argument longer than 1000 characters; 70 an internal error (out of memory, or a bug).\n"
    "Settings reference: zuxsetup.onl in share/qorv of the installation (examples/ in the\n"
    "source tree) explains every entry; see also qorv(1).\n";

// The default thread count: one a processor, at most 4 (beyond that the record loop, not the
// solving, sets the pace).
int default_threads() {
  const auto processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors, 1, kDefaultMaxThreads);
}

// A leading "--threads N" or "--threads=N" is taken off the arguments; the rest keep their
// places. The output does not depend on the count; a count that is not one is named on stderr
// and the default used.
int take_threads_option(std::vector<char*>& args) {
  if (args.size() < 2) return default_threads();
  const std::string_view first = args[1];
  constexpr std::string_view kOption = "--threads";
  std::string_view value;
  std::size_t taken = 0;
  if (first == kOption) {
    taken = args.size() >= 3 ? 2 : 1;
    if (taken == 2) value = args[2];
  } else if (first.starts_with("--threads=")) {
    value = first.substr(kOption.size() + 1);
    taken = 1;
  } else {
    return default_threads();
  }
  args.erase(args.begin() + 1, args.begin() + 1 + static_cast<std::ptrdiff_t>(taken));
  int n = 0;
  const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec == std::errc() && p == value.data() + value.size() && n >= 1 && n <= kMaxThreads) {
    return n;
  }
  std::fprintf(stderr, "qorv: --threads %.20s is not a thread count from 1 to %d: ignored\n",
               std::string(value).c_str(), kMaxThreads);
  return default_threads();
}

// INITVEL: the settings file and the start-up check.
void INITVEL(qorv::driver::RunContext& ctx) {
  qorv::options::INPUT(ctx.ids.SettingsFileName, ctx.opts, ctx.console);
  qorv::options::READINPUT(ctx.opts, ctx.console);
}

int run(int raw_argc, char** raw_argv) {
  std::vector<char*> args(raw_argv, raw_argv + raw_argc);
  const int threads = take_threads_option(args);
  const int argc = static_cast<int>(args.size());
  char** argv = args.data();
  qorv::util::StdConsole console;
  qorv::util::SystemClock clock;
  qorv::plot::SvgSurface surface;
  auto ctx = std::make_unique<qorv::driver::RunContext>(
      console, clock, surface, qorv::util::ProgressLine::stderr_is_terminal());

  if (argc < 2) {
    console.line(qorv::util::free_form({"qorv ver 1.2.1 "}));
    console.line(qorv::util::free_form({"FORMAT: qorv URSIc [data.sky] [setup.onl]"}));
    return 0;
  }
  if (argc == 2) {
    std::string_view only = argv[1];
    if (only == "--help" || only == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (only == "--version" || only == "-V") {
      std::printf("qorv %s\n", QORV_VERSION);
      return 0;
    }
  }
  for (int i = 1; i < argc && i <= 3; ++i) {
    if (std::string_view(argv[i]).size() > kArgumentBuffer) {
      throw qorv::util::RunStop{qorv::util::ExitStatus::kBadArgument,
                                "qorv: argument " + std::to_string(i) + " is longer than " +
                                    std::to_string(kArgumentBuffer) + " characters"};
    }
  }
  console.line(qorv::util::free_form({"qorv ver 1.2.1 "}));
  ctx->ids.StationCode = qorv::util::fixed_text(argv[1], kStationCodeLength);
  if (argc >= 3) ctx->ids.DataFileName = std::string(argv[2]).substr(0, kFileNameLength);
  if (argc >= 4) ctx->ids.SettingsFileName = std::string(argv[3]).substr(0, kFileNameLength);
  if (argc >= 5) {
    const qorv::util::Layout kEcho{"(A23, A)"};
    console.line(qorv::util::format_line(kEcho, {"Station URSI Code: ", ctx->ids.StationCode}));
    console.line(qorv::util::format_line(
        kEcho, {"Input datafile name: ", qorv::util::fixed_text(ctx->ids.DataFileName, 30)}));
    console.line(qorv::util::format_line(
        kEcho, {"Settings file: ", qorv::util::fixed_text(ctx->ids.SettingsFileName, 30)}));
    console.line(qorv::util::free_form({"****Rest of input parameters are ignored"}));
  }
  INITVEL(*ctx);
  ctx->threads = threads;
  qorv::driver::VEL(*ctx);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // An exception that escapes a thread or a destructor ends the run the same way as one that
  // reaches this function.
  std::set_terminate([] { std::_Exit(qorv::util::report_internal_error("qorv")); });
  try {
    return run(argc, argv);
  } catch (const qorv::util::RunStop& stop) {
    // The run context is gone by now: every file is closed and the reports are on disk.
    std::FILE* out = stop.status == qorv::util::ExitStatus::kOk ? stdout : stderr;
    std::fflush(stdout);
    std::fprintf(out, "%s\n", stop.message.c_str());
    return static_cast<int>(stop.status);
  } catch (...) {
    return qorv::util::report_internal_error("qorv");
  }
}
