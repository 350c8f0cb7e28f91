// Fuzz target: the sky-map record reader, the time code and the Doppler resolution of each record.
#include <cstdint>
#include <memory>

#include "fuzz_util.h"
#include "input/doppler_resolution.h"
#include "input/input_file.h"
#include "input/sky_map.h"
#include "options/run_options.h"
#include "support/capture_console.h"
#include "util/run_stop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = qorv::fuzz::write_input("data.sky", data, size);
  qorv::util::TextInFile file;
  if (!file.open(path)) return 0;
  auto record = std::make_unique<qorv::input::SkyMapRecord>();
  qorv::input::ReaderState reader;
  qorv::input::RangeFreqSpan span;
  qorv::options::RunOptions opts;
  opts.OptionTable[qorv::options::kShowDopplerRes] = 1;  // print the decoded programs too
  qorv::test::CaptureConsole console;
  std::int16_t half_width = 0;
  try {
    for (int n = 0; n < 100000; ++n) {
      std::int32_t status = 0;
      qorv::input::READMAPDATA(file, *record, reader, span, status, n == 0);
      if (status != 0) break;
      (void)qorv::input::CDFILE(record->HeaderDigits);
      (void)qorv::input::DOPRES(*record, opts, half_width, console);
      console.clear();
    }
  } catch (const qorv::util::RunStop&) {
    // A line that cannot be converted stops the run: an expected outcome.
  }
  return 0;
}
