// Time of day and waiting, behind an interface so that tests run with a fake clock.
#pragma once

namespace qorv::util {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since midnight of the current local time of day, 0..86399.
  virtual int seconds_of_day() = 0;
  // Blocks for the given number of seconds (a fake clock advances instead).
  virtual void sleep_seconds(int seconds) = 0;
};

// The machine's clock.
class SystemClock final : public Clock {
 public:
  int seconds_of_day() override;
  void sleep_seconds(int seconds) override;
};

// A clock for tests: time stands still until someone sleeps; it wraps at midnight.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(int start_seconds_of_day = 0) : now_(start_seconds_of_day) {}
  int seconds_of_day() override { return static_cast<int>(now_ % 86400); }
  void sleep_seconds(int seconds) override {
    now_ += seconds;
    slept_ += seconds;
  }
  void advance(int seconds) { now_ += seconds; }
  long slept() const { return slept_; }

 private:
  long now_;
  long slept_ = 0;
};

}  // namespace qorv::util
