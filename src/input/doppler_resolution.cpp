// The sounding program of a record's header digits, decoded into its Doppler resolution.
#include "input/doppler_resolution.h"

#include <array>
#include <cstdint>
#include <limits>

#include "util/text_field.h"

namespace qorv::input {
namespace {

// The largest count of Doppler lines per case the decoding holds (a 16-bit quantity).
constexpr std::int32_t kMaxDopplerLinesPerCase = 32767;

// The standard sounding programs by L = D45: frequencies, antennas and heights per case.
constexpr std::array<int, 16> kFreqs{1, 1, 1, 4, 2, 2, 1, 4, 1, 1, 1, 4, 2, 2, 1, 4};
constexpr std::array<int, 16> kAnts{2, 4, 1, 8, 4, 8, 8, 4, 2, 4, 1, 8, 4, 8, 8, 4};
constexpr std::array<int, 16> kHites{2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1};

bool is_tqs(int system_code) { return system_code >= 163 && system_code <= 165; }

// The pulse repetition code D49 brought into 0..7.
int reduce_repetition(int r) {
  if (r > 3 && r < 8) r -= 4;
  if (r > 7) r -= 8;
  return r;
}

// The repetition rate in Hz of a reduced code; 0 for a code without one.
int repetition_rate(int r) {
  switch (r) {
    case 0:
      return 50;
    case 2:
      return 100;
    case 3:
      return 200;
    default:
      return 0;
  }
}

// 2 to the power n for 0 <= n <= 30; 0 below.
std::int32_t power_of_two(int n) {
  if (n < 0) return 0;
  return std::int32_t{1} << n;
}

float dopres_error(util::Console& console) {
  console.line(" ERROR in DOPRES setting = 0");
  return 0.0F;
}

float standard_decoding(const DigitSlots& hd, const options::RunOptions& opts,
                        std::int16_t& DopplerHalfWidth, util::Console& console) {
  int L = hd.D(45);
  int Z = hd.D(46);
  if (Z >= 8) Z -= 8;
  int T = hd.D(47);
  int N = hd.D(48);
  int R = reduce_repetition(hd.D(49));
  int REP = repetition_rate(R);
  if (L < 0 || L > 15 || N < 0 || N > 15) return dopres_error(console);

  auto l = static_cast<std::size_t>(L);
  int FREQS = kFreqs[l];
  int ANTS = kAnts[l];
  int HITES = kHites[l];
  int T3 = (T & 4) != 0 ? 1 : 0;

  std::int32_t DOPPS = (power_of_two(N - 4) * 32) / HITES;
  if (T3 == 1 && L >= 8) DOPPS = DOPPS / 2;

  std::int32_t CHANS = FREQS * ANTS * HITES;
  std::int32_t product = CHANS * DOPPS;
  // Doppler lines per case are a 16-bit count: a program with more lies outside the decoding and
  // is an error like one without Doppler lines.
  if (product <= 0 || product > kMaxDopplerLinesPerCase) return dopres_error(console);
  auto DPC = static_cast<std::int16_t>(product);

  std::int32_t CASES = 2048 / DPC;
  if (REP <= 0) return dopres_error(console);
  float integration_time = static_cast<float>(DPC) / static_cast<float>(REP);  // seconds
  float resolution = static_cast<float>(T3 + 1) / integration_time;            // Hz

  if (opts.option(options::kShowDopplerRes) == 1.0F) {
    static const util::Layout kTitle1{
        "(1X, \" L Z T N R T3 REP ANTS FREQS HITES DOPPS\", \" CHANS CASES DOPPS. INTEGRAT. "
        "DOPPLER\")"};
    static const util::Layout kTitle2{
        "(1X, \"              Hz                   /CHAN\", \"             /CASE  TIME sec. RES. "
        "Hz\")"};
    static const util::Layout kValues{
        "(1X, 5I2, 2X, I1, 1X, I3, 2X, I2, 6(2X, I4), 1X, F9.4, 1X, F8.4)"};
    console.line(util::format_line(kTitle1, {}));
    console.line(util::format_line(kTitle2, {}));
    console.line(util::format_line(kValues, {L, Z, T, N, R, T3, REP, ANTS, FREQS, HITES, DOPPS,
                                             CHANS, CASES, DPC, integration_time, resolution}));
  }

  DopplerHalfWidth = static_cast<std::int16_t>(DOPPS / 2);
  return resolution;
}

float tqs_decoding(const DigitSlots& hd, const options::RunOptions& opts,
                   std::int16_t& DopplerHalfWidth, util::Console& console) {
  int X = hd.D(44) == 1 ? 2 : 1;
  int ANTS = opts.option(options::kSingleAntenna) == 1.0F ? 1 : hd.D(45);
  int N = hd.D(48);
  int R = reduce_repetition(hd.D(49));
  if (N < 0 || N > 15) return dopres_error(console);

  int FREQS = 0;
  int nf = 0;  // frequencies counted in the integration time
  bool programmed = false;
  float P = 0.0F;  // programmed resolution, Hz
  if (hd.D(32) == 0 && hd.D(31) == 0) {
    FREQS = hd.D(55);
    nf = FREQS;
  } else {
    int v = 16 * hd.D(32) + hd.D(31);
    if (v < 128) {
      FREQS = v;
      nf = v;
    } else {
      FREQS = 256 - v;
      nf = 1;
    }
    // (16 x D47 + D46) / 100 is the time of one Doppler line in seconds; a time of 0 makes the
    // programmed resolution infinite.
    std::int32_t divisor = (16 * hd.D(47) + hd.D(46)) * power_of_two(N);
    P = divisor == 0 ? std::numeric_limits<float>::infinity()
                     : 100.0F / static_cast<float>(divisor);
    programmed = true;
  }
  int PULSES = hd.D(56);

  int REP = repetition_rate(R) / X;  // halved when D44 is 1
  std::int32_t DOPPS = power_of_two(N);
  std::int32_t TOTAL = ANTS * nf * DOPPS * PULSES;

  if (REP <= 0) return dopres_error(console);
  float integration_time = static_cast<float>(TOTAL) / static_cast<float>(REP);  // seconds
  if (integration_time <= 0.0F) return dopres_error(console);
  float resolution = 1.0F / integration_time;
  float override_hz = opts.option(options::kDopplerResOverride);
  if (override_hz != 0.0F) resolution = override_hz;

  bool show = opts.option(options::kShowDopplerRes) == 1.0F;
  if (show && programmed && P != resolution) {
    static const util::Layout kWarning{"(A, 2F8.4)"};
    console.line(" Error detected in Doppler res.");
    console.line(util::format_line(kWarning, {" DOPRES,DOPTQS=", resolution, P}));
  }
  if (show) {
    static const util::Layout kTitle{
        "(1X, \" TQS-> X N R REP ANTS FREQS DOPPS\", \" PULSES INTEGRAT. DOPPLER\")"};
    static const util::Layout kValues{"(7X, 3I2, 1X, I3, 2X, I2, 3(2X, I4), 1X, F9.4, 1X, F8.4)"};
    console.line(util::format_line(kTitle, {}));
    console.line(util::format_line(
        kValues, {X, N, R, REP, ANTS, FREQS, DOPPS, TOTAL, integration_time, resolution}));
  }

  DopplerHalfWidth = static_cast<std::int16_t>(DOPPS / 2);
  return resolution;
}

}  // namespace

float DOPRES(const SkyMapRecord& record, const options::RunOptions& opts,
             std::int16_t& DopplerHalfWidth, util::Console& console) {
  const DigitSlots& hd = record.HeaderDigits;
  int system_code = 10 * hd.D(14) + hd.D(15);
  if (is_tqs(system_code)) return tqs_decoding(hd, opts, DopplerHalfWidth, console);
  return standard_decoding(hd, opts, DopplerHalfWidth, console);
}

}  // namespace qorv::input
