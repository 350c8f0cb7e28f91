// qorv-print: shows a printed report (the PRN file) as one SVG picture per printed page.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printer/print_viewer.h"
#include "util/file_identity.h"
#include "util/internal_error.h"
#include "util/message_text.h"
#include "util/output_commit.h"
#include "util/run_stop.h"
#include "util/stop_request.h"
#include "util/text_file.h"

namespace {

using qorv::util::ExitStatus;

int status(ExitStatus s) { return static_cast<int>(s); }

// The pages a run writes at most unless --max-pages says otherwise, and the most it may say.
constexpr std::size_t kDefaultMaxPages = 1000;
constexpr std::size_t kLargestMaxPages = 1000000;
// Page numbers have at least this many digits, more when the count needs them.
constexpr int kPageDigits = 3;

constexpr const char* kUsage = "usage: qorv-print [-o DIR] [--max-pages N] PRN-file";

constexpr const char* kHelp =
    "usage: qorv-print [-o DIR] [--max-pages N] PRN-file\n"
    "       qorv-print --help | -h     this text\n"
    "       qorv-print --version | -V  the program's version\n"
    "\n"
    "Reads a report that qorv wrote for its printer and draws it as the printer would: one SVG\n"
    "picture per printed page (a form feed starts a new page, and so does a page's 67th line: the\n"
    "paper holds 66 lines at 6 lines to the inch), written next to the input (those of a pipe,\n"
    "a FIFO or a device such as /dev/stdin into the working directory; or into DIR, made when\n"
    "missing) as PRN-001.svg, PRN-002.svg, ... (four digits and more when there are 1000 pages\n"
    "and more); their names are printed on standard output. The pages appear together when all\n"
    "are written; a run that fails leaves the earlier pages as they were.\n"
    "  -o DIR           the folder of the pages\n"
    "  --max-pages N    stop, writing no page, when the report has more than N pages (default\n"
    "                   1000, at most 1000000)\n"
    "Exit status: 0 the pages were written (a damaged report gives the pages that could be read\n"
    "and a warning on standard error); 2 a usage error; 3 the input is no printed report (a line\n"
    "longer than 65536 bytes) or has more than N pages; 6 a page or standard output cannot be\n"
    "written; 7 the input cannot be read; 70 an internal error (out of memory, or a bug); 130 or\n"
    "143 stopped by SIGINT or SIGTERM.\n";

struct CommandLine {
  std::string input;
  std::string output_dir;  // empty: next to the input
  std::size_t max_pages = kDefaultMaxPages;
};

// A stop of this program with its status and one line (without the program's name).
struct PrintStop {
  int status;
  std::string message;
};

[[noreturn]] void usage_stop(const std::string& message) {
  throw PrintStop{status(ExitStatus::kUsage), message + "\n" + kUsage};
}

std::size_t page_count_value(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > kLargestMaxPages) {
    usage_stop("--max-pages: " + qorv::util::quoted(text) + " is not a number from 1 to " +
               std::to_string(kLargestMaxPages));
  }
  return value;
}

CommandLine parse_command_line(const std::vector<std::string_view>& args) {
  CommandLine cl;
  bool have_input = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= args.size()) usage_stop(qorv::util::escaped(arg) + ": a value is missing");
      return args[++i];
    };
    if (arg == "-o" || arg == "--output") {
      cl.output_dir = value();
      if (cl.output_dir.empty())
        usage_stop(qorv::util::escaped(arg) + ": the folder name is empty");
    } else if (arg == "--max-pages") {
      cl.max_pages = page_count_value(value());
    } else if (arg.starts_with("--max-pages=")) {
      cl.max_pages = page_count_value(arg.substr(arg.find('=') + 1));
    } else if (arg.size() > 1 && arg.starts_with('-')) {
      usage_stop("unknown option " + qorv::util::quoted(arg));
    } else if (have_input) {
      usage_stop("one PRN file only");
    } else {
      cl.input = arg;
      have_input = true;
    }
  }
  if (!have_input) usage_stop("no PRN file named");
  if (cl.input.empty()) usage_stop("the PRN file name is empty");
  return cl;
}

