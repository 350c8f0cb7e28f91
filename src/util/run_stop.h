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
  kInternalError = 70,    // an unexpected exception (util/internal_error.h), never a RunStop
};

// A stop with status kOk is a stop asked for from outside (a signal): its message goes to the
// console, every other one to stderr.
struct RunStop {
  ExitStatus status;
  std::string message;  // the whole line, without its line end
};

// Every report file is flushed and closed by then, so nothing written before the stop is lost.
inline constexpr const char* kStoppedMessage = " qorv stopped on request.";

}  // namespace qorv::util
