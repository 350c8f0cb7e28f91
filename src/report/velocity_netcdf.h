// The velocity table as a CF-1.8 netCDF-4 file (--netcdf FILE): one time series per bin of the
// run, written from the very rows of the CSV table, so both say the same numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/output_commit.h"

namespace qorv::report {

// What the file says of its run (global attributes).
struct NetcdfRunInfo {
  std::string station;        // the station code, trailing blanks gone
  std::string settings_file;  // the settings file as named on the command line
  std::string version;        // the program's version
};

// The numeric columns of the velocity table that become data variables, in table order: name,
// units (UDUNITS) and long name.
struct NetcdfColumn {
  const char* name;
  const char* units;
  const char* long_name;
};
inline constexpr std::size_t kNetcdfDataColumns = 21;
extern const std::array<NetcdfColumn, kNetcdfDataColumns> kNetcdfColumns;

// The file is made under a temporary name beside its own (util::OutputCommit) and renamed into
// place when it is complete, so a run that fails or is stopped leaves what was there before.
// Records go along the unlimited dimension `time`, written a block of kBlockTimes at a time: memory
// stays the same however long the run. Every failure of the library or the system stops the run
// with exit status 6, naming the file ("qorv: cannot write 'year.nc': <reason>").
class VelocityNetcdf {
 public:
  // Records of the time dimension kept before they are written (and the chunk length).
  static constexpr std::size_t kBlockTimes = 512;

  VelocityNetcdf() = default;
  // A file not closed is abandoned: the temporary file is removed.
  ~VelocityNetcdf();
  VelocityNetcdf(const VelocityNetcdf&) = delete;
  VelocityNetcdf& operator=(const VelocityNetcdf&) = delete;

  // Starts the file `path` with the bins 1..bin_count (at least 1).
  void open(const std::string& path, const NetcdfRunInfo& info, int bin_count);
  bool is_open() const { return ncid_ >= 0; }
  // Adds a row of the velocity table (as velocity_table_row gives it, without its line end). A
  // row whose time differs from the record's, or whose bin the record has already, starts the
  // next record of the time dimension.
  void row(std::string_view csv_row);
  // Writes what is left, closes the file and renames it into place.
  void close();
  // Closes and removes the temporary file (nothing reported).
  void abandon();

 private:
  [[noreturn]] void fail(int status);
  void check(int status) {
    if (status != 0) fail(status);
  }
  void start_record(double time);
  void write_block();

  int ncid_ = -1;
  std::string path_;
  util::OutputCommit commit_;
  int bins_ = 0;
  int time_var_ = -1;
  int lat_var_ = -1;
  int lon_var_ = -1;
  std::array<int, kNetcdfDataColumns> vars_{};
  // The records not written yet: time, and per column [record][bin].
  std::vector<double> times_;
  std::vector<float> values_;   // kNetcdfDataColumns blocks of kBlockTimes x bins_
  std::vector<float> scratch_;  // one column of a block, [bin][record]
  std::vector<bool> filled_;    // the bins of the current record that have a row
  std::size_t pending_ = 0;     // records in the block
  std::size_t written_ = 0;     // records in the file
  bool position_known_ = false;
  float lat_ = 0.0F;
  float lon_ = 0.0F;
  std::string coordinates_;
};

}  // namespace qorv::report
