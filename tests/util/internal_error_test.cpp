// The line and status of an unexpected exception.
#include "util/internal_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace qorv::util {
namespace {

// What report_internal_error writes for the exception `thrower` throws, and its status.
std::string report_of(const std::function<void()>& thrower, int& status) {
  std::FILE* err = std::tmpfile();
  EXPECT_NE(err, nullptr);
  // ASSERT_NE would need a function returning void, so the null case is left by hand.
  if (err == nullptr) return {};
  try {
    thrower();
    status = report_internal_error("qorv", err);  // nothing is being handled here
  } catch (...) {
    // The call stands inside the handler because the exception is not passed: it can be found only
    // while it is being handled.
    status = report_internal_error("qorv", err);
  }
  // A stream has to be repositioned between writing and reading.
  std::rewind(err);
  std::string text;
  // An int keeps EOF apart from the byte 0xFF.
  for (int c; (c = std::fgetc(err)) != EOF;) text += static_cast<char>(c);
  std::fclose(err);
  return text;
}

TEST(InternalError, OneLineWithTheWhatAndStatus70) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    const char* line;
  };
  const Case kCases[] = {
      {"std::exception", [] { throw std::runtime_error("bin table lost"); },
       "qorv: internal error: bin table lost\n"},
      {"memory", [] { throw std::bad_alloc(); }, "qorv: internal error: std::bad_alloc\n"},
      {"another type", [] { throw 42; }, "qorv: internal error: unknown exception\n"},
      {"none", [] {}, "qorv: internal error: terminated without an exception\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts at a value no case expects, so a status left unset would show.
    int status = -1;
    EXPECT_EQ(report_of(c.thrower, status), c.line);
    EXPECT_EQ(status, 70);
  }
}

}  // namespace
}  // namespace qorv::util
