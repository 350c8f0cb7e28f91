// The DVL lines of the files and folders named on the command line: a station's DRIFT.DVL, or an
// archive folder of one-record files.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "figure/dvl_record.h"
#include "figure/measured_lines.h"
#include "util/text_file.h"

namespace qorv::figure {

// A line that is not a DVL V2 line: it is skipped, and the reader says where it was.
struct SkippedLine {
  std::string path;
  long line = 0;  // 1-based
};

// The lines of a file that were left out as no measurement (MeasuredLines).
struct LeftOutLines {
  std::string path;
  std::size_t count = 0;
};

struct DvlInput {
  std::vector<DvlRecord> records;  // in time order; lines of the same time keep their file order
  std::vector<SkippedLine> skipped;
  std::vector<LeftOutLines> left_out;  // the files that had such lines, in reading order
};

// Why the reading stopped.
struct DvlInputError {
  std::string path;
  int error_number = 0;  // errno of the failed open, read or folder listing
};

// The files to read for the names given: a file stands for itself; a folder for the regular files
// directly in it whose names end in ".dvl" in any case, in the order of their names. A name that
// is neither (it does not exist, or cannot be listed) gives an error.
bool list_dvl_files(const std::vector<std::string>& names, std::vector<std::string>& files,
                    std::vector<std::string>& empty_folders, DvlInputError& error);

// Reads the files line by line (LF or CR LF line ends). Blank lines are passed over; any other
// line that is not a DVL V2 line is skipped and noted. A DVL line that is no measurement (all its
// velocity values zero, or those of the line before of its station and bin, the files taken in
// their order as one series) is left out and counted for its file. False when a file cannot be
// opened; an I/O error while reading stops with util::RunStop (util::read_stop, exit status 7).
bool read_dvl_files(const std::vector<std::string>& files, DvlInput& input, DvlInputError& error);

// The lines of one open file read on to its end, as read_dvl_lines reads them; `first`, when
// given, is the file's first line, already read.
void read_dvl_file(util::TextInFile& file, const std::string* first, MeasuredLines& measured,
                   const std::function<void(DvlRecord&&)>& take, std::vector<SkippedLine>& skipped,
                   std::vector<LeftOutLines>& left_out);

// The same reading, line by line: each DVL line that carries a measurement goes to `take` in the
// order read (the files in turn). `measured` carries the lines before on from one call to the
// next, so files read in several calls are judged as one series.
bool read_dvl_lines(const std::vector<std::string>& files, MeasuredLines& measured,
                    const std::function<void(DvlRecord&&)>& take, std::vector<SkippedLine>& skipped,
                    std::vector<LeftOutLines>& left_out, DvlInputError& error);

}  // namespace qorv::figure
