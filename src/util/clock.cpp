// The machine's clock.
#include "util/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace qorv::util {

int SystemClock::seconds_of_day() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void SystemClock::sleep_seconds(int seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

}  // namespace qorv::util
