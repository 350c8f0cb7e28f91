// A request from outside (SIGINT, SIGTERM) to end the run cleanly.
#pragma once

namespace qorv::util {

// Installs the handlers of SIGINT and SIGTERM; after one of them arrives, stop_requested() is true.
void install_stop_handlers();
bool stop_requested();
// Sets or clears the request, as a signal sets it.
void set_stop_requested(bool value);
// Ends the run (RunStop with status 0 and the stopped message) when a stop has been requested.
void throw_if_stop_requested();

}  // namespace qorv::util
