// SIGINT and SIGTERM end the run cleanly. The flag is the one piece of process-wide state of the
// program: a signal handler can reach nothing else.
#include "util/stop_request.h"

#include <atomic>
#include <csignal>

#include "util/run_stop.h"

namespace qorv::util {
namespace {

// Lock-free, so that the handler may set it; atomic, so that any thread may read or set it.
std::atomic<int> g_stop{0};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int) { g_stop.store(1, std::memory_order_relaxed); }

}  // namespace

void install_stop_handlers() {
  std::signal(SIGINT, on_stop_signal);
  std::signal(SIGTERM, on_stop_signal);
}

bool stop_requested() { return g_stop.load(std::memory_order_relaxed) != 0; }

void throw_if_stop_requested() {
  if (stop_requested()) throw RunStop{ExitStatus::kOk, kStoppedMessage};
}

void set_stop_requested(bool value) { g_stop.store(value ? 1 : 0, std::memory_order_relaxed); }

}  // namespace qorv::util
