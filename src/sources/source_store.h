// The accepted sources of the current velocity interval, and the steps that select, correct and
// store the sources of each record.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/sky_map.h"
#include "options/run_options.h"
#include "sources/bins.h"
#include "util/console.h"
#include "util/field_list.h"

namespace qorv::sources {

inline constexpr int kMaxSources = 2000;

// Index s - 1 holds source s (s = 1..SourceCount).
struct SourceStore {
  std::int32_t SourceCount = 0;
  std::array<std::int16_t, kMaxSources> Zenith10{};   // tenths of a degree
  std::array<std::int16_t, kMaxSources> Azimuth10{};  // tenths of a degree, clockwise from North
  std::array<std::int8_t, kMaxSources> Amplitude{};   // dB, the record's offset added
  std::array<std::int8_t, kMaxSources> SourceError{};
  std::array<float, kMaxSources> LosVelocity{};  // m/s, positive away from the sounder
  std::array<bool, kMaxSources> Usable{};
  std::array<BinNumbers, kMaxSources> BinList{};  // ended by 0 when fewer than 25
};

// The slot (0-based) of the next source the store takes: the store keeps at most 2000 sources,
// every further one overwrites the last.
inline std::size_t take_slot(SourceStore& store) {
  store.SourceCount = std::clamp(store.SourceCount + 1, 1, kMaxSources);
  return static_cast<std::size_t>(store.SourceCount - 1);
}

// What a copy of the store holds: the count and the first SourceCount sources of every field (a
// closed interval is handed to a worker thread so).
using StoredSourceFields =
    util::CountedFields<&SourceStore::SourceCount, &SourceStore::Zenith10, &SourceStore::Azimuth10,
                        &SourceStore::Amplitude, &SourceStore::SourceError,
                        &SourceStore::LosVelocity, &SourceStore::Usable, &SourceStore::BinList>;
static_assert(util::field_count<SourceStore>() == StoredSourceFields::size,
              "every field of SourceStore is in StoredSourceFields");

// What became of one source of a record: stored, or the first reason it was not, in the order the
// steps test them (the record's own limit, the five source limits, the image correction, the
// map's edge, the bins) and kStoreFull when it took the place of the interval's last stored
// source (the store was full).
enum class SourceStatus : std::uint8_t {
  kStored,
  kRecord,      // the record failed its signal-to-noise limit (CaseSNR)
  kDopplerMin,  // abs(DopplerNumber) < MinDop
  kDopplerMax,  // abs(DopplerNumber) beyond the Doppler limit
  kAmplitude,   // Amplitude < SrcSNR
  kError,       // Error > SrcErr
  kLobe,        // PeakAmplitude - Amplitude > MinLobe
  kImage,       // rejected by the image correction
  kOffMap,      // beyond the map's edge: no direction
  kNoBin,       // in no frequency-range bin
  kStoreFull,   // stored in the last slot of a full store, in the place of the source there
};
inline constexpr int kSourceStatusCount = 11;
// The status as the source table writes it: "stored", "record", "doppler_min", ...
std::string_view status_name(SourceStatus status);

// One source of a record as the steps saw it: its status and the values derived from it where
// they are defined (a rejected source keeps its direction and velocity, so that it can be drawn).
struct SourceRow {
  int index = 0;  // 1.. in the record
  SourceStatus status = SourceStatus::kStored;
  bool on_map = false;  // the direction is defined
  float zenith_deg = 0.0F;
  float azimuth_deg = 0.0F;
  float los_velocity_mps = 0.0F;
  int amplitude_db = 0;  // the record's amplitude offset added
  int bin_count = 0;     // the bins the source was counted in (stored sources only)
  BinNumbers bins{};
};

// Told every source of every record that goes through extract_sources with a sink, in record
// order.
class SourceSink {
 public:
  virtual ~SourceSink() = default;
  // `record` is the record as the steps left it (frequency in Hz, range in metres); `point` the
  // source as read (its rejected mark set by the steps).
  virtual void source(const input::SkyMapRecord& record, const input::SourcePoint& point,
                      const SourceRow& row) = 0;
};

// FILTER, CORRECT and SAVESOURCE for the current record; returns how many sources the store took
// (those beyond a full store included). With a sink, every source of the record is told with its
// status, by the same steps (the same tests, the same arithmetic, the same bins); without one,
// the steps do no work for the sink. A record that fails its own limit keeps its sources out of
// the store as always; for the sink its Doppler resolution is still taken (without its console
// lines and without changing DopplerHalfWidth) so that their velocities are told.
int extract_sources(input::SkyMapRecord& record, const options::RunOptions& opts,
                    std::int16_t& DopplerHalfWidth, BinTable& bins, SourceStore& store,
                    util::Console& console, SourceSink* sink);

// FILTER's test of the record as a whole: false when it has no sources or its peak stands less
// than CaseSNR above its reference level (FILTER then drops every source).
bool record_passes(const input::SkyMapRecord& record, const options::RunOptions& opts);
// FILTER: rejects the record, or single sources, by the amplitude, Doppler and error limits.
void FILTER(input::SkyMapRecord& record, const options::RunOptions& opts,
            std::int16_t DopplerHalfWidth);
// CORRECT: rejects the sources around the spectral image of the strongest echo.
void CORRECT(input::SkyMapRecord& record, const options::RunOptions& opts,
             std::int16_t DopplerHalfWidth);
// SAVESOURCE: appends the record's remaining sources to the store (evaluates DOPRES first);
// returns how many the store took.
int SAVESOURCE(input::SkyMapRecord& record, const options::RunOptions& opts,
               std::int16_t& DopplerHalfWidth, BinTable& bins, SourceStore& store,
               util::Console& console);
// ISGN: -1, 0 or 1.
std::int16_t ISGN(std::int16_t n);

// The steps of SAVESOURCE, usable on their own.

// Line-of-sight velocity, m/s, of a source on Doppler line `doppler_number` for a Doppler
// resolution in Hz and a sounding frequency in Hz; 0 when the frequency is 0.
float los_velocity(std::int16_t doppler_number, float resolution_hz, float frequency_hz);
// Zenith angle and azimuth, degrees, of a map position; false when the position lies beyond the
// map's edge (the sine of the zenith would exceed 1), which leaves both untouched.
bool source_direction(float map_x1, float map_x2, float edge_zenith, float& zenith, float& azimuth);
// The first of the five source limits a source fails (kStored when it passes them all), for the
// Doppler limit `max_doppler` of FILTER.
SourceStatus limit_status(const input::SourcePoint& point, const input::SkyMapRecord& record,
                          const options::RunOptions& opts, int max_doppler);
// SAVESOURCE for a Doppler resolution already known (Hz); returns how many sources the store took.
int store_sources(const input::SkyMapRecord& record, const options::RunOptions& opts,
                  float resolution_hz, BinTable& bins, SourceStore& store);

}  // namespace qorv::sources
