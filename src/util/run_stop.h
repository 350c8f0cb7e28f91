// A stop of the whole run: the input cannot be read. The entry catches it, writes its one line on
// stderr and ends with the status; files are closed (and reports flushed) on the way out.
#pragma once

#include <string>

namespace qorv::util {

enum class ExitStatus : int {
  kOk = 0,            // the run ended, or stopped on request
  kUsage = 2,         // a usage error: an unknown option, a missing or bad value, a name too long
  kSettingsFile = 2,  // the settings file is missing, unreadable or holds no entries
  kInputConversion = 3,  // a data or ionosphere file line cannot be converted, or a file is missing
  kBadArgument = 4,      // a command-line argument is too long
  kNoData = 5,           // no data file (not waited for), or no sky-map records in it
  kWriteFailed = 6,      // an output file cannot be written
  kReadFailed = 7,       // an input file cannot be read (an I/O error, not its end)
  kOutputFolderBusy = 8,  // another run is writing in the output folder
  kSkippedLines =
      9,  // --keep-going: the run ended, but lines that cannot be converted were skipped
  kInternalError = 70,  // an unexpected exception (util/internal_error.h), never a RunStop
  kInterrupted = 130,   // a one-pass run stopped by SIGINT (Ctrl-C) before its end
  kTerminated = 143,    // a one-pass run stopped by SIGTERM before its end
};

// A stop with status kOk is a stop asked for from outside (a signal) that the run takes for its end
// (a repeating run); kInterrupted and kTerminated are such a stop before the results are
// complete. Their message goes to the console, every other one to stderr.
struct RunStop {
  ExitStatus status;
  std::string message;  // the whole line, without its line end
};

// Whether a stop carries the console's stopped message rather than a failure line for stderr.
inline bool is_stop_request(const RunStop& stop) {
  return stop.status == ExitStatus::kOk || stop.status == ExitStatus::kInterrupted ||
         stop.status == ExitStatus::kTerminated;
}

// The console line of a stop on request. The outputs of the pass it stops are dropped: those of
// the run (or the last complete pass) before stay in place.
inline constexpr const char* kStoppedMessage = " qorv stopped on request.";

}  // namespace qorv::util
