// qorv-print: shows a printed report (the PRN file) as one SVG picture per printed page.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "printer/print_viewer.h"
#include "util/internal_error.h"
#include "util/text_file.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitInput = 2;   // no input file given, or it cannot be read
constexpr int kExitOutput = 3;  // a page file cannot be written
// 70: an unexpected exception (util::report_internal_error)

constexpr const char* kHelp =
    "usage: qorv-print PRN-file\n"
    "       qorv-print --help | -h     this text\n"
    "       qorv-print --version | -V  the program's version\n"
    "\n"
    "Reads a report that qorv wrote for its printer and draws it as the printer would: one SVG\n"
    "picture per printed page (a form feed starts a new page, and so does a page's 67th line: the\n"
    "paper holds 66 lines at 6 lines to the inch), written next to the input as\n"
    "PRN-001.svg, PRN-002.svg, ...; their names are printed on standard output.\n"
    "Exit status: 0 the pages were written (a damaged report gives the pages that could be read\n"
    "and a warning on standard error); 2 the input file cannot be read; 3 a page cannot be "
    "written;\n"
    "70 an internal error (out of memory, or a bug).\n";

// The whole file, or false with errno set.
bool read_file(const std::string& path, std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  const bool ok = std::ferror(file) == 0;
  const int saved = errno;
  std::fclose(file);
  errno = saved;
  return ok;
}

bool write_file(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

// "PRN" page 1 is "PRN-001.svg".
std::string page_name(const std::string& input, std::size_t page) {
  char number[32];
  std::snprintf(number, sizeof number, "-%03zu.svg", page);
  return input + number;
}

int run(int argc, char** argv) {
  if (argc == 2) {
    const std::string_view only = argv[1];
    if (only == "--help" || only == "-h") {
      std::fputs(kHelp, stdout);
      return kExitOk;
    }
    if (only == "--version" || only == "-V") {
      std::printf("qorv-print %s\n", QORV_VERSION);
      return kExitOk;
    }
  }
  if (argc != 2) {
    std::fputs("qorv-print: usage: qorv-print PRN-file\n", stderr);
    return kExitInput;
  }
  const std::string input = argv[1];
  std::string bytes;
  errno = 0;
  if (!read_file(input, bytes)) {
    const std::string why = qorv::util::system_reason(errno);
    std::fprintf(stderr, "qorv-print: %s: cannot read the file (%s)\n", input.c_str(), why.c_str());
    return kExitInput;
  }

  const qorv::printer::PrintDocument doc = qorv::printer::interpret_print_stream(bytes);
  const std::string problems = qorv::printer::problem_summary(doc);
  if (!problems.empty()) {
    std::fprintf(stderr, "qorv-print: %s: %s\n", input.c_str(), problems.c_str());
  }
  for (std::size_t i = 0; i < doc.pages.size(); ++i) {
    const std::string name = page_name(input, i + 1);
    if (!write_file(name, qorv::printer::render_page_svg(doc, doc.pages[i]))) {
      std::fflush(stdout);
      std::fprintf(stderr, "qorv-print: %s: cannot write the page\n", name.c_str());
      return kExitOutput;
    }
    std::printf("%s\n", name.c_str());
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate([] { std::_Exit(qorv::util::report_internal_error("qorv-print")); });
  try {
    return run(argc, argv);
  } catch (...) {
    return qorv::util::report_internal_error("qorv-print");
  }
}
