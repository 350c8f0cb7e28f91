// The sky-map record reader: header lines, data lines and source blocks into the current record.
#include "input/sky_map.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "util/slot.h"
#include "util/text_field.h"

namespace qorv::input {
namespace {

// Group types of a header line (columns 2-3).
constexpr long long kGroupData = 1;     // data lines with their source blocks follow
constexpr long long kGroupAlone = 2;    // the header alone is a record without sources
constexpr long long kGroupSkipped = 3;  // the header is passed over

// Integers read from I fields go into 16-bit record fields; a value beyond the 16-bit range (an I5
// field can hold 99999) is held at the nearest end instead of wrapping.
std::int16_t saturate16(long long v) {
  return static_cast<std::int16_t>(std::clamp<long long>(
      v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// The quick way through header and data lines, whose fields are nearly always plain: blanks, a
// sign before the digits, digits, hexadecimal digits in Z fields, and (in an F field) at most one
// point. Each such field is converted exactly as FieldCursor converts it; a line with any other
// field is left to FieldCursor, which decides it. The line is read padded with blanks to `Width`
// columns, as the columns beyond its end read.
template <std::size_t Width>
class PaddedLine {
 public:
  explicit PaddedLine(std::string_view line) : columns_(line.data()) {
    if (line.size() >= Width) return;
    std::copy_n(line.data(), line.size(), padded_.data());
    std::fill(padded_.begin() + static_cast<std::ptrdiff_t>(line.size()), padded_.end(), ' ');
    columns_ = padded_.data();
  }
  char column(std::size_t i) const { return columns_[i]; }
  std::string_view field(std::size_t column, std::size_t width) const {
    return {columns_ + column, width};
  }

 private:
  const char* columns_;
  std::array<char, Width> padded_;  // a short line, padded
};

// An I field of a few columns (its value cannot overflow) holding blanks, a sign before the digits
// and digits: the value FieldCursor::read_int gives.
bool plain_int(std::string_view f, long long& v) {
  long long value = 0;
  bool negative = false;
  bool seen_sign = false;
  bool seen_digit = false;
  for (const char c : f) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !seen_sign && !seen_digit) {
      seen_sign = true;
      negative = c == '-';
      continue;
    }
    if (c < '0' || c > '9') return false;
    seen_digit = true;
    value = value * 10 + (c - '0');
  }
  v = negative ? -value : value;
  return true;
}

// A Z1 field: a blank (0) or one hexadecimal digit in either case: FieldCursor::read_hex.
bool plain_hex_digit(char c, std::int16_t& v) {
  if (c == ' ') {
    v = 0;
  } else if (c >= '0' && c <= '9') {
    v = static_cast<std::int16_t>(c - '0');
  } else if (c >= 'A' && c <= 'F') {
    v = static_cast<std::int16_t>(c - 'A' + 10);
  } else if (c >= 'a' && c <= 'f') {
    v = static_cast<std::int16_t>(c - 'a' + 10);
  } else {
    return false;
  }
  return true;
}

// A line as its fields read it: blanks, tabs and carriage returns at its end are nothing (the
// columns past a line's end read as blanks anyway).
std::string_view field_text(std::string_view line) {
  const std::size_t end = line.find_last_not_of(" \t\r");
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

// A header line as its fields read it: a byte-order mark at its start (the first line of a file
// saved with one) is nothing too, and a line of end-of-file marks (Ctrl-Z) is a blank line.
std::string_view header_text(std::string_view line) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  line = field_text(line);
  if (line.find_first_not_of("\x1A ") == std::string_view::npos) return {};
  return line;
}

struct HeaderLine {
  long long type = 0;
  std::array<std::int16_t, kDigitsRead> digits{};
  std::int32_t data_lines = 0;  // columns 67-69
  std::int16_t group_code = 0;  // columns 76-78
};

// Header line, layout (1X, I2, 1X, F4.1, 1X, 57Z1, I3, I2, I4, I3, 16I3), 126 columns.
bool quick_header(std::string_view line, HeaderLine& h) {
  const PaddedLine<126> p(line);
  long long v = 0;
  float real = 0.0F;
  if (!plain_int(p.field(1, 2), h.type)) return false;
  if (!util::quick_fixed_float(p.field(4, 4), 1, real)) return false;
  for (std::size_t i = 0; i < h.digits.size(); ++i) {
    if (!plain_hex_digit(p.column(9 + i), h.digits[i])) return false;
  }
  if (!plain_int(p.field(66, 3), v)) return false;
  h.data_lines = static_cast<std::int32_t>(v);
  if (!plain_int(p.field(69, 2), v) || !plain_int(p.field(71, 4), v)) return false;
  if (!plain_int(p.field(75, 3), v)) return false;
  h.group_code = saturate16(v);
  for (std::size_t column = 78; column < 126; column += 3) {
    if (!plain_int(p.field(column, 3), v)) return false;
  }
  return true;
}

// Every field is converted, the unused ones included; false when one of them holds a character
// that does not belong there.
bool parse_header(std::string_view line, HeaderLine& h) {
  line = header_text(line);
  if (quick_header(line, h)) return true;
  util::FieldCursor c(line);
  c.skip(1);
  h.type = c.read_int(2);
  c.skip(1);
  (void)c.read_real(4, 1);
  c.skip(1);
  for (std::int16_t& d : h.digits) d = static_cast<std::int16_t>(c.read_hex(1));
  h.data_lines = static_cast<std::int32_t>(c.read_int(3));  // at most 3 digits
  (void)c.read_int(2);
  (void)c.read_int(4);
  h.group_code = saturate16(c.read_int(3));
  for (int i = 0; i < 16; ++i) (void)c.read_int(3);
  return c.ok();
}

void store_digits(const HeaderLine& h, DigitSlots& digits) {
  for (int n = 1; n <= kDigitsRead; ++n) digits.set(n, h.digits[util::slot(n)]);
}

struct DataLine {
  std::int16_t line_index = 0;
  float edge_zenith = 0.0F;
  float frequency_mhz = 0.0F;
  float range_km = 0.0F;
  std::int16_t amplitude_offset = 0;
  std::int16_t reference_level = 0;
  std::int16_t peak_amplitude = 0;
  long long sources = 0;
};

// Data line, layout (3X, I2, 1X, F5.1, F8.4, F6.1, 7I3), 46 columns.
bool quick_data_line(std::string_view line, DataLine& d) {
  const PaddedLine<46> p(line);
  long long v = 0;
  if (!plain_int(p.field(3, 2), v)) return false;
  d.line_index = saturate16(v);
  if (!util::quick_fixed_float(p.field(6, 5), 1, d.edge_zenith)) return false;
  if (!util::quick_fixed_float(p.field(11, 8), 4, d.frequency_mhz)) return false;
  if (!util::quick_fixed_float(p.field(19, 6), 1, d.range_km)) return false;
  if (!plain_int(p.field(25, 3), v)) return false;
  d.amplitude_offset = saturate16(v);
  if (!plain_int(p.field(28, 3), v)) return false;
  d.reference_level = saturate16(v);
  if (!plain_int(p.field(31, 3), v)) return false;
  d.peak_amplitude = saturate16(v);
  if (!plain_int(p.field(34, 3), d.sources)) return false;
  for (std::size_t column = 37; column < 46; column += 3) {
    if (!plain_int(p.field(column, 3), v)) return false;
  }
  return true;
}

bool parse_data_line(std::string_view line, DataLine& d) {
  line = field_text(line);
  if (quick_data_line(line, d)) return true;
  util::FieldCursor c(line);
  c.skip(3);
  d.line_index = saturate16(c.read_int(2));
  c.skip(1);
  d.edge_zenith = c.read_real(5, 1);
  d.frequency_mhz = c.read_real(8, 4);
  d.range_km = c.read_real(6, 1);
  d.amplitude_offset = saturate16(c.read_int(3));
  d.reference_level = saturate16(c.read_int(3));
  d.peak_amplitude = saturate16(c.read_int(3));
  d.sources = c.read_int(3);
  for (int i = 0; i < 3; ++i) (void)c.read_int(3);
  return c.ok();
}

// The quick way through the block lines, whose fields are nearly always plain: blanks, a sign
// before the digits, digits and (in an F field) at most one point. Each such field is converted
// exactly as FieldCursor converts it: the integer as read, the real as one exact division of its
// digits by a power of ten. Anything else (a short line, an exponent, a bad character) is left to
// FieldCursor, which reads the whole line again and finds the bad column.
constexpr int kBlockSkip = 3;   // 3X
constexpr int kBlockWidth = 5;  // I5 and F5.1

bool plain_i5(const char* f, std::int16_t& v) {
  long long value = 0;
  if (!plain_int(std::string_view(f, kBlockWidth), value)) return false;
  v = saturate16(value);
  return true;
}

bool plain_f5_1(const char* f, float& v) {
  // The field library's own quick conversion: the same value the layout reader gives.
  return util::quick_fixed_float(std::string_view(f, kBlockWidth), 1, v);
}

template <typename T, bool (*kPlain)(const char*, T&)>
bool plain_block(std::string_view line, int count, std::array<T, kChunkSources>& values) {
  if (count < 0 || count > kChunkSources) return false;
  if (line.size() < static_cast<std::size_t>(kBlockSkip + kBlockWidth * count)) return false;
  const char* f = line.data() + kBlockSkip;
  for (int j = 0; j < count; ++j, f += kBlockWidth) {
    if (!kPlain(f, values[static_cast<std::size_t>(j)])) return false;
  }
  return true;
}

// What reading a line gave.
enum class LineRead { kDone, kEnd, kBad };

// One block line of a chunk: sources first..first+count-1 (0-based), the fields from column 4.
// Sources past the record's 256 slots are converted (a bad one still makes the line bad) but
// dropped. Plain fields take the quick sweep; any other line goes through the field cursor, `slow`.
template <typename T, bool (*kPlain)(const char*, T&), typename Slow>
LineRead read_block(LineSource& lines, SkyMapRecord& record, int first, int count,
                    T SourcePoint::*field, Slow slow) {
  std::string_view line;
  if (!lines.next(line)) return LineRead::kEnd;
  line = field_text(line);
  std::array<T, kChunkSources> values{};
  if (plain_block<T, kPlain>(line, count, values)) {
    for (int j = 0; j < count && first + j < kMaxPoints; ++j) {
      record.Points[static_cast<std::size_t>(first + j)].*field =
          values[static_cast<std::size_t>(j)];
    }
    return LineRead::kDone;
  }
  util::FieldCursor c(line);
  c.skip(3);
  for (int j = 0; j < count; ++j) {
    T v = slow(c);
    int slot = first + j;
    if (slot < kMaxPoints) record.Points[static_cast<std::size_t>(slot)].*field = v;
  }
  return c.ok() ? LineRead::kDone : LineRead::kBad;
}

// (3X, 26F5.1)
LineRead read_real_block(LineSource& lines, SkyMapRecord& record, int first, int count,
                         float SourcePoint::*field) {
  return read_block<float, plain_f5_1>(lines, record, first, count, field,
                                       [](util::FieldCursor& c) { return c.read_real(5, 1); });
}

// (3X, 26I5)
LineRead read_int_block(LineSource& lines, SkyMapRecord& record, int first, int count,
                        std::int16_t SourcePoint::*field) {
  return read_block<std::int16_t, plain_i5>(
      lines, record, first, count, field,
      [](util::FieldCursor& c) { return saturate16(c.read_int(5)); });
}

// The source blocks of a data line with `sources` sources: five lines per chunk of 26; kEnd at the
// end of the data, kBad at a line that cannot be converted.
LineRead read_source_blocks(LineSource& lines, SkyMapRecord& record, long long sources) {
  for (long long k = 0; k < sources; k += kChunkSources) {
    int first = static_cast<int>(k);
    int count = static_cast<int>(std::min<long long>(kChunkSources, sources - k));
    for (float SourcePoint::*field : {&SourcePoint::MapX1, &SourcePoint::MapX2}) {
      const LineRead r = read_real_block(lines, record, first, count, field);
      if (r != LineRead::kDone) return r;
    }
    for (std::int16_t SourcePoint::*field :
         {&SourcePoint::Amplitude, &SourcePoint::DopplerNumber, &SourcePoint::Error}) {
      const LineRead r = read_int_block(lines, record, first, count, field);
      if (r != LineRead::kDone) return r;
    }
  }
  return LineRead::kDone;
}

// The block lines of `sources` sources passed over.
bool skip_source_blocks(LineSource& lines, long long sources) {
  const long long chunks = (sources + kChunkSources - 1) / kChunkSources;
  return lines.skip(5 * chunks);
}

// The lines of a text file, read into the reader's line buffer.
class FileLines final : public LineSource {
 public:
  FileLines(util::TextInFile& file, std::string& line) : file_(file), line_(line) {}
  bool next(std::string_view& line) override {
    if (!file_.read_line(line_)) return false;
    line = line_;
    return true;
  }
  [[noreturn]] void conversion_stop(std::string_view what) override {
    util::conversion_stop(file_, what);
  }
  bool tell_skipped(std::string_view what) override {
    if (!keep_going_) return false;
    const std::string message = util::conversion_message(file_.path(), file_.line_number(), what) +
                                "; going on at the next header line\n";
    std::fflush(stdout);
    std::fputs(message.c_str(), stderr);
    return true;
  }
  void keep_going(bool on) { keep_going_ = on; }

 private:
  util::TextInFile& file_;
  std::string& line_;
  bool keep_going_ = false;
};

// READMAPDATA, or its outline when kSources is false.
template <bool kSources>
void read_record(LineSource& lines, SkyMapRecord& record, ReaderState& reader, RangeFreqSpan& span,
                 std::int32_t& status, bool restart) {
  auto end_of_data = [&] {
    status = -1;
    record.SourceTotal = 0;
  };
  // A line that cannot be converted: the run stops, or (--keep-going) it is told and the reader
  // goes on at the next header line, the lines up to it skipped.
  bool skipping = false;
  auto bad_line = [&](std::string_view what) {
    if (!lines.tell_skipped(what)) lines.conversion_stop(what);
    ++reader.skipped.bad;
    ++reader.skipped.lines;
    reader.in_group = false;
    skipping = true;
  };

  if (restart) reader.in_group = false;
  reader.wrote_digits = false;
  reader.wrote_line = false;

  for (;;) {
    while (!reader.in_group) {
      reader.wrote_digits = true;
      record.HeaderDigits = DigitSlots{};
      HeaderLine h;
      // Lines whose group type is not 1, 2 or 3 are passed over while a header is expected.
      for (;;) {
        std::string_view line;
        if (!lines.next(line)) return end_of_data();
        if (!parse_header(line, h)) {
          if (skipping) {
            ++reader.skipped.lines;
          } else {
            bad_line("header line");
          }
          continue;
        }
        const bool header =
            h.type == kGroupData || h.type == kGroupAlone || h.type == kGroupSkipped;
        if (skipping && !header) {
          ++reader.skipped.lines;
          continue;
        }
        skipping = false;
        store_digits(h, record.HeaderDigits);
        if (h.type != kGroupData && h.type != kGroupAlone) lines.passed_over();
        if (header) break;
      }
      if (h.type == kGroupSkipped) continue;
      if (h.type == kGroupAlone) {
        // The header alone: the line fields keep the values of the last data line.
        record.SourceTotal = 0;
        status = 0;
        return;
      }
      reader.in_group = true;
      reader.group_lines = h.data_lines;
      reader.group_code = h.group_code;
    }

    std::string_view line;
    if (!lines.next(line)) return end_of_data();
    DataLine d;
    if (!parse_data_line(line, d)) {
      bad_line("data line");
      continue;
    }

    reader.wrote_line = true;
    record.LineIndex = d.line_index;
    record.EdgeZenith = d.edge_zenith;
    record.Range = d.range_km;
    record.AmplitudeOffset = d.amplitude_offset;
    record.ReferenceLevel = d.reference_level;
    record.PeakAmplitude = d.peak_amplitude;
    // The run span takes the values as they stand in the line (km and MHz).
    reader.line_range_km = d.range_km;
    reader.line_frequency_mhz = d.frequency_mhz;
    widen(span, d.range_km, d.frequency_mhz);
    record.Frequency = d.frequency_mhz * 1000.0F;  // kHz
    record.GroupCode = reader.group_code;

    // A line may announce more sources than the record holds: the first 256 are kept, the block
    // lines of the rest are still read so that the next data line is found. A negative count
    // means no sources and no block lines.
    long long sources = std::max<long long>(d.sources, 0);
    int kept = static_cast<int>(std::min<long long>(sources, kMaxPoints));
    if constexpr (kSources) {
      const LineRead blocks = read_source_blocks(lines, record, sources);
      if (blocks == LineRead::kEnd) return end_of_data();
      if (blocks == LineRead::kBad) {
        bad_line("source block line");
        continue;
      }
      for (int j = 0; j < kept; ++j) record.Points[static_cast<std::size_t>(j)].rejected = false;
    } else {
      if (!skip_source_blocks(lines, sources)) return end_of_data();
    }
    record.SourceTotal = static_cast<std::int16_t>(kept);

    // The group is complete at its last data line. A header announcing no data lines (0 or
    // fewer) would keep the reader in the group for ever: such a group ends after its first data
    // line.
    if (reader.group_lines <= 0 || d.line_index == reader.group_lines) reader.in_group = false;
    status = 0;
    return;
  }
}

}  // namespace

bool LineSource::skip(long long n) {
  std::string_view line;
  for (long long i = 0; i < n; ++i) {
    if (!next(line)) return false;
  }
  return true;
}

void READMAPDATA(util::TextInFile& file, SkyMapRecord& record, ReaderState& reader,
                 RangeFreqSpan& span, std::int32_t& status, bool restart) {
  FileLines lines(file, reader.line);
  lines.keep_going(reader.skipped.keep_going);
  read_record<true>(lines, record, reader, span, status, restart);
}

void READMAPDATA(LineSource& lines, SkyMapRecord& record, ReaderState& reader, RangeFreqSpan& span,
                 std::int32_t& status, bool restart) {
  read_record<true>(lines, record, reader, span, status, restart);
}

void read_record_outline(LineSource& lines, SkyMapRecord& record, ReaderState& reader,
                         RangeFreqSpan& span, std::int32_t& status) {
  read_record<false>(lines, record, reader, span, status, false);
}

void copy_line_fields(const SkyMapRecord& from, SkyMapRecord& to) {
  util::copy_fields(LineFields{}, from, to);
}

bool first_record_header(util::TextInFile& file, DigitSlots& digits) {
  std::string line;
  HeaderLine h;
  while (file.read_line(line)) {
    if (!parse_header(line, h)) return false;
    if (h.type == kGroupData || h.type == kGroupAlone) {
      store_digits(h, digits);
      return true;
    }
  }
  return false;
}

bool READMAPHD(util::TextInFile& file, DigitSlots& digits) {
  std::string line;
  if (!file.read_line(line)) return false;
  HeaderLine h;
  if (!parse_header(line, h)) return false;
  store_digits(h, digits);
  return true;
}

}  // namespace qorv::input
