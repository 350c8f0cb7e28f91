// qorv-plot: draws the drift of DVL V2 lines (DRIFT.DVL, or an archive folder of one-record
// files) as one figure of stacked time series.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "figure/drift_figure.h"
#include "figure/dvl_input.h"
#include "util/internal_error.h"
#include "util/run_stop.h"
#include "util/text_file.h"

namespace {

using qorv::util::ExitStatus;

constexpr const char* kUsage =
    "usage: qorv-plot [-o FILE.svg|.png|.pdf] [--title TEXT] DVL-FILE-OR-FOLDER...";
// Lines that are not DVL V2 lines are named one by one up to this many; the rest are counted.
constexpr std::size_t kNamedSkips = 10;

constexpr const char* kDescription =
    "Draws the drift velocities of DVL V2 lines as one figure: Vx (North), Vy (East) and Vz (Up)\n"
    "with their deviations, the horizontal speed and the azimuth, over a shared UT time axis.\n"
    "Reads qorv's DRIFT.DVL or a station archive folder (its *.DVL files, any case, one record\n"
    "each); lines that are not DVL V2 lines are skipped with a warning.";

constexpr const char* kFooter =
    "Exit status: 0 the figure was written; 2 a usage error (also an output name that is not\n"
    ".svg, .png or .pdf); 5 no DVL V2 line was read; 6 the figure cannot be written; 7 an input\n"
    "file or folder cannot be read; 70 an internal error.";

int status(ExitStatus s) { return static_cast<int>(s); }

// The bytes as the whole file; false with errno set when a write or the close fails (a partial
// file is removed).
bool write_picture(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fflush(file) == 0 && ok;
  int saved = errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    std::remove(path.c_str());
    errno = saved;
  }
  return ok;
}

int run(int argc, char** argv) {
  CLI::App app{kDescription, "qorv-plot"};
  std::string output = "drift.svg";
  std::string title;
  std::vector<std::string> inputs;
  app.add_option("-o,--output", output, "the picture: FILE.svg, FILE.png or FILE.pdf")
      ->type_name("FILE")
      ->capture_default_str();
  app.add_option("--title", title, "the figure's title (default: the station)")->type_name("TEXT");
  app.add_option("DVL-FILE-OR-FOLDER", inputs, "DVL files, and folders of *.DVL files")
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
    std::fprintf(stderr, "qorv-plot: %s\n%s\n", e.what(), kUsage);
    return status(ExitStatus::kUsage);
  }

  const auto format = qorv::figure::picture_format(output);
  if (!format) {
    std::fprintf(stderr, "qorv-plot: '%s': the picture's name must end in .svg, .png or .pdf\n%s\n",
                 output.c_str(), kUsage);
    return status(ExitStatus::kUsage);
  }

  std::vector<std::string> files;
  std::vector<std::string> empty_folders;
  qorv::figure::DvlInputError error;
  qorv::figure::DvlInput input;
  if (!qorv::figure::list_dvl_files(inputs, files, empty_folders, error) ||
      !qorv::figure::read_dvl_files(files, input, error)) {
    qorv::util::read_stop(error.path, error.error_number);
  }
  for (const auto& folder : empty_folders) {
    std::fprintf(stderr, "qorv-plot: '%s': no *.DVL file in the folder\n", folder.c_str());
  }
  for (std::size_t i = 0; i < input.skipped.size() && i < kNamedSkips; ++i) {
    std::fprintf(stderr, "qorv-plot: %s:%ld: not a DVL V2 line, skipped\n",
                 input.skipped[i].path.c_str(), input.skipped[i].line);
  }
  if (input.skipped.size() > kNamedSkips) {
    std::fprintf(stderr, "qorv-plot: %zu more lines that are not DVL V2 lines skipped\n",
                 input.skipped.size() - kNamedSkips);
  }
  // Lines that are no measurement, counted per file: the first files by name, then the rest.
  std::size_t more_lines = 0;
  for (std::size_t i = 0; i < input.left_out.size(); ++i) {
    const auto& file = input.left_out[i];
    if (i >= kNamedSkips) {
      more_lines += file.count;
    } else if (file.count == 1) {
      std::fprintf(stderr, "qorv-plot: %s: 1 line repeats the line before and is left out\n",
                   file.path.c_str());
    } else {
      std::fprintf(stderr, "qorv-plot: %s: %zu lines repeat the line before and are left out\n",
                   file.path.c_str(), file.count);
    }
  }
  if (more_lines > 0) {
    std::fprintf(stderr,
                 "qorv-plot: %zu more lines in %zu more files repeat the line before and are left "
                 "out\n",
                 more_lines, input.left_out.size() - kNamedSkips);
  }
  if (input.records.empty()) {
    std::fprintf(stderr, input.left_out.empty()
                             ? "qorv-plot: no DVL V2 line in the input\n"
                             : "qorv-plot: no DVL V2 line in the input carries a measurement\n");
    return status(ExitStatus::kNoData);
  }

  const std::string picture = qorv::figure::draw_drift_figure(input.records, *format, title);
  errno = 0;
  if (!write_picture(output, picture)) {
    qorv::util::write_stop(output, errno != 0 ? errno : EIO);
  }
  std::printf("%s\n", output.c_str());
  return status(ExitStatus::kOk);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate([] { std::_Exit(qorv::util::report_internal_error("qorv-plot")); });
  try {
    return run(argc, argv);
  } catch (const qorv::util::RunStop& stop) {
    // A file that cannot be read or written: the line of util's readers and writers, in this
    // program's name.
    constexpr std::string_view kReaderPrefix = "qorv: ";
    std::string_view message = stop.message;
    if (message.starts_with(kReaderPrefix)) message.remove_prefix(kReaderPrefix.size());
    std::fflush(stdout);
    std::fprintf(stderr, "qorv-plot: %.*s\n", static_cast<int>(message.size()), message.data());
    return static_cast<int>(stop.status);
  } catch (...) {
    return qorv::util::report_internal_error("qorv-plot");
  }
}
