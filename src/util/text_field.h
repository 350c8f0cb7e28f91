// Fixed-column text fields: layouts of field descriptors, a line writer and a line reader.
//
// A layout is written as the descriptor list of the file or console line it describes, for example
//   const Layout kHeader{"(1X, I2, 1X, F4.1, 1X, 57Z1, I3, I2, I4, I3, 16I3)"};
// Descriptors: Aw, A, Iw, Iw.m, Fw.d, Zw, nX, 'literal' or "literal", / (new line), $ (leave the
// last line open), repeat counts (26F5.1) and repeated groups (4(1X, F3.0)). Descriptor letters may
// be written in either case; blanks between descriptors are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qorv::util {

enum class FieldKind : std::uint8_t {
  kText,      // Aw (width 0: A, the whole text)
  kInt,       // Iw or Iw.m
  kFixed,     // Fw.d
  kHex,       // Zw
  kSkip,      // nX
  kLiteral,   // quoted text
  kNewLine,   // /
  kNoAdvance  // $
};

struct FieldSpec {
  FieldKind kind = FieldKind::kSkip;
  int width = 0;   // w, or n of nX
  int digits = 0;  // m of Iw.m, d of Fw.d
  std::string literal;
};

// A parsed layout; the descriptor list is expanded (repeats and groups written out in full).
class Layout {
 public:
  // Parses the descriptor text. A malformed text is a programming error (asserted).
  explicit Layout(std::string_view text);

  const std::vector<FieldSpec>& fields() const { return fields_; }
  // Columns a line of this layout covers up to its first "/" (the value fields included).
  int width() const { return width_; }
  int value_fields() const { return value_fields_; }

 private:
  std::vector<FieldSpec> fields_;
  int width_ = 0;
  int value_fields_ = 0;
};

// One value handed to the writer: an integer, a real or a text.
class Value {
 public:
  enum class Kind : std::uint8_t { kInt, kReal, kText };
  Value(int v) : kind_(Kind::kInt), int_(v) {}        // NOLINT(google-explicit-constructor)
  Value(long v) : kind_(Kind::kInt), int_(v) {}       // NOLINT(google-explicit-constructor)
  Value(long long v) : kind_(Kind::kInt), int_(v) {}  // NOLINT(google-explicit-constructor)
  Value(short v) : kind_(Kind::kInt), int_(v) {}      // NOLINT(google-explicit-constructor)
  Value(float v) : kind_(Kind::kReal), real_(static_cast<double>(v)) {}  // NOLINT
  Value(double v) : kind_(Kind::kReal), real_(v) {}  // NOLINT(google-explicit-constructor)
  Value(std::string_view v) : kind_(Kind::kText), text_(v) {}  // NOLINT
  Value(const char* v) : kind_(Kind::kText), text_(v) {}  // NOLINT(google-explicit-constructor)
  Value(const std::string& v) : kind_(Kind::kText), text_(v) {}  // NOLINT

  Kind kind() const { return kind_; }
  long long as_int() const;
  double as_real() const;
  std::string_view as_text() const { return text_; }

 private:
  Kind kind_;
  long long int_ = 0;
  double real_ = 0.0;
  std::string_view text_;
};

// The lines produced by one write. `open` is true when the layout ended with "$": the last line
// is not ended, so what follows continues it.
struct WrittenLines {
  std::vector<std::string> lines;
  bool open = false;
};

// Writes values by a layout, following the rules of fixed-column output:
// - a number that does not fit its field is written as w asterisks;
// - when the layout runs out of value descriptors before the values do, the line ends and the
// layout
//   starts again from its beginning on a new line;
// - when the values run out, the layout is still followed up to the first value descriptor that has
// no
//   value: literal texts before it are written, blank columns that no character follows are
//   dropped.
WrittenLines write_layout(const Layout& layout, std::span<const Value> values);
WrittenLines write_layout(const Layout& layout, std::initializer_list<Value> values);
// The single line of a layout without "/"; asserts that only one line results.
std::string format_line(const Layout& layout, std::initializer_list<Value> values);

// A text of fixed length: cut to `length` characters, or padded with blanks to it.
std::string fixed_text(std::string_view text, std::size_t length);

// A free-form line: one leading blank, then every item as it stands (numbers in their plain decimal
// form), separated by single blanks.
std::string free_form(std::initializer_list<Value> items);

