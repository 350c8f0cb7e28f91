// The processing driver: passes over the data file, subcases, velocity intervals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/run_context.h"
#include "util/file_identity.h"

namespace qorv::driver {

// The path of the output file `name` in the output folder `output_dir` ("." gives the name alone;
// an empty name gives the folder's own path, ending in a "/", or an empty path for ".").
std::string output_path(const std::string& output_dir, std::string_view name);

// The files the run reads (the settings file, every data file of the stream, FOHMF2.DAT in
// window mode 2) and the files it writes (the report file, the first screen plot, the tables), as
// messages name them; the folders its outputs go to (the output folder first; a link's target's
// folder for a link). Known once the settings are read, before anything is opened for writing.
std::vector<util::RunFile> run_inputs(const RunContext& ctx);
std::vector<util::RunFile> run_outputs(const RunContext& ctx);
std::vector<std::string> output_folders(const RunContext& ctx);

// VEL: the whole analysis: passes over the data file until the processing mode (entry 101) ends
// them. A one-pass run whose pass read no sky-map record stops with "qorv: no sky-map records in
// '<data>'" (exit status 5); in repeating mode that line goes to stderr and, a minute later, the
// next pass begins.
void VEL(RunContext& ctx);
// INPUTDATA: the run set-up of one pass (data file, run values, report channel, bin table).
void INPUTDATA(RunContext& ctx);

// The end of a pass that read records: its output files (the report file, the velocity table,
// the screen plots) are closed and put in place, replacing those of an earlier pass or run. A
// failure stops the run (exit status 6).
void commit_outputs(RunContext& ctx);
// A run that fails or is stopped: the output files of the pass are dropped (their temporary files
// removed), and whatever was at their paths stays as it was.
void abandon_outputs(RunContext& ctx);

}  // namespace qorv::driver
