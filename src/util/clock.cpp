// The machine's clock.
#include "util/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "util/stop_request.h"

namespace qorv::util {

int SystemClock::seconds_of_day() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void SystemClock::sleep_seconds(int seconds) {
  // Sleeps a quarter of a second at a time so that a stop request ends a long wait within one.
  constexpr int kStepsPerSecond = 4;
  for (int i = 0; i < seconds * kStepsPerSecond; ++i) {
    throw_if_stop_requested();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kStepsPerSecond));
  }
  throw_if_stop_requested();
}

}  // namespace qorv::util
