// A request from outside (SIGINT, SIGTERM) to end the run cleanly.
#pragma once

#include <signal.h>

namespace qorv::util {

// Installs the handlers of SIGINT and SIGTERM; after one of them arrives, stop_requested() is true.
// The handlers do not restart the call they interrupt: an open or a read that blocks returns, and
// the request is seen at once. SIGPIPE and SIGXFSZ are ignored, so that a write to a pipe nobody
// reads any more or past the file size limit fails like any other write, with its reason.
// Installed by the program entry before it reads anything.
void install_stop_handlers();
bool stop_requested();
// Sets or clears the request, as a signal sets it.
void set_stop_requested(bool value);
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