std::string system_reason_or(int error, const char* otherwise) {
  return error != 0 ? qorv::util::system_reason(error) : otherwise;
}

[[noreturn]] void write_failure(const std::string& path, int error) {
  throw PrintStop{status(ExitStatus::kWriteFailed), "cannot write " + qorv::util::quoted(path) +
                                                        ": " +
                                                        system_reason_or(error, "a write failed")};
}

// The output folder, made when it is missing (its parents too).
void make_folder(const std::string& dir) {
  std::error_code error;
  if (std::filesystem::is_directory(dir, error)) return;
  std::filesystem::create_directories(dir, error);
  if (error) {
    throw PrintStop{
        status(ExitStatus::kWriteFailed),
        "cannot make the output folder " + qorv::util::quoted(dir) + ": " + error.message()};
  }
}

// The pages' names: "<stem>-001.svg", with `digits` digits at least.
class PageNames {
 public:
  explicit PageNames(const CommandLine& cl) {
    const std::size_t slash = cl.input.rfind('/');
    const std::string name = slash == std::string::npos ? cl.input : cl.input.substr(slash + 1);
    if (cl.output_dir.empty()) {
      // Next to a report file; a stream's folder is no place for pages (/dev of /dev/stdin):
      // a pipe, a FIFO or a device has its pages in the working directory.
      struct stat st {};
      stem_ = ::stat(cl.input.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? cl.input : name;
      return;
    }
    stem_ = cl.output_dir;
    if (!stem_.ends_with('/')) stem_ += '/';
    stem_ += name;
  }
  // The folder the pages go to ("" for the working directory).
  std::string folder() const { return qorv::util::folder_of(stem_); }
  std::string operator()(std::size_t page, int digits) const {
    std::string number = std::to_string(page);
    if (digits > 0 && number.size() < static_cast<std::size_t>(digits)) {
      number.insert(0, static_cast<std::size_t>(digits) - number.size(), '0');
    }
    return stem_ + "-" + number + ".svg";
  }

 private:
  std::string stem_;
};

int digits_for(std::size_t count) {
  int digits = 1;
  for (std::size_t rest = count; rest >= 10; rest /= 10) ++digits;
  return std::max(digits, kPageDigits);
}

// A page never takes the place of the report it is drawn from (through a link, say).
void check_not_input(const std::string& input, const std::string& page) {
  const std::string clash = qorv::util::output_clash({{"the report", input}}, {{"the page", page}});
  if (!clash.empty()) throw PrintStop{status(ExitStatus::kUsage), clash + "; no page written"};
}

// The page's bytes under its temporary name (or into the device it names).
void write_page(const qorv::util::OutputCommit& file, const std::string& svg) {
  const int fd = qorv::util::open_file(file.write_path(), file.open_flags());
  if (fd < 0) write_failure(file.path(), errno);
  std::string_view rest = svg;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      write_failure(file.path(), error);
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) write_failure(file.path(), errno);
}

