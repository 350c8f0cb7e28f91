// Time of day and waiting, behind an interface: the data-file wait runs on the clock it is given.
#pragma once

namespace qorv::util {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since midnight of the current local time of day, 0..86399.
  virtual int seconds_of_day() = 0;
  // Blocks for the given number of seconds.
  virtual void sleep_seconds(int seconds) = 0;
};

// The machine's clock.
class SystemClock final : public Clock {
 public:
  int seconds_of_day() override;
  void sleep_seconds(int seconds) override;
};

}  // namespace qorv::util
