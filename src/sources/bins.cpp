// Frequency-range bins: the table layouts and the search for a source's bins.
#include "sources/bins.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "util/numeric.h"
#include "util/slot.h"
#include "util/text_field.h"

namespace qorv::sources {
namespace {

// The frequency bins of layouts 2 and 3: 0.5 MHz wide from 0.0 to 12.0 MHz.
constexpr float kFreqBinStart = 0.0F;  // MHz
constexpr float kFreqBinEnd = 12.0F;   // MHz, lower limit of the last bin
constexpr float kFreqBinWidth = 0.5F;  // MHz
// A bin that takes every frequency, MHz.
constexpr float kFullFreqLow = 0.0F;
constexpr float kFullFreqHigh = 30.0F;
// Range limits when no fixed window is asked for, km.
constexpr float kDefaultRangeLow = 60.0F;
constexpr float kDefaultRangeHigh = 600.0F;
constexpr float kFullAzimuthWidth = 360.0F;  // degrees
// The sky sectors of layout 4: a cap round the zenith, then rings of sectors, degrees.
constexpr float kCapZenith = 10.0F;
constexpr float kRingWidth = 10.0F;
constexpr int kRings = 3;
constexpr float kSectorWidth = 45.0F;
constexpr int kSectors = 8;
static_assert(1 + kRings * kSectors == kMaxBins, "the cap and the sectors fill the table");

struct BinLimits {
  float freq_low;
  float freq_high;
  float range_low;
  float range_high;
  float zenith;
  float zenith_width;
  float azimuth;
  float azimuth_width;
};

// Appends a bin; beyond 25 the table says so and the new bin overwrites bin 25.
void add_bin(BinTable& bins, const BinLimits& b, util::Console& console) {
  bins.BinCount = static_cast<std::int16_t>(bins.BinCount + 1);
  if (bins.BinCount > kMaxBins) {
    console.line(util::free_form({" SETBOUNDS -- Not enough FRBs"}));
    bins.BinCount = kMaxBins;
  }
  const auto i = util::slot(bins.BinCount);
  bins.BinFreqLow[i] = b.freq_low;
  bins.BinFreqHigh[i] = b.freq_high;
  bins.BinRangeLow[i] = b.range_low;
  bins.BinRangeHigh[i] = b.range_high;
  bins.BinZenith[i] = b.zenith;
  bins.BinZenithWidth[i] = b.zenith_width;
  bins.BinAzimuth[i] = b.azimuth;
  bins.BinAzimuthWidth[i] = b.azimuth_width;
}

}  // namespace

void SETBOUNDS(BinTable& bins, const options::RunOptions& opts, util::Console& console) {
  bins.BinCount = 0;
  const std::int32_t layout = options::GETINT(1, 4, opts, options::kBinLayout, console);

  // Window mode 1 fixes the range limits of the bins; otherwise they take 60 to 600 km.
  float range_low = kDefaultRangeLow;
  float range_high = kDefaultRangeHigh;
  if (opts.option(options::kWindowMode) == 1.0F) {
    range_low = opts.option(options::kWindowBelow);
    range_high = opts.option(options::kWindowAbove);
  }
  const float zenith_limit = opts.option(options::kZenithLimit);

  switch (layout) {
    case 1:
      add_bin(bins,
              {kFullFreqLow, kFullFreqHigh, range_low, range_high, 0.0F, zenith_limit, 0.0F,
               kFullAzimuthWidth},
              console);
      break;
    case 2:
    case 3: {
      const std::int32_t n =
          util::trunc_to_int((kFreqBinEnd - kFreqBinStart + kFreqBinWidth) / kFreqBinWidth);
      for (std::int32_t k = 1; k <= n; ++k) {
        const float f = kFreqBinWidth * static_cast<float>(k - 1);
        add_bin(bins,
                {f, f + kFreqBinWidth, range_low, range_high, 0.0F, zenith_limit, 0.0F,
                 kFullAzimuthWidth},
                console);
      }
      break;
    }
    default: {
      // Sky sectors: a cap of 10 degrees round the zenith (always 60 to 600 km), then the rings of
      // zenith 10-20, 20-30 and 30-40 degrees, each of eight 45-degree sectors clockwise from
      // North: 25 bins. Each holds its centre and half-widths, so that a source on a limit lies in
      // both neighbours and the line-of-sight fit looks at the sector's centre.
      add_bin(bins,
              {kFullFreqLow, kFullFreqHigh, kDefaultRangeLow, kDefaultRangeHigh, 0.0F, kCapZenith,
               0.0F, kFullAzimuthWidth},
              console);
      for (int ring = 0; ring < kRings; ++ring) {
        const float zenith = kCapZenith + kRingWidth * (static_cast<float>(ring) + 0.5F);
        for (int sector = 0; sector < kSectors; ++sector) {
          const float azimuth = kSectorWidth * (static_cast<float>(sector) + 0.5F);
          add_bin(bins,
                  {kFullFreqLow, kFullFreqHigh, range_low, range_high, zenith, kRingWidth / 2.0F,
                   azimuth, kSectorWidth / 2.0F},
                  console);
        }
      }
      break;
    }
  }

  for (int b = 0; b < bins.BinCount; ++b) bins.BinSources[static_cast<std::size_t>(b)] = 0;
}

int PARTITION(BinTable& bins, const options::RunOptions& opts, float edge_zenith,
              float frequency_hz, float range_m, float zenith, float azimuth, BinNumbers& list) {
  RecordBins record = record_bins(bins, opts, edge_zenith, frequency_hz, range_m);
  return PARTITION(bins, record, zenith, azimuth, list);
}

bool widths_follow_records(const options::RunOptions& opts) {
  return opts.option(options::kBinLayout) <= 3.0F && opts.option(options::kZenithLimit) == 0.0F;
}

void set_zenith_widths(BinTable& bins, float width) {
  const int bin_count = bins.BinCount < kMaxBins ? bins.BinCount : kMaxBins;
  for (int b = 1; b <= bin_count; ++b) bins.BinZenithWidth[util::slot(b)] = width;
}

RecordBins record_bins(const BinTable& bins, const options::RunOptions& opts, float edge_zenith,
                       float frequency_hz, float range_m) {
  const float range_km = range_m / 1000.0F;
  const float frequency_mhz = frequency_hz / 1000000.0F;
  RecordBins record;
  // In the layouts without sky sectors, a zenith limit of 0 means the sky map's own edge.
  record.edge_limit = widths_follow_records(opts);
  record.edge_zenith = edge_zenith;
  const int bin_count = bins.BinCount < kMaxBins ? bins.BinCount : kMaxBins;
  for (int b = 1; b <= bin_count; ++b) {
    const auto i = util::slot(b);
    const bool inside = bins.BinRangeLow[i] <= range_km && range_km <= bins.BinRangeHigh[i] &&
                        bins.BinFreqLow[i] <= frequency_mhz && frequency_mhz <= bins.BinFreqHigh[i];
    if (!inside) continue;
    record.bins[static_cast<std::size_t>(record.count)] = static_cast<std::uint8_t>(b);
    ++record.count;
  }
  return record;
}

int PARTITION(BinTable& bins, RecordBins& record, float zenith, float azimuth, BinNumbers& list) {
  // Every source of the record would set the same widths: the first one does.
  if (record.edge_limit && !record.widths_set) {
    record.widths_set = true;
    set_zenith_widths(bins, record.edge_zenith);
  }
  int count = 0;
  for (int k = 0; k < record.count; ++k) {
    const int b = record.bins[static_cast<std::size_t>(k)];
    const auto i = util::slot(b);
    const bool inside = std::abs(zenith - bins.BinZenith[i]) <= bins.BinZenithWidth[i] &&
                        std::abs(azimuth - bins.BinAzimuth[i]) <= bins.BinAzimuthWidth[i];
    if (!inside) continue;
    list[static_cast<std::size_t>(count)] = static_cast<std::uint8_t>(b);
    ++count;
    // The count of one interval saturates rather than wrap to a negative number.
    if (bins.BinSources[i] < std::numeric_limits<std::int16_t>::max()) ++bins.BinSources[i];
  }
  return count;
}

}  // namespace qorv::sources
