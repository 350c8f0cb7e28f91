// The sky-map (".SKY") file: header lines, data lines and source blocks, read one subcase (one data
// line with its sources) at a time into the current record.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/field_list.h"
#include "util/slot.h"
#include "util/text_file.h"

namespace qorv::input {

inline constexpr int kDigitSlots = 89;  // header digit slots; 1..57 are read, the rest stay 0
inline constexpr int kDigitsRead = 57;
inline constexpr int kMaxPoints = 256;    // sources kept per data line
inline constexpr int kChunkSources = 26;  // sources per block line

// Header digits D1..D89 (1-based through D()).
struct DigitSlots {
  std::array<std::int16_t, kDigitSlots> slots{};
  std::int16_t D(int n) const { return slots[util::slot(n)]; }
  void set(int n, std::int16_t v) { slots[util::slot(n)] = v; }
  // D1..D11: year of the century, day of the year, hour, minute, second.
  std::span<const std::int16_t> time_digits() const { return std::span(slots).first(11); }
};

// One echo source of the current data line.
struct SourcePoint {
  float MapX1 = 0.0F;              // towards West; a map radius of 20 is the edge zenith
  float MapX2 = 0.0F;              // towards North
  std::int16_t Amplitude = 0;      // dB, relative to AmplitudeOffset
  std::int16_t DopplerNumber = 0;  // signed Doppler line
  std::int16_t Error = 0;          // error figure, larger is worse
  bool rejected = false;           // set by the source filters
};

// The current record: one data line of a sky map (a subcase).
struct SkyMapRecord {
  DigitSlots HeaderDigits;
  std::int16_t GroupCode = 0;
  std::int16_t LineIndex = 0;
  float EdgeZenith = 0.0F;  // degrees
  float Frequency = 0.0F;   // kHz as read; Hz after the driver's conversion
  float Range = 0.0F;       // km as read; metres after the driver's conversion
  std::int16_t AmplitudeOffset = 0;
  std::int16_t ReferenceLevel = 0;
  std::int16_t PeakAmplitude = 0;
  std::int16_t SourceTotal = 0;
  std::array<SourcePoint, kMaxPoints> Points{};  // Points[0] is source 1
};

// The fields of a data line (LineIndex to GroupCode); the others are the header digits,
// SourceTotal and the sources.
using LineFields = util::FieldList<&SkyMapRecord::LineIndex, &SkyMapRecord::EdgeZenith,
                                   &SkyMapRecord::Range, &SkyMapRecord::AmplitudeOffset,
                                   &SkyMapRecord::ReferenceLevel, &SkyMapRecord::PeakAmplitude,
                                   &SkyMapRecord::Frequency, &SkyMapRecord::GroupCode>;
static_assert(util::field_count<SkyMapRecord>() == LineFields::size + 3,
              "every field of SkyMapRecord is in LineFields, or is HeaderDigits, SourceTotal or "
              "Points");

// Lowest and highest range (km) and frequency (MHz) of all data lines read in the run.
struct RangeFreqSpan {
  float LowRange = 1000.0F;
  float HighRange = 0.0F;
  float LowFreq = 30.0F;
  float HighFreq = 0.0F;
};

// The span widened to hold one data line's range (km) and frequency (MHz).
inline void widen(RangeFreqSpan& span, float range_km, float frequency_mhz) {
  if (range_km < span.LowRange) span.LowRange = range_km;
  if (range_km > span.HighRange) span.HighRange = range_km;
  if (frequency_mhz < span.LowFreq) span.LowFreq = frequency_mhz;
  if (frequency_mhz > span.HighFreq) span.HighFreq = frequency_mhz;
}

// --keep-going: the lines that could not be converted and the run went past.
struct SkippedLines {
  bool keep_going = false;  // off: a line that cannot be converted stops the run
  long long bad = 0;        // lines that could not be converted
  long long lines = 0;      // lines skipped: those, and the lines up to the next header line
};

// The reader's group state, kept between calls and across passes.
struct ReaderState {
  bool in_group = false;         // after a type-1 header, before its last data line
  std::int32_t group_lines = 0;  // the header's data-line count
  std::int16_t group_code = 0;   // columns 76-78 of the open group's header
  std::string line;              // the line being read; kept so that its buffer is reused
  // What the last call wrote into the record besides SourceTotal (always written) and the
  // first SourceTotal sources (written whenever SourceTotal > 0): the header digits, and the
  // fields of a data line (LineIndex to GroupCode). Nothing else of the record is written.
  bool wrote_digits = false;
  bool wrote_line = false;
  // The range (km) and frequency (MHz) of the data line read last, as they stand in it.
  float line_range_km = 0.0F;
  float line_frequency_mhz = 0.0F;
  SkippedLines skipped;
};

// Where the reader takes its lines from: the data file, or a chunk of it held in memory.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its line end, valid until the next call; false at the end of the data.
  virtual bool next(std::string_view& line) = 0;
  // Passes over `n` lines whose fields are not wanted; false when the data ends first.
  virtual bool skip(long long n);
  // The line given last was passed over while a header was looked for (its group type is not 1
  // or 2): of a run of such lines only the last one has an effect (its header digits).
  virtual void passed_over() {}
  // Stops the run at the line given last (exit status 3): "qorv: <path>:<line>: cannot read the
  // <what>".
  [[noreturn]] virtual void conversion_stop(std::string_view what) = 0;
  // The line given last cannot be converted, and the run goes on past it (--keep-going): tells so
  // on stderr ("qorv: <path>:<line>: cannot read the <what>; going on at the next header line")
  // and gives true. False (the default): the run stops there instead.
  virtual bool tell_skipped(std::string_view /*what*/) { return false; }
};

