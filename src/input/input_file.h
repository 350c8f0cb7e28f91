// Waiting for the data file, the time code of its first sounding, and opening it for the reader.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "input/packed_input.h"
#include "input/sky_map.h"
#include "options/run_options.h"
#include "util/clock.h"
#include "util/console.h"
#include "util/text_file.h"

namespace qorv::input {

inline constexpr int kMaxCandidates = 10;

// The wait reference of WAIT, kept for the whole run.
struct WaitState {
  int reference = 0;  // time of day in seconds
  int elapsed = 0;
  // Whether a reference is set. A flag of its own: a WAIT that returns at 00:00:00 leaves the
  // reference 0, and that is a real reference, not "unset".
  bool reference_set = false;
};

struct InputFileState {
  std::string FirstTimeCode = std::string(8, ' ');
  std::array<std::string, kMaxCandidates> candidates{};
  int candidate_count = 0;
  // The files of the data stream as the last scan found them (data_stream_items: an archive
  // member is "<archive>/<member>").
  std::vector<std::string> files;
  WaitState wait;
};

// The files read as the data, one after another as one stream: the data file alone, or the list
// with every folder replaced by its data files (names ending in ".sky", in any case, and the
// compressed files and archives of is_data_file_name), in name order (not recursive). A data file
// that is a folder gives no files: a stream without records. A file or folder of the list that is
// missing stops the run (util::data_file_stop).
std::vector<std::string> data_stream_files(const options::RunIdentities& ids);
// The same files as the stream reads them: an archive stands for its .sky members in name order,
// a compressed file for its content (packed_input.h).
std::vector<StreamItem> data_stream_items(const options::RunIdentities& ids);
// What the data stream is made of now, to tell a changed stream from one that stayed as it was:
// each file's path, identity (device and inode), size and modification time, or what stops the
// scan (a missing file of a list). Never stops the run.
std::string data_signature(const options::RunIdentities& ids);
// Whether a missing data file is waited for: the single data file without --no-wait.
bool waits_for_data(const options::RunIdentities& ids);
// The data as messages name them: 'data.sky', or 'a.sky', 'day100' for a list.
std::string data_label(const options::RunIdentities& ids);

// INPUTFILE: waits for the data file, sets FirstTimeCode and leaves `sky_map_unit` open at the
// first line of the data stream.
void INPUTFILE(InputFileState& state, const options::RunIdentities& ids,
               util::TextInFile& sky_map_unit, util::Clock& clock, util::Console& console);
// The look at a data stream just opened: the time code of its first record (CDFILE of the header
// first_record_header finds, past blank lines and type 3 headers, as the reader finds it), blank
// when a line before it is no header. Whatever the look reads is kept:
// `data` is left at its first line, nothing of a pipe used up.
std::string first_time_code(util::TextInFile& data);
// SORTINGF: the scan; opens `sky_map_unit` on the files of the data stream, notes them in
// `state.files` and returns the time code of its first sounding, waiting while the data file is
// missing (or stopping the run when it is not waited for: util::data_file_stop). The first look
// of a wait that misses the file notes on stderr: "qorv: waiting for the data file '<file>'
// (looking again every 2 minutes; Ctrl-C stops)"; the later looks are silent.
std::string SORTINGF(InputFileState& state, const options::RunIdentities& ids,
                     util::TextInFile& sky_map_unit, util::Clock& clock, util::Console& console);
// CDFILE: the 8-character time code of header digits D1..D11.
std::string CDFILE(const DigitSlots& digits);
// CHARSORT: sorts the first n codes ascending, byte by byte as unsigned values.
void CHARSORT(int n, std::span<std::string> codes);
// WAIT: returns once `minutes` have passed since the previous WAIT of the run returned.
void WAIT(int minutes, WaitState& state, util::Clock& clock);

}  // namespace qorv::input
