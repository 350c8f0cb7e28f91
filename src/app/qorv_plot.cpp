// qorv-plot: draws the drift of DVL V2 lines (DRIFT.DVL, or an archive folder of one-record
// files) as one figure of stacked time series.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "figure/drift_figure.h"
#include "figure/dvl_input.h"
#include "util/child_run.h"
#include "util/internal_error.h"
#include "util/run_stop.h"
#include "util/text_file.h"
#include "util/utf8.h"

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
    ".svg, .png or .pdf, or a title that is not UTF-8); 5 no DVL V2 line was read; 6 the figure\n"
    "or standard output cannot be written; 7 an input file or folder cannot be read; 70 an\n"
    "internal error (memory ran out, also inside the plotting library, or a fault).";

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

// The last line of `text` that holds more than blanks, its control bytes shown as '?' and cut to
// a length that keeps a message readable; empty when there is none.
std::string last_words(const std::string& text) {
  constexpr std::size_t kLongest = 200;
  std::size_t end = text.size();
  for (;;) {
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
    if (end == 0) return {};
    const std::size_t begin = text.rfind('\n', end - 1);
    const std::size_t first = begin == std::string::npos ? 0 : begin + 1;
    std::string line = text.substr(first, std::min(end - first, kLongest));
    for (char& c : line) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (line.find_first_not_of(" ?") != std::string::npos) return line;
    end = first;
  }
}

// The figure drawn and written in a child process. The plotting library and the libraries under
// it (fonts, cairo) end their process when memory runs out inside them, by a fault signal, an
// abort or an exit of their own; here that ends the child, and this program says so in one line
// with status 70. The child's own stops (a picture that cannot be written) come back as its line
// and status; warnings of a drawing that succeeds are passed on.
int draw_and_write(const std::vector<qorv::figure::DvlRecord>& records,
                   qorv::figure::PictureFormat format, const std::string& title,
                   const std::string& output) {
  const qorv::util::ChildEnd end = qorv::util::run_in_child("qorv-plot", [&] {
    const std::string picture = qorv::figure::draw_drift_figure(records, format, title);
    errno = 0;
    if (write_picture(output, picture)) return status(ExitStatus::kOk);
    const std::string why = qorv::util::system_reason(errno != 0 ? errno : EIO);
    std::fprintf(stderr, "qorv-plot: cannot write '%s': %s\n", output.c_str(), why.c_str());
    return status(ExitStatus::kWriteFailed);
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

// The picture's name on standard output, which must take it: a failed stdout fails the run.
int finish_stdout(int code) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int reason = errno;
  if (flushed && std::ferror(stdout) == 0) return code;
  const std::string why = reason != 0 ? qorv::util::system_reason(reason) : "a write failed";
  std::fprintf(stderr, "qorv-plot: cannot write the standard output: %s\n", why.c_str());
  return code != 0 ? code : status(ExitStatus::kWriteFailed);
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

  if (!qorv::util::valid_utf8(title)) {
    std::fprintf(stderr, "qorv-plot: --title: the text is not valid UTF-8\n%s\n", kUsage);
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

  // Text of the data goes to the plotting library, which refuses malformed UTF-8.
  for (auto& record : input.records) {
    record.station = qorv::util::to_valid_utf8(record.station);
    record.coordinates = qorv::util::to_valid_utf8(record.coordinates);
  }
  const int drawn = draw_and_write(input.records, *format, title, output);
  if (drawn != status(ExitStatus::kOk)) return drawn;
  std::printf("%s\n", output.c_str());
  return status(ExitStatus::kOk);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate([] { std::_Exit(qorv::util::report_internal_error("qorv-plot")); });
  int code = 0;
  try {
    code = run(argc, argv);
  } catch (const qorv::util::RunStop& stop) {
    // A file that cannot be read or written: the line of util's readers and writers, in this
    // program's name.
    constexpr std::string_view kReaderPrefix = "qorv: ";
    std::string_view message = stop.message;
    if (message.starts_with(kReaderPrefix)) message.remove_prefix(kReaderPrefix.size());
    std::fflush(stdout);
    std::fprintf(stderr, "qorv-plot: %.*s\n", static_cast<int>(message.size()), message.data());
    code = static_cast<int>(stop.status);
  } catch (...) {
    return qorv::util::report_internal_error("qorv-plot");
  }
  return finish_stdout(code);
}
