// Waiting for the data file, the time code of its first sounding, and opening it for the reader.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "input/sky_map.h"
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
  WaitState wait;
};

// INPUTFILE: waits for the data file, sets FirstTimeCode and opens `sky_map_unit` at the first
// line.
void INPUTFILE(InputFileState& state, const std::string& data_file_name,
               util::TextInFile& sky_map_unit, util::Clock& clock, util::Console& console);
// Opens `sky_map_unit` on the data file; while that fails, writes " FILE *.SKY NOT READY", waits a
// minute and tries again (step 2 of INPUTFILE).
void open_sky_map_unit(util::TextInFile& sky_map_unit, const std::string& data_file_name,
                       WaitState& wait, util::Clock& clock, util::Console& console);
// SORTINGF: the scan; returns the time code of the data file's first sounding, waiting while the
// file is missing.
std::string SORTINGF(InputFileState& state, const std::string& data_file_name, util::Clock& clock);
// CDFILE: the 8-character time code of header digits D1..D11.
std::string CDFILE(const DigitSlots& digits);
// CHARSORT: sorts the first n codes ascending, byte by byte as unsigned values.
void CHARSORT(int n, std::span<std::string> codes);
// WAIT: returns once `minutes` have passed since the previous WAIT of the run returned.
void WAIT(int minutes, WaitState& state, util::Clock& clock);

}  // namespace qorv::input
