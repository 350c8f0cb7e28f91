// The adaptive range window: bins follow hmF2 of the ionosphere file (window mode 2) or the
// sounding's own ranges (window mode 3 and above).
#pragma once

#include <string>

#include "input/sky_map.h"
#include "options/run_options.h"
#include "sources/bins.h"
#include "util/text_file.h"

namespace qorv::sources {

inline constexpr const char* kIonosphereFileName = "FOHMF2.DAT";

// State of ADEPOPT, kept for the whole run: the ionosphere file is opened once and read on.
struct WindowState {
  util::TextInFile fohmf2;
  bool opened = false;
  bool at_end = false;
  float previous_frequency = 0.0F;  // kHz
  int search_state = 0;             // 0 searching, 1 a line in the window, 2 a later line read
  float window_line_time = 0.0F;    // seconds of the year of the last line within the window
  // Fields of the last line read.
  float line_year = 0.0F;
  float line_time = 0.0F;
  float line_foF2 = 0.0F;  // MHz
  float line_hmF2 = 0.0F;  // km
};

// ADEPOPT: window mode 2. A missing ionosphere file or a line that cannot be converted stops the
// run (util::RunStop). `path` is the ionosphere file's name.
void ADEPOPT(WindowState& state, const input::SkyMapRecord& record, const options::RunOptions& opts,
             BinTable& bins, const std::string& path = kIonosphereFileName);
// SETRGHT: window mode 3 and above.
void SETRGHT(const input::SkyMapRecord& record, const options::RunOptions& opts, BinTable& bins);

}  // namespace qorv::sources