// READMAPDATA: the next record into `record`. status 0: a record was delivered; -1: end of data
// (SourceTotal then 0). A header, data or block line that cannot be converted stops the run
// (util::RunStop naming the file and line), unless the reader keeps going (reader.skipped): the
// line is told and counted, and the reader goes on at the next header line (of group type 1, 2
// or 3). Lines read as nothing: a byte-order mark at the start of a header line, blanks, tabs and
// carriage returns at the end of any line, and a header line that is only end-of-file marks
// (Ctrl-Z, 0x1A) and blanks, which is read as a blank line (passed over like one).
void READMAPDATA(util::TextInFile& file, SkyMapRecord& record, ReaderState& reader,
                 RangeFreqSpan& span, std::int32_t& status, bool restart);
// READMAPDATA on the lines of `lines`.
void READMAPDATA(LineSource& lines, SkyMapRecord& record, ReaderState& reader, RangeFreqSpan& span,
                 std::int32_t& status, bool restart);
// The record's outline: READMAPDATA without the sources. Every header and data line is read and
// converted as READMAPDATA converts it, so that the record, the reader state, the span and the
// status come out the same, but the block lines are passed over unread: the Points are not
// written (SourceTotal is) and a block line that cannot be converted goes unnoticed.
void read_record_outline(LineSource& lines, SkyMapRecord& record, ReaderState& reader,
                         RangeFreqSpan& span, std::int32_t& status);

// The fields of a data line in the record (LineIndex to GroupCode), copied from `from` to `to`.
void copy_line_fields(const SkyMapRecord& from, SkyMapRecord& to);

// READMAPHD: reads the next line as a header and fills digit slots 1..57 (58..89 untouched); false
// at the end of the file or when the line cannot be read as a header (the slots are then
// untouched).
bool READMAPHD(util::TextInFile& file, DigitSlots& digits);
// The header the first record of the file is read from, as READMAPDATA finds it: the first line
// read as a header of group type 1 or 2, passing over the others (blank lines, type 3 headers).
// Fills digit slots 1..57; false at the end of the file or at a line that cannot be read as a
// header before it.
bool first_record_header(util::TextInFile& file, DigitSlots& digits);

}  // namespace qorv::input
