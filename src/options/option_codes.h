// The codes of the settings file entries that the program reads, named after their entries in the
// settings reference examples/zuxsetup.onl, which documents each one.
#pragma once

namespace qorv::options {

// The option table holds the numeric entries 1..200.
inline constexpr int kOptionEntries = 200;
// Entries 1 up to this one are set to 0 when the settings file is read.
inline constexpr int kLastEntryClearedAtStart = 50;
// Codes above this one are text entries.
inline constexpr int kLastNumericCode = 300;

// Start-up checks: READINPUT checks them against their ranges; they have no other effect.
inline constexpr int kMenuCheck1 = 10;           // 1..4
inline constexpr int kMenuCheck2 = 12;           // 1..4
inline constexpr int kMenuCheckM = 16;           // 0..3, selects the checks that follow
inline constexpr int kMenuCheckAfterM = 17;      // 0..2
inline constexpr int kMenuCheckM2Or3 = 18;       // 1..2, when m is 2 or 3
inline constexpr int kMenuCheckM013First = 22;   // -96..96, when m is 0, 1 or 3
inline constexpr int kMenuCheckM013Second = 24;  // -96..96, when m is 0, 1 or 3
inline constexpr int kMenuCheckM013Third = 26;   // 1..2, when m is 0, 1 or 3
inline constexpr int kMenuCheckK = 28;           // 1..5, when m is 2
inline constexpr int kMenuCheckK5First = 30;     // 0..15 each, 30 to 33, when m is 2 and k is 5
inline constexpr int kMenuCheckK5Last = 33;
inline constexpr int kMenuCheckM3 = 40;  // 1..4, when m is 3
// Start and end time YYDDDHHMMSS, one digit an entry: 44 to 54 and 56 to 66.
inline constexpr int kStartTime = 44;
inline constexpr int kEndTime = 56;
inline constexpr int kTimeDigitEntries = 11;

// Sounding program.
inline constexpr int kSingleAntenna = 11;        // 1: TQS sounders count one antenna
inline constexpr int kShowDopplerRes = 14;       // 1: print the decoded sounding programs
inline constexpr int kDopplerResOverride = 132;  // Hz; 0 keeps the computed resolution

// Processing.
inline constexpr int kProcessingMode = 101;  // 0 no pass, 2 one pass, else passes without end
inline constexpr int kScreenPlots = 103;     // 0..3; negative: no plots and no progress lines
inline constexpr int kIntervalMode = 134;    // 1..4
inline constexpr int kMaxSubcases = 135;     // 0..30000; 0: no limit

// Source limits.
inline constexpr int kCaseSNR = 146;          // dB
inline constexpr int kMinDop = 140;           // Doppler line number
inline constexpr int kMaxDop = 142;           // Doppler line number
inline constexpr int kSrcErr = 144;           // error figure
inline constexpr int kMinLobe = 148;          // dB
inline constexpr int kSrcSNR = 150;           // dB
inline constexpr int kImageCorrection = 152;  // 0..1

// Fits.
inline constexpr int kWeightMode = 136;     // 0..5
inline constexpr int kWeightByError = 137;  // 1: weights divided by the source error
inline constexpr int kMinSrc = 138;
inline constexpr int kMaxVz = 154;          // m/s
inline constexpr int kMaxVh = 156;          // m/s
inline constexpr int kVerrPercent = 158;    // percent
inline constexpr int kSort = 160;           // 0..7
inline constexpr int kDopplerFilter = 161;  // 0 off, 1 keep inside the band, 2 keep outside
inline constexpr int kDopplerBand = 162;    // m/s, half-width

// Frequency-range bins and the range window.
inline constexpr int kBinLayout = 166;    // 1..4
inline constexpr int kZenithLimit = 143;  // degrees; 0: the sky map's edge zenith
inline constexpr int kWindowMode = 167;
inline constexpr int kWindowAbove = 168;  // km above the centre (mode 1: the upper limit)
inline constexpr int kWindowBelow = 169;  // km below the centre (mode 1: the lower limit)

// Reports.
inline constexpr int kReportMode = 104;     // 1 list mode, 2 graph mode
inline constexpr int kVelocityScale = 108;  // m/s, 0..8000
inline constexpr int kListKind = 128;       // 0..6
inline constexpr int kReportFile = 130;     // 1 PRN, 2 DRIFT.DVL
inline constexpr int kGraphKind = 106;      // 1..3
inline constexpr int kGraphContent = 110;   // 1..10
inline constexpr int kCleaning = 112;       // 0..15
inline constexpr int kBusiestBinOnly = 114;
inline constexpr int kSunriseMark = 116;
inline constexpr int kNewPageEachDay = 118;
inline constexpr int kLabelOnlyOnChange = 122;
inline constexpr int kBinNumbers = 124;
inline constexpr int kEmptyIntervalLines = 126;
inline constexpr int kGridStep = 120;  // minutes, 0..15

// Station.
inline constexpr int kStationPosition1 = 185;
inline constexpr int kStationPosition2 = 186;
inline constexpr int kCoordinateCode = 192;
inline constexpr int kStationName = 390;  // text entry

// Every code of the settings file that the program reads (the settings reference has an entry for
// each; the start and end times by their first digit).
inline constexpr int kOptionCodesRead[] = {
    // Start-up checks.
    kMenuCheck1, kMenuCheck2, kMenuCheckM, kMenuCheckAfterM, kMenuCheckM2Or3, kMenuCheckM013First,
    kMenuCheckM013Second, kMenuCheckM013Third, kMenuCheckK, kMenuCheckK5First,
    kMenuCheckK5First + 1, kMenuCheckK5First + 2, kMenuCheckK5Last, kMenuCheckM3, kStartTime,
    kEndTime,
    // Sounding program.
    kSingleAntenna, kShowDopplerRes, kDopplerResOverride,
    // Processing.
    kProcessingMode, kScreenPlots, kIntervalMode, kMaxSubcases,
    // Source limits.
    kCaseSNR, kMinDop, kMaxDop, kSrcErr, kMinLobe, kSrcSNR, kImageCorrection,
    // Fits.
    kWeightMode, kWeightByError, kMinSrc, kMaxVz, kMaxVh, kVerrPercent, kSort, kDopplerFilter,
    kDopplerBand,
    // Frequency-range bins and the range window.
    kBinLayout, kZenithLimit, kWindowMode, kWindowAbove, kWindowBelow,
    // Reports.
    kReportMode, kVelocityScale, kListKind, kReportFile, kGraphKind, kGraphContent, kCleaning,
    kBusiestBinOnly, kSunriseMark, kNewPageEachDay, kLabelOnlyOnChange, kBinNumbers,
    kEmptyIntervalLines, kGridStep,
    // Station.
    kStationPosition1, kStationPosition2, kCoordinateCode, kStationName};

}  // namespace qorv::options
