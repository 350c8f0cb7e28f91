// SIGINT and SIGTERM end the run cleanly. The flag is the one piece of process-wide state of the
// program: a signal handler can reach nothing else.
#include "util/stop_request.h"

#include <pthread.h>

#include <atomic>

#include "util/run_stop.h"

namespace qorv::util {
namespace {

// The signal that asked for the stop, 0 while none has. Lock-free, so that the handler may set it;
// atomic, so that any thread may read or set it.
std::atomic<int> g_stop{0};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int signal) { g_stop.store(signal, std::memory_order_relaxed); }

void set_action(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the interrupted call returns EINTR
  sigaction(signal, &action, nullptr);
}

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void install_stop_handlers() {
  set_action(SIGINT, on_stop_signal);
  set_action(SIGTERM, on_stop_signal);
  set_action(SIGPIPE, SIG_IGN);
  set_action(SIGXFSZ, SIG_IGN);
}

bool stop_requested() { return g_stop.load(std::memory_order_relaxed) != 0; }

void throw_if_stop_requested() {
  if (stop_requested()) throw RunStop{ExitStatus::kOk, kStoppedMessage};
}

void set_stop_requested(bool value) { request_stop(value ? SIGINT : 0); }

void request_stop(int signal) { g_stop.store(signal, std::memory_order_relaxed); }

ExitStatus stopped_status() {
  return g_stop.load(std::memory_order_relaxed) == SIGTERM ? ExitStatus::kTerminated
                                                           : ExitStatus::kInterrupted;
}

StopSignalsHeld::StopSignalsHeld() {
  const sigset_t set = stop_signals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace qorv::util
