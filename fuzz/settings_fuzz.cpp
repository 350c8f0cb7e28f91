// Fuzz target: the settings file reader and the derived run values.
#include <cstdint>

#include "fuzz_util.h"
#include "options/run_options.h"
#include "options/settings_file.h"
#include "support/capture_console.h"
#include "util/run_stop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = qorv::fuzz::write_input("settings.onl", data, size);
  qorv::options::RunOptions opts;
  qorv::test::CaptureConsole console;
  try {
    qorv::options::INPUT(path, opts, console);
  } catch (const qorv::util::RunStop&) {
    return 0;  // a file without a single entry stops the run: an expected outcome
  }
  qorv::options::READINPUT(opts, console);
  qorv::options::derive_before_channel(opts, console);
  qorv::options::derive_after_channel(opts, console);
  return 0;
}
