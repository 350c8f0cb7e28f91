// FOHMF2.DAT, the ionosphere file of window mode 2, read once into memory: its lines in file
// order (time, foF2, hmF2 of each ionogram) and how the reading ended.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace qorv::input {

inline constexpr const char* kIonosphereFileName = "FOHMF2.DAT";

// One line: year, seconds of the year (single precision, as the soundings' times are formed),
// foF2 (MHz) and hmF2 (km).
struct IonosphereLine {
  float year = 0.0F;
  float time = 0.0F;
  float foF2 = 0.0F;
  float hmF2 = 0.0F;
};

// Seconds of the year, single precision: sounding and file line times both come from here, so
// the equality tests on them compare like with like.
float seconds_of_year(float day, float hour, float minute, float second);

class IonosphereTable {
 public:
  // Reads the file `path` to its end, or to the first line that cannot be converted or the first
  // read that fails. What stopped the reading is not thrown here but kept: the run stops when the
  // window reaches that line (end_of_lines()), as a reader that reads on line by line would. A
  // file that cannot be opened is kept so too (open_stop()). A stop request is thrown at once.
  static std::shared_ptr<const IonosphereTable> read(const std::string& path);

  const std::vector<IonosphereLine>& lines() const { return lines_; }
  // Throws the stop of a file that could not be opened: util::RunStop, status 3, "qorv: cannot
  // open the ionosphere file '<path>': <reason>".
  void open_stop() const;
  // Past the last line: throws the stop that ended the reading there (status 3, "qorv:
  // <path>:<line>: cannot read the ionosphere line", or a read failure), or returns at the end of
  // the file.
  void end_of_lines() const;

 private:
  std::vector<IonosphereLine> lines_;
  std::exception_ptr open_failure_;
  std::exception_ptr end_failure_;
};

}  // namespace qorv::input
