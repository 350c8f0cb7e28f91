// A request from outside (SIGINT, SIGTERM) to end the run cleanly.
#pragma once

#include <signal.h>

#include "util/run_stop.h"

namespace qorv::util {

// Installs the handlers of SIGINT and SIGTERM; after one of them arrives, stop_requested() is true.
// The handlers do not restart the call they interrupt: an open or a read that blocks returns, and
// the request is seen at once. SIGPIPE and SIGXFSZ are ignored, so that a write to a pipe nobody
// reads any more or past the file size limit fails like any other write, with its reason.
// Installed by the program entry before it reads anything.
void install_stop_handlers();
bool stop_requested();
// Sets or clears the request, as a signal sets it (true: as SIGINT does).
void set_stop_requested(bool value);
// Sets the request as the signal `signal` (SIGINT or SIGTERM) does.
void request_stop(int signal);
// The exit status of a run stopped before its results are complete: 130 after SIGINT, 143 after
// SIGTERM (128 and the signal's number, as a shell reports a process the signal ended).
ExitStatus stopped_status();
// Ends the run (RunStop with status 0 and the stopped message) when a stop has been requested.
void throw_if_stop_requested();

// While it lives, the calling thread holds SIGINT and SIGTERM back; a thread started meanwhile
// holds them back for good. The helper threads of a run are started under it, so that a stop
// signal always reaches the driver's thread, the one whose opens and reads may block.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace qorv::util
