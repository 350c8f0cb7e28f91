// The source table of a run (qorv --sources), and its velocity table (qorv --csv), read back for
// the sky maps: the sources of the velocity intervals chosen, and the drift fitted to each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorv::figure {

// A page holds at most this many intervals.
inline constexpr std::size_t kSkyPanels = 12;

// One source as the sky map draws it: its direction, its line-of-sight velocity and whether the
// store kept it (`reason` indexes SkyInterval::reasons otherwise).
struct SkySource {
  float zenith_deg = 0.0F;
  float azimuth_deg = 0.0F;
  float los_velocity_mps = 0.0F;
  bool stored = false;
  std::uint8_t reason = 0;
};

// The horizontal drift of an interval's reported bin, from the velocity table.
struct SkyDrift {
  bool known = false;
  int bin = 0;
  double speed_mps = 0.0;    // vh_mps
  double azimuth_deg = 0.0;  // az_deg, from North towards East
};

// Why sources of an interval were not stored, in the order the statuses are first met.
struct SkyReason {
  std::string status;
  long long count = 0;
};

struct SkyInterval {
  std::string station;
  std::string start_text;          // the interval_start column, as written
  double start_s = 0.0;            // seconds since 1970-01-01 00:00 UTC
  double end_s = 0.0;              // the time of its last record
  std::vector<SkySource> sources;  // those with a direction
  long long total = 0;             // every row, with or without a direction
  long long stored = 0;
  std::vector<SkyReason> reasons;
  SkyDrift drift;
};

// Which intervals a page shows: the one holding `at_s` (the last that starts at or before it), or
// those starting from `from_s` to `to_s` (either may be open), or else the first ones.
struct SkySelection {
  std::optional<double> at_s;
  std::optional<double> from_s;
  std::optional<double> to_s;
};

struct SkyRead {
  std::vector<SkyInterval> intervals;  // at most kSkyPanels, in file order
  bool more = false;  // the selection takes more intervals than the page's kSkyPanels
};

// A failure to read a table: the file, and either the system's error number or a reason.
struct SkyTableError {
  std::string path;
  int error_number = 0;
  std::string reason;
};

// Reads the source table at `path`, by its column names, keeping the intervals the selection
// takes. False when the file cannot be read or is no source table.
bool read_sky_sources(const std::string& path, const SkySelection& selection, SkyRead& out,
                      SkyTableError& error);
// Gives each interval the drift of its first row in the velocity table at `path` that has one
// (the same station and start time). False when the file cannot be read or is no velocity table.
bool read_sky_drift(const std::string& path, std::vector<SkyInterval>& intervals,
                    SkyTableError& error);

// The fields of a CSV row (RFC 4180 quotes, no line ends inside).
std::vector<std::string> csv_fields(std::string_view row);

}  // namespace qorv::figure
