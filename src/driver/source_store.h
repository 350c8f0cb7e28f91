// The accepted sources of the current velocity interval, and the steps that select, correct and
// store the sources of each record.
#pragma once

#include <array>
#include <cstdint>

#include "app/run_options.h"
#include "driver/bins.h"
#include "input/sky_map.h"
#include "util/console.h"

namespace qorv::driver {

inline constexpr int kMaxSources = 2000;

// Index s - 1 holds source s (s = 1..SourceCount).
struct SourceStore {
  std::int32_t SourceCount = 0;
  std::array<std::int16_t, kMaxSources> Zenith10{};   // tenths of a degree
  std::array<std::int16_t, kMaxSources> Azimuth10{};  // tenths of a degree, clockwise from North
  std::array<std::int8_t, kMaxSources> Amplitude{};   // dB, the record's offset added
  std::array<std::int8_t, kMaxSources> SourceError{};
  std::array<float, kMaxSources> LosVelocity{};       // m/s, positive away from the sounder
  std::array<bool, kMaxSources> Usable{};
  std::array<BinNumbers, kMaxSources> BinList{};      // ended by 0 when fewer than 25
};

// FILTER: rejects the record, or single sources, by the amplitude, Doppler and error limits.
void FILTER(input::SkyMapRecord& record, const options::RunOptions& opts,
            std::int16_t DopplerHalfWidth);
// CORRECT: rejects the sources around the spectral image of the strongest echo.
void CORRECT(input::SkyMapRecord& record, const options::RunOptions& opts,
             std::int16_t DopplerHalfWidth);
// SAVESOURCE: appends the record's remaining sources to the store (evaluates DOPRES first).
void SAVESOURCE(input::SkyMapRecord& record, const options::RunOptions& opts,
                std::int16_t& DopplerHalfWidth, BinTable& bins, SourceStore& store,
                util::Console& console);
// ISGN: -1, 0 or 1.
std::int16_t ISGN(std::int16_t n);

}  // namespace qorv::driver