// Single-field formatters (each returns exactly w characters, or the whole text for A).
std::string format_text(std::string_view text, int width);
std::string format_int(long long value, int width, int min_digits = 0);
// Fw.d: a minus sign in front when the value is negative; a zero (-0.0 too) has none, while a
// negative value that rounds to zero keeps it (-0.001 as F5.2 is '-0.00').
std::string format_fixed(double value, int width, int decimals);
std::string format_hex(long long value, int width);

// Reads fields from one line. Columns beyond the end of the line read as blanks; a conversion error
// is sticky: later reads return 0 and ok() stays false, error_column() names the first bad column.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view line) : line_(line) {}

  void skip(int n) { column_ += n; }
  long long read_int(int width);
  float read_real(int width, int decimals);     // Fw.d into single precision
  double read_double(int width, int decimals);  // Fw.d into double precision
  int read_hex(int width);
  std::string read_text(int width);

  bool ok() const { return error_column_ == 0; }
  int error_column() const { return error_column_; }  // 1-based, 0 when no error

 private:
  std::string_view take(int width, int& first_column);
  void fail(int column) {
    if (error_column_ == 0) error_column_ = column;
  }

  std::string_view line_;
  int column_ = 0;  // 0-based
  int error_column_ = 0;
};

// Exact powers of ten of a real type up to the largest one it holds exactly.
template <typename Real, int kMaxPower>
constexpr std::array<Real, static_cast<std::size_t>(kMaxPower) + 1> exact_powers_of_ten() {
  std::array<Real, static_cast<std::size_t>(kMaxPower) + 1> p{};
  Real v = 1;
  for (int i = 0; i <= kMaxPower; ++i, v *= 10) p[static_cast<std::size_t>(i)] = v;
  return p;
}

// The short way for the common F field: blanks, a sign before the digits, digits and at most one
// point, no exponent. When the digits form an integer that the real type holds exactly and the
// scale is a power of ten that it holds exactly, one division gives the correctly rounded value,
// the very value the full decimal conversion gives. False when the field needs that conversion
// (an exponent, a bad character, too many digits): nothing is decided here then.
template <typename Real, std::uint64_t kMaxMantissa, int kMaxPower>
inline bool quick_fixed(std::string_view f, int decimals, Real& value) {
  static constexpr std::array<Real, static_cast<std::size_t>(kMaxPower) + 1> kPowers =
      exact_powers_of_ten<Real, kMaxPower>();
  std::uint64_t mantissa = 0;
  int digits = 0;
  int fraction_digits = 0;
  bool negative = false;
  bool seen_sign = false;
  bool seen_point = false;
  for (char c : f) {
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      if (++digits > 19) return false;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      if (seen_point) ++fraction_digits;
      continue;
    }
    if ((c == '+' || c == '-') && !seen_sign && digits == 0 && !seen_point) {
      seen_sign = true;
      negative = c == '-';
      continue;
    }
    if (c == '.' && !seen_point) {
      seen_point = true;
      continue;
    }
    return false;
  }
  if (digits == 0) {  // a blank field, or a sign or point alone, reads as 0
    value = 0;
    return true;
  }
  const int places = seen_point ? fraction_digits : decimals;
  if (mantissa > kMaxMantissa || places < 0 || places > kMaxPower) return false;
  value = static_cast<Real>(mantissa) / kPowers[static_cast<std::size_t>(places)];
  if (negative) value = -value;
  return true;
}

// The quick conversion of an Fw.d field into single precision (integers up to 2^24, powers of ten
// up to 10^10 are exact in a float).
inline bool quick_fixed_float(std::string_view f, int decimals, float& value) {
  return quick_fixed<float, std::uint64_t{1} << 24, 10>(f, decimals, value);
}

// One value read by a layout.
struct ReadValue {
  Value::Kind kind = Value::Kind::kInt;
  long long int_value = 0;
  double real_value = 0.0;
  std::string text;
};

// Reads one line by a layout (no "/" in it), one ReadValue per value descriptor.
// Returns false on a conversion error; `error_column` then names the column.
bool read_layout(const Layout& layout, std::string_view line, std::vector<ReadValue>& out,
                 int& error_column);

}  // namespace qorv::util
