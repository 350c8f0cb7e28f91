// SIGINT and SIGTERM end the run cleanly. The flag is the one piece of process-wide state of the
// program: a signal handler can reach nothing else.
#include "util/stop_request.h"

#include <csignal>

namespace qorv::util {
namespace {

volatile std::sig_atomic_t g_stop = 0;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

extern "C" void on_stop_signal(int) { g_stop = 1; }

}  // namespace

void install_stop_handlers() {
  std::signal(SIGINT, on_stop_signal);
  std::signal(SIGTERM, on_stop_signal);
}

bool stop_requested() { return g_stop != 0; }

void set_stop_requested(bool value) { g_stop = value ? 1 : 0; }

}  // namespace qorv::util
