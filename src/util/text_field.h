// Fixed-column text fields: layouts of field descriptors, a line writer and a line reader.
//
// A layout is written as the descriptor list of the file or console line it describes, for example
//   const Layout kHeader{"(1X, I2, 1X, F4.1, 1X, 57Z1, I3, I2, I4, I3, 16I3)"};
// Descriptors: Aw, A, Iw, Iw.m, Fw.d, Zw, nX, 'literal' or "literal", / (new line), $ (leave the last
// line open), repeat counts (26F5.1) and repeated groups (4(1X, F3.0)). Descriptor letters may be
// written in either case; blanks between descriptors are ignored.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qorv::util {

enum class FieldKind : std::uint8_t {
  kText,     // Aw (width 0: A, the whole text)
  kInt,      // Iw or Iw.m
  kFixed,    // Fw.d
  kHex,      // Zw
  kSkip,     // nX
  kLiteral,  // quoted text
  kNewLine,  // /
  kNoAdvance // $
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
  Value(int v) : kind_(Kind::kInt), int_(v) {}            // NOLINT(google-explicit-constructor)
  Value(long v) : kind_(Kind::kInt), int_(v) {}           // NOLINT(google-explicit-constructor)
  Value(long long v) : kind_(Kind::kInt), int_(v) {}      // NOLINT(google-explicit-constructor)
  Value(short v) : kind_(Kind::kInt), int_(v) {}          // NOLINT(google-explicit-constructor)
  Value(float v) : kind_(Kind::kReal), real_(static_cast<double>(v)) {}  // NOLINT
  Value(double v) : kind_(Kind::kReal), real_(v) {}       // NOLINT(google-explicit-constructor)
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
// - when the layout runs out of value descriptors before the values do, the line ends and the layout
//   starts again from its beginning on a new line;
// - when the values run out, the layout is still followed up to the first value descriptor that has no
//   value: literal texts before it are written, blank columns that no character follows are dropped.
WrittenLines write_layout(const Layout& layout, std::span<const Value> values);
WrittenLines write_layout(const Layout& layout, std::initializer_list<Value> values);
// The single line of a layout without "/"; asserts that only one line results.
std::string format_line(const Layout& layout, std::initializer_list<Value> values);

// A free-form line: one leading blank, then every item as it stands (numbers in their plain decimal
// form), separated by single blanks.
std::string free_form(std::initializer_list<Value> items);

// Single-field formatters (each returns exactly w characters, or the whole text for A).
std::string format_text(std::string_view text, int width);
std::string format_int(long long value, int width, int min_digits = 0);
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
  int column() const { return column_ + 1; }          // 1-based column of the next read

 private:
  std::string_view take(int width, int& first_column);
  void fail(int column) {
    if (error_column_ == 0) error_column_ = column;
  }

  std::string_view line_;
  int column_ = 0;  // 0-based
  int error_column_ = 0;
};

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
