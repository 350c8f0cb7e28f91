// The settings file: numbered entries "*ccc ... <value> ..." read into the option table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "options/run_options.h"
#include "util/console.h"

namespace qorv::options {

// INPUT: reads the settings file into OptionTable and StationName. A missing or unreadable file
// stops the run (util::RunStop naming the file).
void INPUT(const std::string& path, RunOptions& opts, util::Console& console);

// Applies one line of a settings file. Returns false when reading must end here (the error line has
// then been written).
bool apply_settings_line(std::string_view line, RunOptions& opts, util::Console& console);

// NUMBER: the integer formed by the first `count` digits, the last one being the units (all the
// digits when `count` exceeds their number).
long long NUMBER(std::span<const int> digits, int count);

}  // namespace qorv::options
