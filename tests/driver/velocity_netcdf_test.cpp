// The netCDF file of whole runs read back with the C library: every cell that holds a value is a
// row of the CSV table of the same run, and every row is such a cell, at one and five threads.
#include "report/velocity_netcdf.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "options/settings_file.h"
#include "report/velocity_table.h"
#include "run_dir.h"
#include "support/capture_console.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "support/null_surface.h"
#include "util/calendar.h"
#include "util/output_commit.h"
#include "util/run_stop.h"
#include "util/text_field.h"

namespace qorv::driver {
namespace {

namespace fs = std::filesystem;

// Whether a temporary output file is in the working folder.
bool temporaries_left() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().filename().string().find(util::kTemporaryMark) != std::string::npos) {
      return true;
    }
  }
  return false;
}

const fs::path kCases = fs::path(QORV_SOURCE_DIR) / "tests/golden/cases";

std::vector<std::string> split_csv(const std::string& row) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = row.find(',', start);
    fields.push_back(row.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// A value as a comparable text: the float's shortest text, "" for NaN (an empty CSV field).
std::string value_text(float value) {
  if (std::isnan(value)) return {};
  return report::csv_real(value);
}

std::string csv_value_text(const std::string& field) {
  if (field.empty()) return {};
  float value = 0.0F;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  EXPECT_TRUE(error == std::errc{} && end == field.data() + field.size()) << field;
  return value_text(value);
}

// One cell of the file (or row of the table): time, bin and the data columns as texts.
using Cell = std::vector<std::string>;

void nc_ok(int status) { ASSERT_EQ(status, NC_NOERR) << nc_strerror(status); }

std::string text_attribute(int ncid, int var, const char* name) {
  std::size_t length = 0;
  if (nc_inq_attlen(ncid, var, name, &length) != NC_NOERR) return "<none>";
  std::string text(length, '\0');
  nc_get_att_text(ncid, var, name, text.data());
  return text;
}

// What the file says, read with the C library.
struct NetcdfContents {
  std::vector<Cell> cells;
  std::string station;
  float lat = 0.0F;
  float lon = 0.0F;
};

void read_netcdf(const std::string& path, NetcdfContents& out) {
  int ncid = -1;
  nc_ok(nc_open(path.c_str(), NC_NOWRITE, &ncid));
  int time_dim = -1;
  int bin_dim = -1;
  nc_ok(nc_inq_dimid(ncid, "time", &time_dim));
  nc_ok(nc_inq_dimid(ncid, "bin", &bin_dim));
  std::size_t times = 0;
  std::size_t bins = 0;
  nc_ok(nc_inq_dimlen(ncid, time_dim, &times));
  nc_ok(nc_inq_dimlen(ncid, bin_dim, &bins));
  out.station = text_attribute(ncid, NC_GLOBAL, "station");
  EXPECT_EQ(text_attribute(ncid, NC_GLOBAL, "Conventions"), "CF-1.8");
  EXPECT_EQ(text_attribute(ncid, NC_GLOBAL, "featureType"), "timeSeries");

  int var = -1;
  std::vector<double> time(times);
  nc_ok(nc_inq_varid(ncid, "time", &var));
  if (times > 0) nc_ok(nc_get_var_double(ncid, var, time.data()));
  std::vector<int> bin(bins);
  nc_ok(nc_inq_varid(ncid, "bin", &var));
  nc_ok(nc_get_var_int(ncid, var, bin.data()));
  std::vector<float> position(bins);
  nc_ok(nc_inq_varid(ncid, "lat", &var));
  nc_ok(nc_get_var_float(ncid, var, position.data()));
  out.lat = position[0];
  nc_ok(nc_inq_varid(ncid, "lon", &var));
  nc_ok(nc_get_var_float(ncid, var, position.data()));
  out.lon = position[0];

  std::vector<std::vector<float>> columns;
  std::vector<int> solutions(bins * times);
  for (const report::NetcdfColumn& c : report::kNetcdfColumns) {
    nc_ok(nc_inq_varid(ncid, c.name, &var));
    EXPECT_EQ(text_attribute(ncid, var, "units"), c.units) << c.name;
    std::vector<float> values(bins * times);
    if (std::strcmp(c.name, "solutions") == 0) {
      if (times > 0) nc_ok(nc_get_var_int(ncid, var, solutions.data()));
    } else if (times > 0) {
      nc_ok(nc_get_var_float(ncid, var, values.data()));
    }
    columns.push_back(std::move(values));
  }
  nc_ok(nc_close(ncid));

  for (std::size_t b = 0; b < bins; ++b) {
    for (std::size_t t = 0; t < times; ++t) {
      const std::size_t at = b * times + t;
      // A bin without a row in a record has the fill value everywhere.
      if (solutions[at] == -1) {
        for (const auto& values : columns) {
          if (&values != &columns[14]) {
            EXPECT_TRUE(std::isnan(values[at]));
          }
        }
        continue;
      }
      Cell cell{util::iso8601_utc(time[t]), std::to_string(bin[b])};
      for (std::size_t k = 0; k < columns.size(); ++k) {
        cell.push_back(k == 14 ? std::to_string(solutions[at]) : value_text(columns[k][at]));
      }
      out.cells.push_back(std::move(cell));
    }
  }
}

std::vector<Cell> table_cells(const std::string& table) {
  std::vector<Cell> cells;
  const std::vector<std::string> rows = test::text_lines(table);
  EXPECT_FALSE(rows.empty());
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = split_csv(rows[i]);
    EXPECT_EQ(f.size(), 27U);
    if (f.size() != 27U) continue;
    Cell cell{f[3], f[4]};
    for (std::size_t k = 5; k < 27; ++k) {
      if (k == 15) continue;  // the coordinate system: a text, a global attribute of the file
      cell.push_back(k == 20 ? f[k] : csv_value_text(f[k]));
    }
    cells.push_back(std::move(cell));
  }
  return cells;
}

