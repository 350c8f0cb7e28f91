// The run options: the option table of the settings file, the run identities of the command line,
// the start-up check and the run values derived from the table at every pass.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "options/option_codes.h"
#include "util/console.h"

namespace qorv::options {

inline constexpr std::size_t kStationNameLength = 18;
// The URSI code of the station: the reports write it in this many columns.
inline constexpr std::size_t kStationCodeLength = 5;

// The run identities fixed by the command line.
struct RunIdentities {
  std::string StationCode = "     ";              // 5 characters, blank-padded
  std::string DataFileName = "drift0.sky";        // at most 200 characters
  std::string SettingsFileName = "zuxsetup.onl";  // at most 200 characters
  // Several data files and folders, read one after another as one stream and never waited for; a
  // folder stands for its files whose names end in ".sky" (any case), in name order. When the
  // list is not empty, DataFileName is not used.
  std::vector<std::string> DataFileList;
  // Whether a missing data file (and a report file that cannot be opened yet) is waited for;
  // false (--no-wait) stops the run at once.
  bool WaitForDataFile = true;
};

struct RunOptions {
  // Entries 1..200 of the settings file; slot 0 is unused. An absent entry is 0.
  std::array<float, kOptionEntries + 1> OptionTable{};
  // The station title of entry kStationName; unfilled positions keep the NUL character.
  std::array<char, kStationNameLength> StationName{};

  // 0 text mode, 1 graphics mode, -1 neither (from entry kScreenPlots).
  std::int16_t DisplayMode = 0;

  // Derived at every pass, in this order.
  float VelocityScale = 1000.0F;
  float VelocityScaleZ = 100.0F;
  bool GraphMode = false;
  std::int16_t GraphKind = 0;
  std::int16_t GraphContent = 0;
  std::int16_t Cleaning = 0;
  std::int16_t GraphFlags = 0;
  std::int16_t ListKind = 0;
  bool DvlFile = false;
  std::int16_t IntervalMode = 1;
  double GridStep = 0.0;  // seconds
  std::int32_t MaxSubcases = 9999999;
  std::int16_t Weight = 0;
  std::int16_t MinSrc = 3;
  std::int16_t MinDop = 0;
  std::int16_t MaxDop = 9999;
  std::int16_t SrcErr = 9999;
  std::int16_t CaseSNR = 0;
  std::int16_t MinLobe = 100;
  std::int16_t SrcSNR = 0;
  std::int16_t ImageCorrection = 0;
  float MaxVz = 99999.9F;  // m/s
  float MaxVh = 99999.9F;  // m/s
  float Verr = 999.999F;   // fraction
  float MinVolume = 0.03F;
  std::int16_t Sort = 0;
  std::int16_t RechooseMode = 1;

  // The value of entry `code` (1..200); 0 for any other code.
  float option(int code) const {
    return (code >= 1 && code <= kOptionEntries) ? OptionTable[static_cast<std::size_t>(code)]
                                                 : 0.0F;
  }
};

// GraphFlags bits.
inline constexpr std::int16_t kFlagBusiestBin = 1;
inline constexpr std::int16_t kFlagSunrise = 2;
inline constexpr std::int16_t kFlagNewPageEachDay = 4;
inline constexpr std::int16_t kFlagTimeGrid = 8;
inline constexpr std::int16_t kFlagLabelOnChange = 16;
inline constexpr std::int16_t kFlagBinNumber = 32;
inline constexpr std::int16_t kFlagEmptyIntervalLine = 64;

// GETINT: entry `code` truncated toward zero; outside min..max the two menu error lines are
// written and the result is min.
std::int32_t GETINT(std::int32_t min, std::int32_t max, float value, int code,
                    util::Console& console);
// The same for an entry of the table.
std::int32_t GETINT(std::int32_t min, std::int32_t max, const RunOptions& opts, int code,
                    util::Console& console);

// READINPUT: the start-up check of the menu entries and the display mode.
void READINPUT(RunOptions& opts, util::Console& console);

// The derived run values from VelocityScale up to and including DvlFile.
void derive_before_channel(RunOptions& opts, util::Console& console);
// The derived run values from IntervalMode onwards.
void derive_after_channel(RunOptions& opts, util::Console& console);

}  // namespace qorv::options
