// The velocity table (qorv --csv) read back: its header row names the columns, so a table with
// more or fewer optional columns (the station's position, the number of solutions) reads alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "figure/drift_data.h"
#include "figure/dvl_input.h"
#include "util/text_file.h"

namespace qorv::figure {

// True for the header row of a velocity table: "station,...", naming at least the columns
// `station`, `time` and the ten velocity columns (a byte order mark and a CR are allowed).
bool is_velocity_table_header(std::string_view line);

// The fields of one CSV row (RFC 4180: a quoted field may hold commas and doubled quotes).
// Nothing when a quote is not closed or text follows a closing quote.
bool split_csv_row(std::string_view line, std::vector<std::string>& fields);

// Reads the table's rows into `data` (the header row first). A row that cannot be read (a wrong
// number of fields, a time or number that is not one) is skipped and noted. Rows with
// `solutions` 0 are gaps: their values are left out. False when the file cannot be opened; an
// I/O error stops with util::RunStop (exit status 7).
bool read_velocity_table(const std::string& path, DriftData& data,
                         std::vector<SkippedLine>& skipped, DvlInputError& error);
// The rows of an open table after its header row `header` (already read), to the file's end.
void read_velocity_rows(util::TextInFile& file, std::string_view header, DriftData& data,
                        std::vector<SkippedLine>& skipped);

}  // namespace qorv::figure
