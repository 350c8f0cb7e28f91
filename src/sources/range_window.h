// The adaptive range window: bins follow hmF2 of the ionosphere file (window mode 2) or the
// sounding's own ranges (window mode 3 and above).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "input/ionosphere_table.h"
#include "input/sky_map.h"
#include "options/run_options.h"
#include "sources/bins.h"

namespace qorv::sources {

using input::kIonosphereFileName;

// The state of ADEPOPT: a cursor in the ionosphere file, read once into a table on the first
// call, that goes on from record to record for the whole run. A copy goes on exactly as the
// original would (the table is shared, never changed): a copy taken with the loop's records at a
// record steps the window from there as the one-thread loop did.
struct WindowState {
  std::shared_ptr<const input::IonosphereTable> table;
  std::size_t lines_read = 0;  // the next line to read is lines()[lines_read]
  bool at_end = false;
  float previous_frequency = 0.0F;  // kHz
  int search_state = 0;             // 0 searching, 1 a line in the window, 2 a later line read
  float window_line_time = 0.0F;    // seconds of the year of the last line within the window
  input::IonosphereLine line;       // the last line read
};

// ADEPOPT: window mode 2. Reads the ionosphere file `path` into the table when `state` has none
// yet. A missing ionosphere file or a line that cannot be converted stops the run (util::RunStop)
// at the call that reaches it.
void ADEPOPT(WindowState& state, const input::SkyMapRecord& record, const options::RunOptions& opts,
             BinTable& bins, const std::string& path = kIonosphereFileName);
// SETRGHT: window mode 3 and above.
void SETRGHT(const input::SkyMapRecord& record, const options::RunOptions& opts, BinTable& bins);

}  // namespace qorv::sources
