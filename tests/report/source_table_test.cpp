// The source table's rows, byte for byte.
#include "report/source_table.h"

#include <gtest/gtest.h>

#include <string>

#include "listing_fixture.h"

namespace qorv::report {
namespace {

using sources::SourceRow;
using sources::SourceStatus;

input::SourcePoint point(float x1, float x2, int doppler, int error) {
  input::SourcePoint p;
  p.MapX1 = x1;
  p.MapX2 = x2;
  p.DopplerNumber = static_cast<std::int16_t>(doppler);
  p.Error = static_cast<std::int16_t>(error);
  return p;
}

SourceRow told(SourceStatus status, bool on_map, float zenith, float azimuth, float velocity,
               int amplitude, std::initializer_list<int> bins) {
  SourceRow row;
  row.status = status;
  row.on_map = on_map;
  row.zenith_deg = zenith;
  row.azimuth_deg = azimuth;
  row.los_velocity_mps = velocity;
  row.amplitude_db = amplitude;
  for (int b : bins)
    row.bins[static_cast<std::size_t>(row.bin_count++)] = static_cast<std::uint8_t>(b);
  return row;
}

TEST(SourceTable, RowsAsWritten) {
  // A stored source in two bins, one beyond the map's edge, a rejected record's source with its
  // velocity, a station code that needs quotes, a record in an interval started on the grid.
  const std::string a = source_row_prefix("KR835", iso_time("2024 099 16:09:13"),
                                          iso_time("2024 099 16:09:13"), 4.3F, 150.0F);
  const std::string b = source_row_prefix("A,B  ", iso_time("2010 231 07:05:00"),
                                          iso_time("2010 231 07:00:00"), 0.5F, 97.5F);
  std::string out(kSourceTableHeader);
  out += "\r\n";
  append_source_row(out, a, point(-3.5F, 2.0F, -7, 3),
                    told(SourceStatus::kStored, true, 11.65393F, 60.25512F, 81.58F, 31, {1, 2}));
  append_source_row(out, a, point(0.0F, 45.0F, 1, 0),
                    told(SourceStatus::kOffMap, false, 0.0F, 0.0F, -2.99792448F, -4, {}));
  append_source_row(out, b, point(0.0F, 0.0F, 0, 12),
                    told(SourceStatus::kRecord, true, 0.0F, 0.0F, 0.0F, 20, {}));
  append_source_row(out, b, point(10.0F, -0.1F, 64, 1),
                    told(SourceStatus::kStoreFull, true, 14.47751F, 269.4271F, -1.0E7F, 127, {25}));
  testing::expect_golden(out, "source_table.csv");
  EXPECT_EQ(iso_time("                 "), "");
}

}  // namespace
}  // namespace qorv::report
