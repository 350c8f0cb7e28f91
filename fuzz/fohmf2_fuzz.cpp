// Fuzz target: the ionosphere file reader of the adaptive range window.
#include <cstdint>
#include <memory>

#include "fuzz_util.h"
#include "input/sky_map.h"
#include "options/run_options.h"
#include "sources/bins.h"
#include "sources/range_window.h"
#include "util/run_stop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = qorv::fuzz::write_input("FOHMF2.DAT", data, size);
  auto record = std::make_unique<qorv::input::SkyMapRecord>();
  const std::int16_t digits[11] = {2, 4, 0, 9, 9, 1, 6, 0, 9, 1, 3};
  for (int i = 0; i < 11; ++i) record->HeaderDigits.set(i + 1, digits[i]);
  qorv::options::RunOptions opts;
  opts.OptionTable[qorv::options::kWindowMode] = 2;
  opts.OptionTable[qorv::options::kWindowAbove] = 60;
  opts.OptionTable[qorv::options::kWindowBelow] = 50;
  qorv::sources::BinTable bins;
  qorv::sources::WindowState window;
  try {
    // A rising sweep, then a fall that restarts the search, then a rise again.
    const float sweep[] = {3000, 4000, 4300, 5000, 2000, 4300, 6000, 7000};
    for (float f : sweep) {
      record->Frequency = f;
      qorv::sources::ADEPOPT(window, *record, opts, bins, path);
    }
  } catch (const qorv::util::RunStop&) {
    // A line that cannot be converted stops the run: an expected outcome.
  }
  return 0;
}
