// The frequency-range bins: a cell of frequency, range and arrival direction for each fit.
#pragma once

#include <array>
#include <cstdint>

#include "options/run_options.h"
#include "util/console.h"

namespace qorv::sources {

inline constexpr int kMaxBins = 25;

// Index b - 1 holds bin b.
struct BinTable {
  std::int16_t BinCount = 0;
  std::array<float, kMaxBins> BinFreqLow{};         // MHz
  std::array<float, kMaxBins> BinFreqHigh{};        // MHz
  std::array<float, kMaxBins> BinRangeLow{};        // km
  std::array<float, kMaxBins> BinRangeHigh{};       // km
  std::array<float, kMaxBins> BinZenith{};          // degrees, reference direction
  std::array<float, kMaxBins> BinAzimuth{};         // degrees, reference direction
  std::array<float, kMaxBins> BinZenithWidth{};     // degrees
  std::array<float, kMaxBins> BinAzimuthWidth{};    // degrees
  std::array<std::int16_t, kMaxBins> BinSources{};  // sources counted in the current interval
};

// Bin numbers (1..25) a source falls into, in increasing order.
using BinNumbers = std::array<std::uint8_t, kMaxBins>;

// SETBOUNDS: lays out the table for bin layout option 166.
void SETBOUNDS(BinTable& bins, const options::RunOptions& opts, util::Console& console);

// Whether the bins take their zenith widths from the records (the layouts without sky sectors,
// zenith limit 0): PARTITION then gives every bin the edge zenith of the record whose source it
// places, so that the widths are those of the last record with a source placed.
bool widths_follow_records(const options::RunOptions& opts);
// The zenith widths of bins 1..BinCount set to `width`.
void set_zenith_widths(BinTable& bins, float width);

// PARTITION: the bins holding a source (frequency in Hz, range in metres, zenith and azimuth in
// degrees); counts it in each and returns how many. `edge_zenith` is the current record's.
int PARTITION(BinTable& bins, const options::RunOptions& opts, float edge_zenith,
              float frequency_hz, float range_m, float zenith, float azimuth, BinNumbers& list);

// The bins whose frequency and range limits take one record's frequency and range, in increasing
// order: found once per record, so that each of its sources is checked by direction alone.
struct RecordBins {
  int count = 0;
  BinNumbers bins{};
  bool edge_limit = false;  // the zenith widths are the record's edge zenith
  float edge_zenith = 0.0F;
  bool widths_set = false;  // the first source that reached PARTITION has set them
};
RecordBins record_bins(const BinTable& bins, const options::RunOptions& opts, float edge_zenith,
                       float frequency_hz, float range_m);

// PARTITION for a source of the record `record` was found for: the same bins, counts and zenith
// widths as PARTITION with that record's edge zenith, frequency and range.
int PARTITION(BinTable& bins, RecordBins& record, float zenith, float azimuth, BinNumbers& list);

}  // namespace qorv::sources