class VelocityNetcdfRun : public RunDirTest {
 protected:
  // Runs the reference case `name` in the scratch folder, the table written to "table.csv" and
  // the netCDF file to "table.nc".
  void run(const std::string& name, int threads) {
    const fs::path dir = kCases / name;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().filename() != "expected") {
        fs::copy(entry.path(), entry.path().filename(), fs::copy_options::overwrite_existing);
      }
    }
    for (const char* f : {"DRIFT.DVL", "PRN", "table.csv", "table.nc"}) fs::remove(f);
    std::istringstream in(test::read_file(dir / "args"));
    std::string station;
    std::string data;
    std::string settings;
    in >> station >> data >> settings;
    test::CaptureConsole console;
    test::FakeClock clock{3600};
    test::NullSurface surface;
    auto ctx = std::make_unique<RunContext>(console, clock, surface);
    ctx->ids.StationCode = util::fixed_text(station, 5);
    ctx->ids.DataFileName = data;
    ctx->ids.SettingsFileName = settings;
    ctx->threads = threads;
    ctx->csv_file_name = "table.csv";
    ctx->netcdf_file_name = "table.nc";
    options::INPUT(ctx->ids.SettingsFileName, ctx->opts, console);
    options::READINPUT(ctx->opts, console);
    VEL(*ctx);
  }
};

// Every reference case that analyses sky maps: one bin or 25, intervals without sources (empty
// fields, NaN in the file), list and graph modes.
const std::vector<std::string> kAnalysisCases = {
    "distributions", "graph-day-change", "graph-xyz",       "polar-list",
    "real-dvl",      "std-velocities",   "tqs-dump-filter", "window-sectors"};

TEST_F(VelocityNetcdfRun, CellsAreTheRowsOfTheTable) {
  for (const std::string& name : kAnalysisCases) {
    for (int threads : {1, 5}) {
      SCOPED_TRACE(name + " at " + std::to_string(threads) + " threads");
      run(name, threads);
      const std::string table = test::read_file("table.csv");
      std::vector<Cell> rows = table_cells(table);
      NetcdfContents nc;
      read_netcdf("table.nc", nc);
      ASSERT_FALSE(rows.empty());
      std::sort(rows.begin(), rows.end());
      std::sort(nc.cells.begin(), nc.cells.end());
      EXPECT_EQ(nc.cells, rows);
      const std::vector<std::string> first = split_csv(test::text_lines(table)[1]);
      EXPECT_EQ(nc.station, first[0]);
      EXPECT_EQ(report::csv_real(nc.lat), first[1]);
      EXPECT_EQ(report::csv_real(nc.lon), first[2]);
      EXPECT_FALSE(temporaries_left());
    }
  }
}

TEST_F(VelocityNetcdfRun, WithoutTheTableTheFileIsTheSame) {
  run("window-sectors", 5);
  NetcdfContents with_table;
  read_netcdf("table.nc", with_table);
  fs::remove("table.nc");
  {
    test::CaptureConsole console;
    test::FakeClock clock{3600};
    test::NullSurface surface;
    auto ctx = std::make_unique<RunContext>(console, clock, surface);
    ctx->ids.StationCode = util::fixed_text("TST01", 5);
    ctx->ids.DataFileName = "data.sky";
    ctx->ids.SettingsFileName = "setup.onl";
    ctx->threads = 5;
    ctx->netcdf_file_name = "alone.nc";
    options::INPUT(ctx->ids.SettingsFileName, ctx->opts, console);
    options::READINPUT(ctx->opts, console);
    VEL(*ctx);
  }
  NetcdfContents alone;
  read_netcdf("alone.nc", alone);
  EXPECT_EQ(alone.cells, with_table.cells);
  EXPECT_FALSE(with_table.cells.empty());
}

// A run that stops on a bad data line leaves the file that was there.
TEST_F(VelocityNetcdfRun, ARunThatFailsLeavesTheOldFile) {
  run("window-sectors", 1);
  test::write_file("table.nc", "the file of an earlier run\n");
  std::string data = test::read_file("data.sky");
  // A letter in a number field of the last data line numbered 1 ("    1  40.0 ...").
  const std::size_t last = data.rfind("\n    1  ");
  ASSERT_NE(last, std::string::npos);
  data[last + 8] = 'X';
  test::write_file("data.sky", data);
  for (int threads : {1, 5}) {
    SCOPED_TRACE(threads);
    bool stopped = false;
    try {
      test::CaptureConsole console;
      test::FakeClock clock{3600};
      test::NullSurface surface;
      auto ctx = std::make_unique<RunContext>(console, clock, surface);
      ctx->ids.StationCode = util::fixed_text("TST01", 5);
      ctx->ids.DataFileName = "data.sky";
      ctx->ids.SettingsFileName = "setup.onl";
      ctx->threads = threads;
      ctx->netcdf_file_name = "table.nc";
      options::INPUT(ctx->ids.SettingsFileName, ctx->opts, console);
      options::READINPUT(ctx->opts, console);
      VEL(*ctx);
    } catch (const util::RunStop& stop) {
      stopped = true;
      EXPECT_EQ(stop.status, util::ExitStatus::kInputConversion) << stop.message;
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(test::read_file("table.nc"), "the file of an earlier run\n");
    EXPECT_FALSE(temporaries_left());
  }
}

}  // namespace
}  // namespace qorv::driver
