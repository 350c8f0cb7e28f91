// An exception that nobody expected (a fault of the program, or memory running out) ends a
// command with one line on stderr and status 70, never with an abort and a core dump.
#pragma once

#include <cstdio>

namespace qorv::util {

// Writes "<program>: internal error: <what>" and a line end to `err` (stdout is flushed first, so
// the line comes last), where <what> is the what() of the exception being handled, "unknown
// exception" for one of another type, or "terminated without an exception" when none is. Call it
// in a catch block or a terminate handler. Allocates nothing, so it works when memory has run out.
// Returns the exit status, 70 (ExitStatus::kInternalError).
int report_internal_error(const char* program, std::FILE* err = stderr) noexcept;

}  // namespace qorv::util
