// The one line and the status of an unexpected exception.
#include "util/internal_error.h"

#include <exception>

#include "util/run_stop.h"

namespace qorv::util {
namespace {

void write_line(const char* program, const char* what, std::FILE* err) noexcept {
  std::fflush(stdout);
  std::fprintf(err, "%s: internal error: %s\n", program, what);
  std::fflush(err);
}

}  // namespace

int report_internal_error(const char* program, std::FILE* err) noexcept {
  if (std::current_exception() == nullptr) {
    write_line(program, "terminated without an exception", err);
  } else {
    try {
      throw;  // the exception being handled: rethrown, not copied
    } catch (const std::exception& e) {
      write_line(program, e.what(), err);
    } catch (...) {
      write_line(program, "unknown exception", err);
    }
  }
  return static_cast<int>(ExitStatus::kInternalError);
}

}  // namespace qorv::util
