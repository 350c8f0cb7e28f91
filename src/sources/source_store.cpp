// Source extraction: the limits, the image correction and the storing of each record's sources.
#include "sources/source_store.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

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

SourceStatus limit_status(const input::SourcePoint& p, const input::SkyMapRecord& record,
                          const options::RunOptions& opts, int max_doppler) {
  const int doppler = std::abs(static_cast<int>(p.DopplerNumber));
  if (doppler < opts.MinDop) return SourceStatus::kDopplerMin;
  if (doppler > max_doppler) return SourceStatus::kDopplerMax;
  if (p.Amplitude < opts.SrcSNR) return SourceStatus::kAmplitude;
  if (p.Error > opts.SrcErr) return SourceStatus::kError;
  if (record.PeakAmplitude - p.Amplitude > opts.MinLobe) return SourceStatus::kLobe;
  return SourceStatus::kStored;
}

namespace {

// The statuses of a record's sources, as far as the steps have decided them.
using RecordStatuses = std::array<SourceStatus, input::kMaxPoints>;

// FILTER; with `statuses`, the limit each source failed goes there.
template <bool kTell>
void filter_sources(input::SkyMapRecord& record, const options::RunOptions& opts,
                    std::int16_t DopplerHalfWidth, RecordStatuses* statuses) {
  if (!record_passes(record, opts)) {
    if constexpr (kTell) statuses->fill(SourceStatus::kRecord);
    record.SourceTotal = 0;
    return;
  }
  // A negative MaxDop counts back from the edge of the Doppler spectrum.
  const int max_doppler =
      opts.MaxDop >= 0 ? opts.MaxDop : DopplerHalfWidth - std::abs(static_cast<int>(opts.MaxDop));
  const int n = sources_of(record);
  for (int i = 1; i <= n; ++i) {
    input::SourcePoint& p = point(record, i);
    const SourceStatus status = limit_status(p, record, opts, max_doppler);
    if (status != SourceStatus::kStored) p.rejected = true;
    if constexpr (kTell) (*statuses)[util::slot(i)] = status;
  }
}

}  // namespace

