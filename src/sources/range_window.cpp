// The adaptive range window: hmF2 from the ionosphere file, or the middle of the sounding's ranges.
#include "sources/range_window.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "util/numeric.h"

namespace qorv::sources {
namespace {

// The window looks back this far from the sounding, seconds.
constexpr float kWindowSpan = 300.0F;
// foF2 matches a sounding frequency within this much, MHz.
constexpr float kFrequencyTolerance = 0.05F;

float digits_value(const input::DigitSlots& d, int first, int count) {
  int value = 0;
  for (int n = first; n < first + count; ++n) value = 10 * value + d.D(n);
  return static_cast<float>(value);
}

void set_window(BinTable& bins, float low, float high) {
  bins.BinRangeLow.fill(low);
  bins.BinRangeHigh.fill(high);
}

// Reads the next line of the ionosphere file into the state; false at its end.
bool read_ionosphere_line(WindowState& state) {
  if (state.at_end) return false;
  const std::vector<input::IonosphereLine>& lines = state.table->lines();
  if (state.lines_read == lines.size()) {
    state.table->end_of_lines();
    state.at_end = true;
    return false;
  }
  state.line = lines[state.lines_read++];
  return true;
}

}  // namespace

void ADEPOPT(WindowState& state, const input::SkyMapRecord& record, const options::RunOptions& opts,
             BinTable& bins, const std::string& path) {
  if (state.table == nullptr) state.table = input::IonosphereTable::read(path);
  state.table->open_stop();

  const input::DigitSlots& d = record.HeaderDigits;
  float hm = 0.0F;
  const float sounding_time = input::seconds_of_year(digits_value(d, 3, 3), digits_value(d, 6, 2),
                                                     digits_value(d, 8, 2), digits_value(d, 10, 2));
  const float year = digits_value(d, 1, 2);
  const float window_start = sounding_time - kWindowSpan;

  // A lower frequency than before starts a new sweep, and with it a new search.
  if (state.previous_frequency > record.Frequency) state.search_state = 0;
  state.previous_frequency = record.Frequency;
  const float frequency_mhz = record.Frequency / 1000.0F;

  // Searching reads on; otherwise the last line read is examined again first.
  bool read_next = state.search_state == 0;
  for (;;) {
    if (read_next) {
      if (!read_ionosphere_line(state)) break;
      if (window_start <= state.line.time && state.line.time <= sounding_time) {
        state.window_line_time = state.line.time;
      }
    }
    read_next = true;
    if (state.line.year == year && state.line.time == state.window_line_time) {
      state.search_state = 1;
      if (frequency_mhz - kFrequencyTolerance <= state.line.foF2 &&
          state.line.foF2 <= frequency_mhz + kFrequencyTolerance) {
        hm = state.line.hmF2;
        break;
      }
    }
    if (state.line.time > sounding_time) state.search_state = 2;
    if (state.search_state == 2) break;
  }

  // Without a match no range passes, so the record contributes no sources.
  if (hm == 0.0F) {
    set_window(bins, 0.0F, 0.0F);
    return;
  }
  set_window(bins, hm - opts.option(options::kWindowBelow),
             opts.option(options::kWindowAbove) + hm);
}

void SETRGHT(const input::SkyMapRecord& record, const options::RunOptions& opts, BinTable& bins) {
  const float mode = opts.option(options::kWindowMode);
  const float above = opts.option(options::kWindowAbove);
  std::int32_t n = 0;  // ranges of the sounding
  float step = 0.0F;   // km between them
  if (mode > 3.0F) {
    // The range step rides in the fractional part of WindowAbove: step = fraction x 25 km.
    n = util::trunc_to_int(mode - 3.0F);
    step = (above - std::trunc(above)) * 25.0F;
  } else if (mode == 3.0F) {
    n = record.HeaderDigits.D(54);
    step = static_cast<float>(record.HeaderDigits.D(18));
  } else {
    return;
  }
  // The middle range, the lower of the two middle ones when n is even.
  const std::int32_t k = n - (n / 2 + 1);
  const float centre = record.Range + static_cast<float>(k) * step;
  set_window(bins, centre - opts.option(options::kWindowBelow), above + centre);
}

}  // namespace qorv::sources
