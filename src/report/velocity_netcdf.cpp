// The velocity table as CF-1.8 netCDF-4: the rows of the CSV table read back field by field (a
// float written as its shortest text reads back as the same float) into a time series per bin.
#include "report/velocity_netcdf.h"

#include <fcntl.h>
#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "util/calendar.h"
#include "util/message_text.h"
#include "util/run_stop.h"
#include "util/text_file.h"

namespace qorv::report {

// Turns text rows of the velocity table into a netCDF file with one time series per bin. Opening
// defines all dimensions and variables under a temporary name; each row is then split, parsed and
// placed in a memory block by column, record and bin. A full block is transposed and written
// before the next record starts, and closing writes the remainder, the station position and the
// coordinate system, then syncs and renames the file. Calls must run open, row, close; a library
// error on the way abandons the file and throws. The order of this table matters, as its index
// also selects the CSV field, the variable id and the slice of the block.
const std::array<NetcdfColumn, kNetcdfDataColumns> kNetcdfColumns = {{
    {"vx_mps", "m s-1", "northward drift velocity Vx, median"},
    {"vx_sd_mps", "m s-1", "northward drift velocity Vx, standard deviation"},
    {"vy_mps", "m s-1", "eastward drift velocity Vy, median"},
    {"vy_sd_mps", "m s-1", "eastward drift velocity Vy, standard deviation"},
    {"az_deg", "degree", "azimuth of the horizontal drift from North towards East, median"},
    {"az_sd_deg", "degree", "azimuth of the horizontal drift, linear standard deviation"},
    {"vh_mps", "m s-1", "horizontal drift speed, median"},
    {"vh_sd_mps", "m s-1", "horizontal drift speed, standard deviation"},
    {"vz_mps", "m s-1", "upward drift velocity Vz, median"},
    {"vz_sd_mps", "m s-1", "upward drift velocity Vz, standard deviation"},
    {"range_min_km", "km", "lowest range of the run's data lines so far"},
    {"range_max_km", "km", "highest range of the run's data lines so far"},
    {"freq_min_mhz", "MHz", "lowest sounding frequency of the run so far"},
    {"freq_max_mhz", "MHz", "highest sounding frequency of the run so far"},
    {"solutions", "1", "number of 3-D solutions behind the statistics"},
    {"az_circ_deg", "degree", "circular mean direction of the solutions' azimuths"},
    {"az_circ_sd_deg", "degree", "circular standard deviation of the solutions' azimuths"},
    {"interval_range_min_km", "km", "lowest range of the interval's own data lines"},
    {"interval_range_max_km", "km", "highest range of the interval's own data lines"},
    {"interval_freq_min_mhz", "MHz", "lowest frequency of the interval's own data lines"},
    {"interval_freq_max_mhz", "MHz", "highest frequency of the interval's own data lines"},
}};

namespace {

// NaN marks a missing value both in the memory block and in the file, so an empty CSV field and a
// bin without a row look the same to a reader.
constexpr float kFillFloat = std::numeric_limits<float>::quiet_NaN();
constexpr double kFillDouble = std::numeric_limits<double>::quiet_NaN();
// The solution count is an integer: a bin without a row in a record has -1.
constexpr int kFillCount = -1;
// Zero-based index of "solutions" in kNetcdfColumns, the one column stored as integers; it must
// move with that entry.
constexpr std::size_t kSolutionsColumn = 14;

// The fields of the table's rows, by position.
constexpr std::size_t kFieldCount = 27;
// Positions count from 0. Field 15 is text and is skipped by the data columns: column 9 reads
// field 14, column 10 reads field 16 and column 20 reads field 26, the last one.
constexpr std::size_t kLatField = 1;
constexpr std::size_t kLonField = 2;
constexpr std::size_t kTimeField = 3;
constexpr std::size_t kBinField = 4;
constexpr std::size_t kCoordinatesField = 15;
// The field of data column k: the ten velocity columns from field 5, the rest after the
// coordinate system's.
constexpr std::size_t field_of_column(std::size_t k) { return k < 10 ? 5 + k : 6 + k; }

// A row split into its fields (RFC 4180: a quoted field may hold commas and doubled quotes).
std::array<std::string, kFieldCount> split_row(std::string_view row, std::size_t& count) {
  std::array<std::string, kFieldCount> fields;
  count = 0;
  std::size_t i = 0;
  for (;;) {
    std::string field;
    if (i < row.size() && row[i] == '"') {
      for (++i; i < row.size(); ++i) {
        if (row[i] == '"') {
          if (i + 1 < row.size() && row[i + 1] == '"') {
            field += '"';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          field += row[i];
        }
      }
    }
    while (i < row.size() && row[i] != ',') field += row[i++];
    // Fields past the expected number are dropped but still counted, so the caller can tell a row
    // that is too long from a good one.
    if (count < kFieldCount) fields[count] = std::move(field);
    ++count;
    // The end is tested before the comma is stepped over, so a row ending in a comma yields one
    // more, empty field: "a," counts as two.
    if (i >= row.size()) return fields;
    ++i;
  }
}

// A number field: NaN when empty (or not a number, which the table never writes).
float to_float(const std::string& text) {
  if (text.empty()) return kFillFloat;
  float value = kFillFloat;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "1.5x" parses as far as the x and therefore counts as missing.
  if (error != std::errc{} || end != text.data() + text.size()) return kFillFloat;
  return value;
}

// Gives the fallback for empty text, text with anything after the number and values out of int's
// range, so callers pick a fallback that their own range check rejects.
int to_int(const std::string& text, int fallback) {
  int value = fallback;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return fallback;
  return value;
}

// "2024-04-08T16:09:13Z" as seconds since 1970-01-01 00:00 UTC; NaN for any other text.
double iso_seconds(const std::string& text) {
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return kFillDouble;
  }
  // A part that is not a number becomes -1, which the range check below turns into NaN for the
  // whole time.
  const auto number = [&](std::size_t at, std::size_t length) {
    return to_int(text.substr(at, length), -1);
  };
  const int year = number(0, 4);
  const int month = number(5, 2);
  const int day = number(8, 2);
  const int hour = number(11, 2);
  const int minute = number(14, 2);
  const int second = number(17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || minute < 0 ||
      second < 0) {
    return kFillDouble;
  }
  const long long days =
      util::days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // For example, 1970-01-02T00:01:05Z is 1 day, 1 minute and 5 seconds: 86400 + 60 + 5 = 86465.
  return static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
}

int put_text(int ncid, int var, const char* name, std::string_view value) {
  // The length is passed along, so the view needs no terminating zero.
  return nc_put_att_text(ncid, var, name, value.size(), value.data());
}

}  // namespace

VelocityNetcdf::~VelocityNetcdf() { abandon(); }

void VelocityNetcdf::abandon() {
  // A negative id means no file is open, which makes this harmless after close(), after a failure
  // and when called twice.
  if (ncid_ < 0) return;
  nc_abort(ncid_);
  ncid_ = -1;
  commit_.abort();
}

void VelocityNetcdf::fail(int status) {
  // The reason is copied out before abandon() makes further library calls; path_ outlives
  // abandon() and can still be named in the message.
  const std::string reason = nc_strerror(status);
  abandon();
  throw util::RunStop{util::ExitStatus::kWriteFailed,
                      "qorv: cannot write " + util::quoted(path_) + ": " + reason};
}

void VelocityNetcdf::open(const std::string& path, const NetcdfRunInfo& info, int bin_count) {
  // A file still open from an earlier call is discarded, not finished; close() has to come first
  // if it is to be kept.
  abandon();
  path_ = path;
  if (const int error = commit_.begin(path); error != 0) util::write_stop(path_, error);
  // The library writes a file it can seek in: never a device or a FIFO.
  if (commit_.direct()) util::write_stop(path_, ESPIPE);
  // At least one bin is needed, as netCDF takes a dimension of length 0 to be an unlimited one.
  bins_ = bin_count < 1 ? 1 : bin_count;
  const auto bins = static_cast<std::size_t>(bins_);
  times_.assign(kBlockTimes, kFillDouble);
  // One slice per column, each holding kBlockTimes records of bins_ values. It starts as all NaN,
  // so only cells that a row fills carry numbers.
  values_.assign(kNetcdfDataColumns * kBlockTimes * bins, kFillFloat);
  scratch_.assign(kBlockTimes * bins, kFillFloat);
  filled_.assign(bins, false);
  pending_ = 0;
  written_ = 0;
  position_known_ = false;
  coordinates_.clear();

  // The file is made here first: the library's reason for a file it cannot make is not always
  // the system's.
  const int fd = util::open_file(commit_.write_path(), commit_.open_flags());
  if (fd < 0) {
    // errno is saved first, since the clean-up may change it.
    const int error = errno;
    commit_.abort();
    util::write_stop(path_, error);
  }
  ::close(fd);
  int ncid = -1;
  // NC_CLOBBER is required because the file already exists: it was created just above.
  const int created = nc_create(commit_.write_path().c_str(), NC_CLOBBER | NC_NETCDF4, &ncid);
  if (created != 0) {
    commit_.abort();
    throw util::RunStop{util::ExitStatus::kWriteFailed,
                        "qorv: cannot write " + util::quoted(path_) + ": " + nc_strerror(created)};
  }
  ncid_ = ncid;
  // The library fills nothing: every value written is the table's (or the fill value).
  int old_fill = 0;
  check(nc_set_fill(ncid_, NC_NOFILL, &old_fill));

  int time_dim = -1;
  int bin_dim = -1;
  check(nc_def_dim(ncid_, "time", NC_UNLIMITED, &time_dim));
  check(nc_def_dim(ncid_, "bin", bins, &bin_dim));
  // Time comes last, so the values of one bin lie side by side. Only the netCDF-4 format lets the
  // unlimited dimension stand anywhere but first.
  const std::array<int, 2> dims = {bin_dim, time_dim};
  // One chunk spans all bins and kBlockTimes records, the shape of a full block. Since blocks
  // before the last are always full, each write begins on a chunk boundary.
  const std::array<std::size_t, 2> chunks = {bins, kBlockTimes};
  const std::size_t time_chunk = kBlockTimes;

  check(nc_def_var(ncid_, "time", NC_DOUBLE, 1, &time_dim, &time_var_));
  check(nc_def_var_chunking(ncid_, time_var_, NC_CHUNKED, &time_chunk));
  check(put_text(ncid_, time_var_, "standard_name", "time"));
  check(put_text(ncid_, time_var_, "long_name", "start of the velocity interval"));
  check(put_text(ncid_, time_var_, "units", "seconds since 1970-01-01T00:00:00Z"));
  check(put_text(ncid_, time_var_, "calendar", "standard"));
  check(put_text(ncid_, time_var_, "axis", "T"));

  int bin_var = -1;
  check(nc_def_var(ncid_, "bin", NC_INT, 1, &bin_dim, &bin_var));
  check(put_text(ncid_, bin_var, "long_name", "frequency-range bin"));
  check(put_text(ncid_, bin_var, "cf_role", "timeseries_id"));

  check(nc_def_var(ncid_, "lat", NC_FLOAT, 1, &bin_dim, &lat_var_));
  check(put_text(ncid_, lat_var_, "standard_name", "latitude"));
  check(put_text(ncid_, lat_var_, "long_name", "station latitude"));
  check(put_text(ncid_, lat_var_, "units", "degrees_north"));
  check(nc_def_var(ncid_, "lon", NC_FLOAT, 1, &bin_dim, &lon_var_));
  check(put_text(ncid_, lon_var_, "standard_name", "longitude"));
  check(put_text(ncid_, lon_var_, "long_name", "station longitude"));
  check(put_text(ncid_, lon_var_, "units", "degrees_east"));

  for (std::size_t k = 0; k < kNetcdfDataColumns; ++k) {
    const NetcdfColumn& c = kNetcdfColumns[k];
    const bool count = k == kSolutionsColumn;
    check(nc_def_var(ncid_, c.name, count ? NC_INT : NC_FLOAT, 2, dims.data(), &vars_[k]));
    check(nc_def_var_chunking(ncid_, vars_[k], NC_CHUNKED, chunks.data()));
    // The fill value is passed by untyped pointer and must have the variable's own type: int for
    // the solution count, float for the others.
    if (count) {
      check(nc_def_var_fill(ncid_, vars_[k], NC_FILL, &kFillCount));
    } else {
      check(nc_def_var_fill(ncid_, vars_[k], NC_FILL, &kFillFloat));
    }
    check(put_text(ncid_, vars_[k], "units", c.units));
    check(put_text(ncid_, vars_[k], "long_name", c.long_name));
    check(put_text(ncid_, vars_[k], "coordinates", "time lat lon"));
  }

  check(put_text(ncid_, NC_GLOBAL, "Conventions", "CF-1.8"));
  check(put_text(ncid_, NC_GLOBAL, "featureType", "timeSeries"));
  check(put_text(ncid_, NC_GLOBAL, "title", "drift velocities of station " + info.station));
  check(put_text(ncid_, NC_GLOBAL, "station", info.station));
  check(put_text(ncid_, NC_GLOBAL, "settings_file", info.settings_file));
  check(put_text(ncid_, NC_GLOBAL, "source", "qorv " + info.version));
  check(put_text(ncid_, NC_GLOBAL, "program_version", info.version));
  check(nc_enddef(ncid_));

  std::vector<int> numbers(bins);
  // Bins are numbered from 1 in the file but indexed from 0 in memory.
  for (std::size_t b = 0; b < bins; ++b) numbers[b] = static_cast<int>(b) + 1;
  check(nc_put_var_int(ncid_, bin_var, numbers.data()));
}

void VelocityNetcdf::start_record(double time) {
  // A full block is written out before the new record is added, so pending_ never exceeds
  // kBlockTimes and times_[pending_] stays in range.
  if (pending_ == kBlockTimes) write_block();
  times_[pending_] = time;
  ++pending_;
  // The new record has no bins yet; without this reset, its first row for a bin seen before would
  // start yet another record.
  filled_.assign(filled_.size(), false);
}

void VelocityNetcdf::row(std::string_view csv_row) {
  // Without an open file rows are ignored, so a caller need not ask first.
  if (ncid_ < 0) return;
  std::size_t count = 0;
  const std::array<std::string, kFieldCount> f = split_row(csv_row, count);
  // A row with another number of fields, or with a bin outside 1..bins_, is left out without an
  // error.
  if (count != kFieldCount) return;
  const int bin = to_int(f[kBinField], 0);
  if (bin < 1 || bin > bins_) return;
  const auto b = static_cast<std::size_t>(bin - 1);
  const double time = iso_seconds(f[kTimeField]);
  // Equal times compare equal; a NaN time (never written) starts a record of its own.
  if (pending_ == 0 || !(times_[pending_ - 1] == time) || filled_[b]) start_record(time);
  filled_[b] = true;
  const std::size_t record = pending_ - 1;
  const auto bins = static_cast<std::size_t>(bins_);
  for (std::size_t k = 0; k < kNetcdfDataColumns; ++k) {
    // With 3 bins, column 2, record 5 and bin 2 (b = 1) go to (2 * 512 + 5) * 3 + 1 = 3088.
    values_[(k * kBlockTimes + record) * bins + b] = to_float(f[field_of_column(k)]);
  }
  // The station's position and coordinate system are taken from the first accepted row only and
  // kept for close().
  if (!position_known_) {
    lat_ = to_float(f[kLatField]);
    lon_ = to_float(f[kLonField]);
    coordinates_ = f[kCoordinatesField];
    position_known_ = true;
  }
}

void VelocityNetcdf::write_block() {
  if (pending_ == 0) return;
  const auto bins = static_cast<std::size_t>(bins_);
  const std::size_t start_time = written_;
  const std::size_t time_count = pending_;
  check(nc_put_vara_double(ncid_, time_var_, &start_time, &time_count, times_.data()));
  // Start and count follow the order of the variable's dimensions: all bins, then the records
  // after those already in the file.
  const std::array<std::size_t, 2> start = {0, written_};
  const std::array<std::size_t, 2> count = {bins, pending_};
  std::vector<int> counts;
  for (std::size_t k = 0; k < kNetcdfDataColumns; ++k) {
    // The block is kept [record][bin]; the variable is laid out [bin][time].
    const float* block = values_.data() + k * kBlockTimes * bins;
    for (std::size_t r = 0; r < pending_; ++r) {
      // The row length is pending_, not kBlockTimes, because the library expects packed data of
      // the given counts. With 3 bins and 2 records, record 1 of bin 0 moves from block[3] to
      // scratch_[1].
      for (std::size_t b = 0; b < bins; ++b) scratch_[b * pending_ + r] = block[r * bins + b];
    }
    if (k == kSolutionsColumn) {
      counts.resize(bins * pending_);
      for (std::size_t i = 0; i < counts.size(); ++i) {
        // NaN must be caught before the cast, since converting it to int is undefined; such a bin
        // gets -1.
        counts[i] = std::isnan(scratch_[i]) ? kFillCount : static_cast<int>(scratch_[i]);
      }
      check(nc_put_vara_int(ncid_, vars_[k], start.data(), count.data(), counts.data()));
    } else {
      check(nc_put_vara_float(ncid_, vars_[k], start.data(), count.data(), scratch_.data()));
    }
  }
  written_ += pending_;
  pending_ = 0;
  // Back to missing values, so a bin without a row in the next block does not repeat a number from
  // this one.
  std::fill(values_.begin(), values_.end(), kFillFloat);
  std::fill(times_.begin(), times_.end(), kFillDouble);
}

void VelocityNetcdf::close() {
  // A second close(), or one after a failure, does nothing.
  if (ncid_ < 0) return;
  write_block();
  // Both variables run along the bin dimension, so the one station position is repeated for each
  // bin, or NaN if no row was accepted.
  const std::vector<float> lat(static_cast<std::size_t>(bins_),
                               position_known_ ? lat_ : kFillFloat);
  const std::vector<float> lon(static_cast<std::size_t>(bins_),
                               position_known_ ? lon_ : kFillFloat);
  check(nc_put_var_float(ncid_, lat_var_, lat.data()));
  check(nc_put_var_float(ncid_, lon_var_, lon.data()));
  if (!coordinates_.empty()) {
    // The coordinate system is known only once a row has arrived, so define mode is entered again
    // to add the attribute.
    check(nc_redef(ncid_));
    check(put_text(ncid_, NC_GLOBAL, "coordinate_system", coordinates_));
    check(nc_enddef(ncid_));
  }
  const int closed = nc_close(ncid_);
  // The id is given up whatever nc_close returned, so that the destructor does not abort a file
  // the library has already been told to close.
  ncid_ = -1;
  if (closed != 0) {
    commit_.abort();
    throw util::RunStop{util::ExitStatus::kWriteFailed,
                        "qorv: cannot write " + util::quoted(path_) + ": " + nc_strerror(closed)};
  }
  // On disk before it takes the name: a crash leaves the old file or the whole new one.
  const int fd = ::open(commit_.write_path().c_str(), O_RDONLY | O_CLOEXEC);
  // This covers a failed open as well as a failed sync, and reads errno before the close below can
  // change it.
  const int synced = fd >= 0 && ::fsync(fd) == 0 ? 0 : errno;
  if (fd >= 0) ::close(fd);
  if (synced != 0) {
    commit_.abort();
    util::write_stop(path_, synced);
  }
  // The rename is the last step: every failure before it leaves the file of that name as it was.
  if (const int error = commit_.commit(); error != 0) util::write_stop(path_, error);
}

}  // namespace qorv::report