void FILTER(input::SkyMapRecord& record, const options::RunOptions& opts,
            std::int16_t DopplerHalfWidth) {
  filter_sources<false>(record, opts, DopplerHalfWidth, nullptr);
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

namespace {

// store_sources for the first n sources of the record; with a sink, every one of them is told
// (`statuses` holds what FILTER and CORRECT decided). `dropped`: the record failed its own limit,
// none of its sources goes further.
template <bool kTell>
int store_record(const input::SkyMapRecord& record, int n, bool dropped,
                 const options::RunOptions& opts, float resolution_hz, BinTable& bins,
                 SourceStore& store, const RecordStatuses* statuses, SourceSink* sink) {
  // The record's frequency and range decide its candidate bins once for all its sources.
  RecordBins record_in = record_bins(bins, opts, record.EdgeZenith, record.Frequency, record.Range);
  const float edge_sine = util::sind(record.EdgeZenith);
  int taken = 0;
  for (int i = 1; i <= n; ++i) {
    const input::SourcePoint& p = point(record, i);
    // Without a sink a source that goes no further costs nothing more.
    if constexpr (!kTell) {
      if (dropped || p.rejected) continue;
    }
    float zenith = 0.0F;
    float azimuth = 0.0F;
    const bool on_map = direction_from_edge_sine(p.MapX1, p.MapX2, edge_sine, zenith, azimuth);
    const int amplitude = p.Amplitude + record.AmplitudeOffset;
    const float velocity = los_velocity(p.DopplerNumber, resolution_hz, record.Frequency);
    [[maybe_unused]] SourceRow row;
    if constexpr (kTell) {
      row.index = i;
      row.status = (*statuses)[util::slot(i)];
      // A source CORRECT took for an image passed every limit before it.
      if (p.rejected && row.status == SourceStatus::kStored) row.status = SourceStatus::kImage;
      row.amplitude_db = amplitude;
      row.los_velocity_mps = velocity;
      row.on_map = on_map;
      row.zenith_deg = zenith;
      row.azimuth_deg = azimuth;
    }
    if (dropped || p.rejected) {
      if constexpr (kTell) sink->source(record, p, row);
      continue;
    }
    if (!on_map) {
      if constexpr (kTell) {
        row.status = SourceStatus::kOffMap;
        sink->source(record, p, row);
      }
      continue;
    }

    BinNumbers list{};
    const int in_bins = PARTITION(bins, record_in, zenith, azimuth, list);
    if (in_bins <= 0) {
      if constexpr (kTell) {
        row.status = SourceStatus::kNoBin;
        sink->source(record, p, row);
      }
      continue;
    }

    const bool full = store.SourceCount >= kMaxSources;
    const std::size_t k = take_slot(store);
    ++taken;
    store.Zenith10[k] = static_cast<std::int16_t>(util::IROUND(zenith * 10.0F));
    store.Azimuth10[k] = static_cast<std::int16_t>(util::IROUND(azimuth * 10.0F));
    store.Amplitude[k] = clamp_to_int8(amplitude);
    store.SourceError[k] = clamp_to_int8(p.Error);
    store.LosVelocity[k] = velocity;
    store.Usable[k] = true;
    store.BinList[k] = list;  // the entries after the last bin are 0
    if constexpr (kTell) {
      row.status = full ? SourceStatus::kStoreFull : SourceStatus::kStored;
      row.bin_count = in_bins;
      row.bins = list;
      sink->source(record, p, row);
    }
  }
  return taken;
}

// The Doppler resolution of a record for its sink alone: no console lines, DopplerHalfWidth kept.
float quiet_resolution(const input::SkyMapRecord& record, const options::RunOptions& opts,
                       std::int16_t DopplerHalfWidth) {
  class Quiet final : public util::Console {
   public:
    void line(std::string_view /*text*/) override {}
    void text(std::string_view /*text*/) override {}
    std::string read_line() override { return {}; }
    void note(std::string_view /*text*/) override {}
  } quiet;
  std::int16_t half_width = DopplerHalfWidth;
  return input::DOPRES(record, opts, half_width, quiet);
}

}  // namespace

int store_sources(const input::SkyMapRecord& record, const options::RunOptions& opts,
                  float resolution_hz, BinTable& bins, SourceStore& store) {
  return store_record<false>(record, sources_of(record), false, opts, resolution_hz, bins, store,
                             nullptr, nullptr);
}

int SAVESOURCE(input::SkyMapRecord& record, const options::RunOptions& opts,
               std::int16_t& DopplerHalfWidth, BinTable& bins, SourceStore& store,
               util::Console& console) {
  if (record.SourceTotal <= 0) return 0;
  const float resolution_hz = input::DOPRES(record, opts, DopplerHalfWidth, console);
  return store_sources(record, opts, resolution_hz, bins, store);
}

int extract_sources(input::SkyMapRecord& record, const options::RunOptions& opts,
                    std::int16_t& DopplerHalfWidth, BinTable& bins, SourceStore& store,
                    util::Console& console, SourceSink* sink) {
  if (sink == nullptr) {
    FILTER(record, opts, DopplerHalfWidth);
    CORRECT(record, opts, DopplerHalfWidth);
    return SAVESOURCE(record, opts, DopplerHalfWidth, bins, store, console);
  }
  const std::int16_t read_total = record.SourceTotal;
  RecordStatuses statuses{};
  filter_sources<true>(record, opts, DopplerHalfWidth, &statuses);
  if (record.SourceTotal == 0) {
    // FILTER dropped the record (or it had no sources): none reaches the store, every one is
    // told with its direction and velocity.
    const int n = std::clamp<int>(read_total, 0, input::kMaxPoints);
    if (n == 0) return 0;
    const float resolution_hz = quiet_resolution(record, opts, DopplerHalfWidth);
    store_record<true>(record, n, true, opts, resolution_hz, bins, store, &statuses, sink);
    return 0;
  }
  CORRECT(record, opts, DopplerHalfWidth);
  const int n = sources_of(record);
  const float resolution_hz = input::DOPRES(record, opts, DopplerHalfWidth, console);
  return store_record<true>(record, n, false, opts, resolution_hz, bins, store, &statuses, sink);
}

std::string_view status_name(SourceStatus status) {
  switch (status) {
    case SourceStatus::kStored:
      return "stored";
    case SourceStatus::kRecord:
      return "record";
    case SourceStatus::kDopplerMin:
      return "doppler_min";
    case SourceStatus::kDopplerMax:
      return "doppler_max";
    case SourceStatus::kAmplitude:
      return "amplitude";
    case SourceStatus::kError:
      return "error";
    case SourceStatus::kLobe:
      return "lobe";
    case SourceStatus::kImage:
      return "image";
    case SourceStatus::kOffMap:
      return "off_map";
    case SourceStatus::kNoBin:
      return "no_bin";
    case SourceStatus::kStoreFull:
      return "store_full";
  }
  return "stored";
}

std::int16_t ISGN(std::int16_t n) { return static_cast<std::int16_t>((n > 0) - (n < 0)); }

}  // namespace qorv::sources
