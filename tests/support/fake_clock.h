// A clock for tests: time stands still until someone sleeps; it wraps at midnight.
#pragma once

#include "util/clock.h"

namespace qorv::test {

class FakeClock final : public util::Clock {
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

}  // namespace qorv::test
