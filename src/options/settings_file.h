// The settings file: numbered entries "*ccc ... <value> ..." read into the option table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "options/run_options.h"
#include "util/console.h"

namespace qorv::options {

// INPUT: reads the settings file into OptionTable and StationName. A file that cannot be opened, or
// one without a single entry line, stops the run (util::RunStop naming the file, exit status 2); an
// I/O error while it is read stops it with util::read_stop (exit status 7).
void INPUT(const std::string& path, RunOptions& opts, util::Console& console);

// Whether a line is an entry line: "*" and a code of three digits.
bool is_entry_line(std::string_view line);

// Applies one line of a settings file. Returns false when reading must end here (the error line has
// then been written).
bool apply_settings_line(std::string_view line, RunOptions& opts, util::Console& console);

// NUMBER: the integer formed by the first `count` digits, the last one being the units (all the
// digits when `count` exceeds their number).
long long NUMBER(std::span<const int> digits, int count);

}  // namespace qorv::options
