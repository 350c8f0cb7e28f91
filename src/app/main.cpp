// Program entry: the command line, the settings, the analysis, the exit status.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/run_options.h"
#include "app/settings_file.h"
#include "driver/driver.h"
#include "plot/svg_surface.h"
#include "util/clock.h"
#include "util/console.h"
#include "util/run_stop.h"
#include "util/text_field.h"

namespace {

using qorv::util::Value;

constexpr std::size_t kArgumentBuffer = 1000;
constexpr std::size_t kStationCodeLength = 5;
constexpr std::size_t kFileNameLength = 200;

std::string padded(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}

// INITVEL: the settings file and the start-up check.
void INITVEL(qorv::driver::RunContext& ctx) {
  qorv::options::INPUT(ctx.ids.SettingsFileName, ctx.opts, ctx.console);
  qorv::options::READINPUT(ctx.opts, ctx.console);
}

int run(int argc, char** argv) {
  qorv::util::StdConsole console;
  qorv::util::SystemClock clock;
  qorv::plot::SvgSurface surface;
  auto ctx = std::make_unique<qorv::driver::RunContext>(console, clock, surface);

  if (argc < 2) {
    console.line(qorv::util::free_form({"qorv ver 1.2.1 "}));
    console.line(qorv::util::free_form({"FORMAT: qorv URSIc [data.sky] [setup.onl]"}));
    return 0;
  }
  for (int i = 1; i < argc && i <= 3; ++i) {
    if (std::string_view(argv[i]).size() > kArgumentBuffer) {
      throw qorv::util::RunStop{qorv::util::ExitStatus::kBadArgument,
                                "qorv: argument " + std::to_string(i) + " is longer than " +
                                    std::to_string(kArgumentBuffer) + " characters"};
    }
  }
  console.line(qorv::util::free_form({"qorv ver 1.2.1 "}));
  ctx->ids.StationCode = padded(argv[1], kStationCodeLength);
  if (argc >= 3) ctx->ids.DataFileName = std::string(argv[2]).substr(0, kFileNameLength);
  if (argc >= 4) ctx->ids.SettingsFileName = std::string(argv[3]).substr(0, kFileNameLength);
  if (argc >= 5) {
    const qorv::util::Layout kEcho{"(A23, A)"};
    console.line(qorv::util::format_line(kEcho, {"Station URSI Code: ", ctx->ids.StationCode}));
    console.line(qorv::util::format_line(
        kEcho, {"Input datafile name: ", padded(ctx->ids.DataFileName, 30)}));
    console.line(qorv::util::format_line(
        kEcho, {"Settings file: ", padded(ctx->ids.SettingsFileName, 30)}));
    console.line(qorv::util::free_form({"****Rest of input parameters are ignored"}));
  }
  INITVEL(*ctx);
  qorv::driver::VEL(*ctx);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const qorv::util::RunStop& stop) {
    // The run context is gone by now: every file is closed and the reports are on disk.
    std::FILE* out = stop.status == qorv::util::ExitStatus::kOk ? stdout : stderr;
    std::fflush(stdout);
    std::fprintf(out, "%s\n", stop.message.c_str());
    return static_cast<int>(stop.status);
  }
}
