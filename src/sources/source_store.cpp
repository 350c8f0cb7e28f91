// Source extraction: the limits, the image correction and the storing of each record's sources.
#include "sources/source_store.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "input/doppler_resolution.h"
#include "util/numeric.h"
#include "util/slot.h"

namespace qorv::sources {
namespace {

// Speed of light, m/s; held in single precision it is 299792448.
constexpr float kSpeedOfLight = 2.99792458E8F;
// A map radius of 20 units stands for the record's edge zenith.
constexpr float kMapEdgeRadius = 20.0F;

// Doppler lines the image correction's map covers: -128..128.
constexpr int kMapLowLine = -128;
constexpr int kMapHighLine = 128;
using DopplerMap = std::array<std::int16_t, kMapHighLine - kMapLowLine + 1>;

// The sources of a record that may be read: SourceTotal, but never more than the record holds.
int sources_of(const input::SkyMapRecord& record) {
  return std::clamp<int>(record.SourceTotal, 0, input::kMaxPoints);
}

input::SourcePoint& point(input::SkyMapRecord& record, int i) {
  return record.Points[util::slot(i)];
}
const input::SourcePoint& point(const input::SkyMapRecord& record, int i) {
  return record.Points[util::slot(i)];
}

bool in_map(int line) { return line >= kMapLowLine && line <= kMapHighLine; }

// The source index on a Doppler line, 0 when none; lines outside the map are empty.
std::int16_t on_line(const DopplerMap& map, int line) {
  return in_map(line) ? map[static_cast<std::size_t>(line - kMapLowLine)] : std::int16_t{0};
}

// The store keeps amplitudes and error figures in signed 8 bits: larger values are held at the
// ends of that range instead of wrapping.
std::int8_t clamp_to_int8(int value) {
  return static_cast<std::int8_t>(std::clamp(value, -128, 127));
}

}  // namespace

bool record_passes(const input::SkyMapRecord& record, const options::RunOptions& opts) {
  return record.SourceTotal != 0 && record.PeakAmplitude - record.ReferenceLevel >= opts.CaseSNR;
}

void FILTER(input::SkyMapRecord& record, const options::RunOptions& opts,
            std::int16_t DopplerHalfWidth) {
  if (!record_passes(record, opts)) {
    record.SourceTotal = 0;
    return;
  }
  // A negative MaxDop counts back from the edge of the Doppler spectrum.
  const int max_doppler =
      opts.MaxDop >= 0 ? opts.MaxDop : DopplerHalfWidth - std::abs(static_cast<int>(opts.MaxDop));
  const int n = sources_of(record);
  for (int i = 1; i <= n; ++i) {
    input::SourcePoint& p = point(record, i);
    const int doppler = std::abs(static_cast<int>(p.DopplerNumber));
    const bool passes = doppler >= opts.MinDop && doppler <= max_doppler &&
                        p.Amplitude >= opts.SrcSNR && p.Error <= opts.SrcErr &&
                        record.PeakAmplitude - p.Amplitude <= opts.MinLobe;
    if (!passes) p.rejected = true;
  }
}

void CORRECT(input::SkyMapRecord& record, const options::RunOptions& opts,
             std::int16_t DopplerHalfWidth) {
  if (record.SourceTotal <= 0 || record.HeaderDigits.D(44) == 0 || opts.ImageCorrection != 1) {
    return;
  }
  const int n = sources_of(record);

  // Which source sits on each Doppler line (a later one replaces an earlier one). A source whose
  // Doppler number lies outside the map is left out of it.
  DopplerMap map{};
  for (int i = 1; i <= n; ++i) {
    const int line = point(record, i).DopplerNumber;
    if (in_map(line)) {
      map[static_cast<std::size_t>(line - kMapLowLine)] = static_cast<std::int16_t>(i);
    }
  }

  // The strongest echo not yet rejected; the first of equal amplitudes wins.
  int best_amplitude = 0;
  std::int16_t strongest = 0;
  for (int i = 1; i <= n; ++i) {
    const input::SourcePoint& p = point(record, i);
    if (p.rejected || p.Amplitude <= best_amplitude) continue;
    best_amplitude = p.Amplitude;
    strongest = p.DopplerNumber;
  }

  // Its spectral image lies half a spectrum away.
  const int image = strongest - ISGN(strongest) * DopplerHalfWidth;
  int occupied = 0;
  for (int k = image - 2; k <= image + 2; ++k) {
    if (on_line(map, k) != 0) ++occupied;
  }
  if (occupied == 0 || occupied == 5) return;

  // Sources with an occupied neighbour line near the image are rejected; the occupancy is that of
  // the map, which the rejections do not change.
  for (int k = image - 2; k <= image + 2; ++k) {
    const std::int16_t source = on_line(map, k);
    if (source == 0) continue;
    if (on_line(map, k - 1) != 0 || on_line(map, k + 1) != 0) point(record, source).rejected = true;
  }
}

float los_velocity(std::int16_t doppler_number, float resolution_hz, float frequency_hz) {
  // Line N stands for the middle of its Doppler cell: N - 0.5 above zero, N + 0.5 otherwise.
  const auto n = static_cast<float>(doppler_number);
  const float doppler_hz =
      doppler_number > 0 ? (n - 0.5F) * resolution_hz : (n + 0.5F) * resolution_hz;
  if (frequency_hz == 0.0F) return 0.0F;
  return -(doppler_hz * kSpeedOfLight) / (2.0F * frequency_hz);
}

namespace {

// source_direction with the sine of the edge zenith already taken (it is the record's).
bool direction_from_edge_sine(float map_x1, float map_x2, float edge_sine, float& zenith,
                              float& azimuth) {
  const float rho = std::sqrt(map_x1 * map_x1 + map_x2 * map_x2) / kMapEdgeRadius;
  const float sine = edge_sine * rho;
  // Beyond the map's edge there is no direction (and the arcsine no value).
  if (!(std::abs(sine) <= 1.0F)) return false;
  zenith = std::asin(sine) * util::kDegreesPerRadian;
  azimuth = util::ATAND2(-map_x1, map_x2);
  return true;
}

}  // namespace

bool source_direction(float map_x1, float map_x2, float edge_zenith, float& zenith,
                      float& azimuth) {
  return direction_from_edge_sine(map_x1, map_x2, util::sind(edge_zenith), zenith, azimuth);
}

void store_sources(const input::SkyMapRecord& record, const options::RunOptions& opts,
                   float resolution_hz, BinTable& bins, SourceStore& store) {
  const int n = sources_of(record);
  // The record's frequency and range decide its candidate bins once for all its sources.
  RecordBins record_in = record_bins(bins, opts, record.EdgeZenith, record.Frequency, record.Range);
  const float edge_sine = util::sind(record.EdgeZenith);
  for (int i = 1; i <= n; ++i) {
    const input::SourcePoint& p = point(record, i);
    if (p.rejected) continue;
    float zenith = 0.0F;
    float azimuth = 0.0F;
    if (!direction_from_edge_sine(p.MapX1, p.MapX2, edge_sine, zenith, azimuth)) continue;
    const int amplitude = p.Amplitude + record.AmplitudeOffset;
    const float velocity = los_velocity(p.DopplerNumber, resolution_hz, record.Frequency);

    BinNumbers list{};
    const int in_bins = PARTITION(bins, record_in, zenith, azimuth, list);
    if (in_bins <= 0) continue;

    const std::size_t k = take_slot(store);
    store.Zenith10[k] = static_cast<std::int16_t>(util::IROUND(zenith * 10.0F));
    store.Azimuth10[k] = static_cast<std::int16_t>(util::IROUND(azimuth * 10.0F));
    store.Amplitude[k] = clamp_to_int8(amplitude);
    store.SourceError[k] = clamp_to_int8(p.Error);
    store.LosVelocity[k] = velocity;
    store.Usable[k] = true;
    store.BinList[k] = list;  // the entries after the last bin are 0
  }
}

void SAVESOURCE(input::SkyMapRecord& record, const options::RunOptions& opts,
                std::int16_t& DopplerHalfWidth, BinTable& bins, SourceStore& store,
                util::Console& console) {
  if (record.SourceTotal <= 0) return;
  const float resolution_hz = input::DOPRES(record, opts, DopplerHalfWidth, console);
  store_sources(record, opts, resolution_hz, bins, store);
}

std::int16_t ISGN(std::int16_t n) { return static_cast<std::int16_t>((n > 0) - (n < 0)); }

}  // namespace qorv::sources
