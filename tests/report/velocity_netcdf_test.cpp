// The netCDF writer on rows made up for it: records over several blocks, bins left out of a
// record, a time that comes back, and a file that cannot be made.
#include "report/velocity_netcdf.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/scratch_dir.h"
#include "util/calendar.h"
#include "util/run_stop.h"

namespace qorv::report {
namespace {

namespace fs = std::filesystem;

const NetcdfRunInfo kInfo{"KR835", "zuxsetup.onl", "9.9"};

// A table row of bin `bin` at `seconds`, its Vx median `vx` ("" for none) and `solutions`.
std::string row(double seconds, int bin, const std::string& vx, int solutions) {
  // Just the time, bin, vx and solutions columns vary; the other fields are constants, so the
  // tests can tell rows apart by these four alone. An empty `vx` leaves two commas side by side,
  // which is how a bin without a median is written.
  std::string r = "KR835,33.4,126.3," + util::iso8601_utc(seconds) + "," + std::to_string(bin);
  r += "," + vx + ",1.5,2,0.5,45,3,2.5,0.25,-0.5,0.125,Geo,150,615,4.3,4.65,";
  r += std::to_string(solutions) + ",44.9,10.4,150,615,4.3,4.65";
  return r;
}

// `vx` and `solutions` are flat arrays with the bin as the outer dimension: bin b (from 1) at
// record t is at (b - 1) * times + t. With 3 bins and 10 records, bin 2 of record 4 is element 14.
struct Read {
  std::size_t times = 0;
  std::size_t bins = 0;
  std::vector<double> time;
  std::vector<float> vx;
  std::vector<int> solutions;
};

// Both dimension lengths are needed before the arrays are sized, since the nc_get_var calls fill a
// whole variable through a bare pointer and know nothing of the vector's length.
Read read_back(const std::string& path) {
  Read r;
  int ncid = -1;
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &ncid), NC_NOERR);
  int dim = -1;
  nc_inq_dimid(ncid, "time", &dim);
  nc_inq_dimlen(ncid, dim, &r.times);
  nc_inq_dimid(ncid, "bin", &dim);
  nc_inq_dimlen(ncid, dim, &r.bins);
  r.time.resize(r.times);
  r.vx.resize(r.times * r.bins);
  r.solutions.resize(r.times * r.bins);
  int var = -1;
  nc_inq_varid(ncid, "time", &var);
  nc_get_var_double(ncid, var, r.time.data());
  nc_inq_varid(ncid, "vx_mps", &var);
  nc_get_var_float(ncid, var, r.vx.data());
  nc_inq_varid(ncid, "solutions", &var);
  nc_get_var_int(ncid, var, r.solutions.data());
  nc_close(ncid);
  return r;
}

TEST(VelocityNetcdf, RecordsAcrossBlocksKeepTheirBinsAndGaps) {
  const test::InScratchDir dir("netcdf");
  const double start = util::utc_seconds(2024, 99, 0, 0, 0);
  // Two full blocks and a third of only 7 records, so the test also covers a last block that is
  // not filled when the file is closed.
  const std::size_t records = 2 * VelocityNetcdf::kBlockTimes + 7;
  {
    VelocityNetcdf nc;
    nc.open("year.nc", kInfo, 3);
    for (std::size_t t = 0; t < records; ++t) {
      const double time = start + 120.0 * static_cast<double>(t);
      nc.row(row(time, 1, std::to_string(t), 5));
      // Bin 2 only in every other record, bin 3 reported without solutions.
      if (t % 2 == 0) nc.row(row(time, 2, "-" + std::to_string(t), 7));
      nc.row(row(time, 3, "", 0));
    }
    // The same start again, and a bin already in the record: two more records.
    const double last = start + 120.0 * static_cast<double>(records - 1);
    // This time is one step past the loop's last record, so the first row begins record `records`.
    // The second has the same time and bin and must begin a further one rather than overwrite the
    // first.
    nc.row(row(last + 120.0, 1, "1", 1));
    nc.row(row(last + 120.0, 1, "2", 2));
    // Until close() the rows are in a temporary file and the final name does not exist yet.
    EXPECT_TRUE(test::temporaries_left());
    EXPECT_FALSE(fs::exists("year.nc"));
    nc.close();
  }
  EXPECT_FALSE(test::temporaries_left());
  const Read r = read_back("year.nc");
  ASSERT_EQ(r.bins, 3U);
  ASSERT_EQ(r.times, records + 2);
  for (std::size_t t = 0; t < records; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(r.time[t], start + 120.0 * static_cast<double>(t));
    EXPECT_EQ(r.vx[t], static_cast<float>(t));
    EXPECT_EQ(r.solutions[t], 5);
    if (t % 2 == 0) {
      EXPECT_EQ(r.vx[r.times + t], -static_cast<float>(t));
      EXPECT_EQ(r.solutions[r.times + t], 7);
    } else {
      // A bin with no row in the record reads back as NaN and -1 solutions, whereas bin 3, which
      // had a row without a median, gives NaN and 0. The count is what tells the two apart.
      EXPECT_TRUE(std::isnan(r.vx[r.times + t]));
      EXPECT_EQ(r.solutions[r.times + t], -1);
    }
    EXPECT_TRUE(std::isnan(r.vx[2 * r.times + t]));
    EXPECT_EQ(r.solutions[2 * r.times + t], 0);
  }
  EXPECT_EQ(r.time[records], r.time[records + 1]);
  EXPECT_EQ(r.vx[records], 1.0F);
  EXPECT_EQ(r.vx[records + 1], 2.0F);
  // Bin 2 had no row in the added records, so nothing from an earlier record may show up here.
  EXPECT_TRUE(std::isnan(r.vx[r.times + records]));
}

TEST(VelocityNetcdf, AFileNotClosedLeavesWhatWasThere) {
  const test::InScratchDir dir("netcdf");
  test::write_file("year.nc", "old");
  {
    // The inner scope destroys the writer without close(), as when a run stops early. The
    // destructor has to remove the temporary file and leave the existing one alone.
    VelocityNetcdf nc;
    nc.open("year.nc", kInfo, 1);
    nc.row(row(0.0, 1, "1", 1));
  }
  EXPECT_EQ(test::read_file("year.nc"), "old");
  EXPECT_FALSE(test::temporaries_left());
}

TEST(VelocityNetcdf, AFileThatCannotBeMadeStopsTheRun) {
  const test::InScratchDir dir("netcdf");
  VelocityNetcdf nc;
  try {
    nc.open("no/such/folder/year.nc", kInfo, 1);
    // FAIL() returns from the test at once, so the check after the handler runs only when the stop
    // was thrown.
    FAIL() << "no stop";
  } catch (const util::RunStop& stop) {
    EXPECT_EQ(stop.status, util::ExitStatus::kWriteFailed);
    EXPECT_EQ(stop.message,
              "qorv: cannot write 'no/such/folder/year.nc': No such file or directory");
  }
  EXPECT_FALSE(nc.is_open());
}

}  // namespace
}  // namespace qorv::report