// Reads the report and writes its pages under temporary names as they end; renames them into
// place when the last one is written and their names are on standard output.
int run(const CommandLine& cl) {
  qorv::util::TextInFile input;
  if (!input.open(cl.input)) qorv::util::read_stop(cl.input, input.open_error());
  if (!cl.output_dir.empty()) make_folder(cl.output_dir);
  const PageNames names(cl);
  qorv::util::remove_stale_temporaries(names.folder());

  std::vector<qorv::util::OutputCommit> pages;
  qorv::printer::PrintStreamReader reader([&](const qorv::printer::PrintDocument& doc,
                                              const qorv::printer::PrintPage& page) {
    if (pages.size() >= cl.max_pages) {
      throw PrintStop{status(ExitStatus::kInputConversion),
                      qorv::util::quoted(cl.input) + ": more than " + std::to_string(cl.max_pages) +
                          " pages (see --max-pages); no page written"};
    }
    const std::string name = names(pages.size() + 1, kPageDigits);
    check_not_input(cl.input, name);
    qorv::util::OutputCommit file;
    const int error = file.begin(name);
    if (error != 0) write_failure(name, error);
    write_page(file, qorv::printer::render_page_svg(doc, page));
    pages.push_back(std::move(file));
  });
  const auto buffer = std::make_unique<char[]>(qorv::util::kReadBufferSize);
  auto check_line_length = [&] {
    if (!reader.ran_on()) return;
    throw PrintStop{status(ExitStatus::kInputConversion),
                    qorv::util::quoted(cl.input) + ": byte " +
                        std::to_string(reader.ran_on_byte()) + ": a line longer than " +
                        std::to_string(qorv::printer::kMaxLineBytes) +
                        " bytes, not a printed report; no page written"};
  };
  for (;;) {
    const std::size_t n = input.read_bytes(buffer.get());
    if (n == 0) break;
    reader.feed(std::string_view(buffer.get(), n));
    check_line_length();
  }
  input.close();
  reader.finish();
  check_line_length();

  // More than 999 pages: every name gets the digits of the count, so that the names sort. A page
  // takes its new name under a temporary name too (no name of the three-digit numbering has the
  // leading zeros of a longer one, so no page takes another's name).
  const int digits = digits_for(pages.size());
  for (std::size_t i = 0; digits != kPageDigits && i < pages.size(); ++i) {
    const std::string name = names(i + 1, digits);
    if (name == pages[i].path() || pages[i].direct()) continue;
    check_not_input(cl.input, name);
    qorv::util::OutputCommit renamed;
    int error = renamed.begin(name);
    if (error == 0 && renamed.direct()) error = EEXIST;
    if (error == 0 && ::rename(pages[i].write_path().c_str(), renamed.write_path().c_str()) != 0) {
      error = errno;
    }
    if (error != 0) write_failure(name, error);
    pages[i] = std::move(renamed);
  }
  const std::string problems = qorv::printer::problem_summary(reader.document());
  if (!problems.empty())
    std::fprintf(stderr, "qorv-print: %s: %s\n", qorv::util::escaped(cl.input).c_str(),
                 problems.c_str());
  for (const auto& page : pages) std::printf("%s\n", page.path().c_str());
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    throw PrintStop{
        status(ExitStatus::kWriteFailed),
        "cannot write the standard output: " + system_reason_or(errno, "a write failed")};
  }
  for (auto& page : pages) {
    const int error = page.commit();
    if (error != 0) write_failure(page.path(), error);
  }
  return status(ExitStatus::kOk);
}

int start(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kHelp, stdout);
    return status(ExitStatus::kOk);
  }
  if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
    std::printf("qorv-print %s\n", QORV_VERSION);
    return status(ExitStatus::kOk);
  }
  const CommandLine cl = parse_command_line(args);
  // Before anything is read: a stop request ends a read that blocks, and the run.
  qorv::util::install_stop_handlers();
  return run(cl);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate([] { std::_Exit(qorv::util::report_internal_error("qorv-print")); });
  int code = 0;
  try {
    code = start(argc, argv);
  } catch (const PrintStop& stop) {
    std::fflush(stdout);
    std::fprintf(stderr, "qorv-print: %s\n", stop.message.c_str());
    code = stop.status;
  } catch (const qorv::util::RunStop& stop) {
    // A read that fails, in util's words and this program's name; or a stop request.
    std::fflush(stdout);
    if (qorv::util::is_stop_request(stop)) {
      std::fprintf(stderr, "qorv-print: stopped on request; no page written\n");
      return static_cast<int>(qorv::util::stopped_status());
    }
    constexpr std::string_view kReaderPrefix = "qorv: ";
    std::string_view message = stop.message;
    if (message.starts_with(kReaderPrefix)) message.remove_prefix(kReaderPrefix.size());
    std::fprintf(stderr, "qorv-print: %.*s\n", static_cast<int>(message.size()), message.data());
    code = static_cast<int>(stop.status);
  } catch (...) {
    return qorv::util::report_internal_error("qorv-print");
  }
  return qorv::util::finish_stdout("qorv-print", code);
}
