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
#include <string>
#include <vector>

#include "report/velocity_table.h"
#include "support/files.h"
#include "threaded_run.h"
#include "util/calendar.h"
#include "util/run_stop.h"

namespace qorv::driver {
namespace {

namespace fs = std::filesystem;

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
    const std::vector<std::string> f = csv_fields(rows[i]);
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

class VelocityNetcdfRun : public ThreadedRun {
 protected:
  // The run of the reference case `name` in the scratch folder, the table written to "table.csv"
  // and the netCDF file to "table.nc".
  static RunPlan case_run(const std::string& name) {
    RunPlan plan = reference_case(name);
    plan.netcdf = "table.nc";
    return plan;
  }
};

// Every reference case that analyses sky maps: one bin or 25, intervals without sources (empty
// fields, NaN in the file), list and graph modes.
const std::vector<std::string> kAnalysisCases = {
    "distributions", "graph-day-change", "graph-xyz",       "polar-list",
    "real-dvl",      "std-velocities",   "tqs-dump-filter", "window-sectors"};

TEST_F(VelocityNetcdfRun, CellsAreTheRowsOfTheTable) {
  for (const std::string& name : kAnalysisCases) {
    SCOPED_TRACE(name);
    // At one and five threads, the data from the file and through a FIFO.
    run_every_way(case_run(name), [](const RunResult& r) {
      ASSERT_FALSE(r.stopped) << r.message;
      std::vector<Cell> rows = table_cells(r.table);
      NetcdfContents nc;
      read_netcdf("table.nc", nc);
      ASSERT_FALSE(rows.empty());
      std::sort(rows.begin(), rows.end());
      std::sort(nc.cells.begin(), nc.cells.end());
      EXPECT_EQ(nc.cells, rows);
      const std::vector<std::string> first = csv_fields(test::text_lines(r.table)[1]);
      EXPECT_EQ(nc.station, first[0]);
      EXPECT_EQ(report::csv_real(nc.lat), first[1]);
      EXPECT_EQ(report::csv_real(nc.lon), first[2]);
      EXPECT_FALSE(test::temporaries_left());
    });
  }
}

TEST_F(VelocityNetcdfRun, WithoutTheTableTheFileIsTheSame) {
  RunPlan plan = case_run("window-sectors");
  run_plan(5, plan);
  NetcdfContents with_table;
  read_netcdf("table.nc", with_table);
  fs::remove("table.nc");
  plan.table.clear();
  plan.netcdf = "alone.nc";
  run_every_way(plan, [&with_table](const RunResult&) {
    NetcdfContents alone;
    read_netcdf("alone.nc", alone);
    EXPECT_EQ(alone.cells, with_table.cells);
  });
  EXPECT_FALSE(with_table.cells.empty());
}

// A run that stops on a bad data line leaves the file that was there.
TEST_F(VelocityNetcdfRun, ARunThatFailsLeavesTheOldFile) {
  RunPlan plan = case_run("window-sectors");
  run_plan(1, plan);
  test::write_file("table.nc", "the file of an earlier run\n");
  std::string data = test::read_file(plan.data);
  // A letter in a number field of the last data line numbered 1 ("    1  40.0 ...").
  const std::size_t last = data.rfind("\n    1  ");
  ASSERT_NE(last, std::string::npos);
  data[last + 8] = 'X';
  test::write_file(plan.data, data);
  plan.table.clear();
  plan.remove_outputs = false;
  for (bool fifo : {false, true}) {
    through_fifo_ = fifo;
    for (int threads : {1, 5}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, fifo " << fifo);
      const RunResult r = run_plan(threads, plan);
      EXPECT_TRUE(r.stopped);
      EXPECT_EQ(r.status, static_cast<int>(util::ExitStatus::kInputConversion)) << r.message;
      EXPECT_EQ(test::read_file("table.nc"), "the file of an earlier run\n");
      EXPECT_FALSE(test::temporaries_left());
    }
  }
}

}  // namespace
}  // namespace qorv::driver
