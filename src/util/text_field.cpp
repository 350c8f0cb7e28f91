// Fixed-column text fields: layout parsing, writing and reading.
#include "util/text_field.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qorv::util {
namespace {

// Turns a layout text of column descriptors into a flat list of fields, then writes values through
// that list or reads a line's columns back with it. The Layout constructor runs the parser once;
// write_layout and read_layout walk the resulting fields in order, the first handing each value to
// a formatter, the second moving a FieldCursor along the line. A value that does not fit its field
// is written as stars, while a bad character on reading is reported by its column, counted from 1.
// Real fields try a quick conversion first and otherwise go through a normalized decimal text.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A recursive descent over the text in which pos_ is the one shared position. The form of the text
// is checked by assert alone, so a layout must be well formed.
class LayoutParser {
 public:
  explicit LayoutParser(std::string_view text) : text_(text) {}

  std::vector<FieldSpec> parse() {
    skip_blanks();
    bool outer = pos_ < text_.size() && text_[pos_] == '(';
    if (outer) ++pos_;
    // Without an outer parenthesis the end mark is '\0', so the list runs to the end of the text.
    std::vector<FieldSpec> out = parse_list(outer ? ')' : '\0');
    if (outer) {
      assert(pos_ < text_.size() && text_[pos_] == ')' && "layout: missing closing parenthesis");
      ++pos_;
    }
    skip_blanks();
    assert(pos_ == text_.size() && "layout: text after the descriptor list");
    return out;
  }

 private:
  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == ',')) ++pos_;
  }

  // Gives 0 when no digit stands at pos_. A bare "A" thus gets width 0, which format_text takes as
  // the text's own length.
  int number() {
    int n = 0;
    while (pos_ < text_.size() && is_digit(text_[pos_])) n = n * 10 + (text_[pos_++] - '0');
    return n;
  }

  // Stops at the end mark without stepping over it; the caller checks that it is there and
  // consumes it.
  std::vector<FieldSpec> parse_list(char end) {
    std::vector<FieldSpec> out;
    for (;;) {
      skip_blanks();
      if (pos_ >= text_.size() || text_[pos_] == end) return out;
      int repeat = 1;
      if (is_digit(text_[pos_])) repeat = number();
      char c = text_[pos_];
      if (c == '(') {
        ++pos_;
        std::vector<FieldSpec> group = parse_list(')');
        assert(pos_ < text_.size() && "layout: unclosed group");
        ++pos_;
        // Groups are expanded here, so the finished list has no nesting: "2(I3,1X)" becomes I3,
        // 1X, I3, 1X, and the counts of nested groups multiply.
        for (int r = 0; r < repeat; ++r) out.insert(out.end(), group.begin(), group.end());
        continue;
      }
      // The literal ends at the next quote of the same kind, so the other kind may stand inside
      // it.
      if (c == '\'' || c == '"') {
        ++pos_;
        FieldSpec f;
        f.kind = FieldKind::kLiteral;
        while (pos_ < text_.size() && text_[pos_] != c) f.literal.push_back(text_[pos_++]);
        assert(pos_ < text_.size() && "layout: unclosed literal");
        ++pos_;
        out.push_back(f);
        continue;
      }
      ++pos_;
      FieldSpec f;
      switch (upper(c)) {
        case 'X':
          f.kind = FieldKind::kSkip;
          // The number before X is a width, not a count: "5X" becomes one skip of five columns.
          // The repeat goes back to 1 so that the push below does not multiply it.
          f.width = repeat;
          repeat = 1;
          break;
        case '/':
          f.kind = FieldKind::kNewLine;
          break;
        case '$':
          f.kind = FieldKind::kNoAdvance;
          break;
        case 'A':
          f.kind = FieldKind::kText;
          f.width = number();
          break;
        case 'I':
        case 'F':
          f.kind = upper(c) == 'I' ? FieldKind::kInt : FieldKind::kFixed;
          f.width = number();
          if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            f.digits = number();
          }
          break;
        case 'Z':
          f.kind = FieldKind::kHex;
          f.width = number();
          break;
        default:
          assert(false && "layout: unknown descriptor");
      }
      for (int r = 0; r < repeat; ++r) out.push_back(f);
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// These kinds take a value on writing and give one on reading; the others only shape the line.
bool is_value_field(FieldKind k) {
  return k == FieldKind::kText || k == FieldKind::kInt || k == FieldKind::kFixed ||
         k == FieldKind::kHex;
}

std::string stars(int width) {
  return std::string(static_cast<std::size_t>(std::max(width, 0)), '*');
}

std::string format_value(const FieldSpec& f, const Value& v) {
  switch (f.kind) {
    case FieldKind::kText:
      // A text field given a number writes it as an integer, right-justified, or as stars when it
      // does not fit.
      return v.kind() == Value::Kind::kText ? format_text(v.as_text(), f.width)
                                            : format_int(v.as_int(), f.width);
    case FieldKind::kInt:
      return format_int(v.as_int(), f.width, f.digits);
    case FieldKind::kFixed:
      return format_fixed(v.as_real(), f.width, f.digits);
    case FieldKind::kHex:
      return format_hex(v.as_int(), f.width);
    case FieldKind::kSkip:
    case FieldKind::kLiteral:
    case FieldKind::kNewLine:
    case FieldKind::kNoAdvance:
      break;
  }
  return {};
}

// A zero is not negative: -0.0 is written as 0.0, without a minus sign. A negative value that
// rounds to zero on writing keeps its sign.
double without_negative_zero(double value) { return value == 0.0 ? 0.0 : value; }

std::string plain_number(const Value& v) {
  if (v.kind() == Value::Kind::kInt) return std::to_string(v.as_int());
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7g", without_negative_zero(v.as_real()));
  return buf;
}

}  // namespace

Layout::Layout(std::string_view text) : fields_(LayoutParser(text).parse()) {
  bool first_line = true;
  for (const FieldSpec& f : fields_) {
    // The width covers the first line only, while value fields are counted over all lines:
    // "(1X,'AB',I3/F5.1)" has width 1 + 2 + 3 = 6 and two value fields.
    if (f.kind == FieldKind::kNewLine) first_line = false;
    if (is_value_field(f.kind)) ++value_fields_;
    if (!first_line) continue;
    if (f.kind == FieldKind::kLiteral) {
      width_ += static_cast<int>(f.literal.size());
    } else if (f.kind != FieldKind::kNoAdvance && f.kind != FieldKind::kNewLine) {
      width_ += f.width;
    }
  }
}

long long Value::as_int() const {
  switch (kind_) {
    case Kind::kInt:
      return int_;
    case Kind::kReal: {
      // The negated comparison also catches NaN, which gives the largest value. The bound lies
      // below the limit of long long (about 9.22e18), so the cast that follows is always defined;
      // it drops the fraction.
      if (!(std::fabs(real_) < 9.0e18))
        return real_ < 0 ? std::numeric_limits<long long>::min()
                         : std::numeric_limits<long long>::max();
      return static_cast<long long>(real_);
    }
    case Kind::kText:
      break;
  }
  return 0;
}

double Value::as_real() const {
  switch (kind_) {
    case Kind::kInt:
      return static_cast<double>(int_);
    case Kind::kReal:
      return real_;
    case Kind::kText:
      break;
  }
  return 0.0;
}

// Text is right-justified, and a text too long keeps its left part: "ABC" gives "  ABC" in width 5
// and "AB" in width 2.
std::string format_text(std::string_view text, int width) {
  if (width <= 0) return std::string(text);
  auto w = static_cast<std::size_t>(width);
  if (text.size() >= w) return std::string(text.substr(0, w));
  return std::string(w - text.size(), ' ') + std::string(text);
}

std::string format_int(long long value, int width, int min_digits) {
  // The magnitude is formed in unsigned arithmetic so that the lowest value has no overflow.
  unsigned long long mag = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                     : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(mag);
  // The zeros go in before the sign, so the sign does not count as a digit: -7 with width 5 and
  // three digits becomes "007", "-007" and then " -007".
  if (static_cast<int>(digits.size()) < min_digits)
    digits.insert(0, static_cast<std::size_t>(min_digits) - digits.size(), '0');
  if (value < 0) digits.insert(0, 1, '-');
  if (static_cast<int>(digits.size()) > width) return stars(width);
  return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

std::string format_fixed(double value, int width, int decimals) {
  // Below 1e30 there are at most 30 digits before the point, so the buffer of 64 has room for a
  // sign, the point, the final null and up to 31 decimals.
  if (!std::isfinite(value) || std::fabs(value) >= 1.0e30) return stars(width);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, without_negative_zero(value));
  std::string s = buf;
  if (decimals == 0) s += '.';  // Fw.0 still writes the decimal point
  if (static_cast<int>(s.size()) > width) {
    // The zero before the point is dropped when the field has no room for it.
    std::size_t zero = (s[0] == '-') ? 1 : 0;
    // With two decimals, 0.25 in width 3 becomes ".25" and -0.25 in width 4 becomes "-.25". If the
    // text is still too long after this, the field is filled with stars.
    if (s.size() > zero + 1 && s[zero] == '0' && s[zero + 1] == '.') s.erase(zero, 1);
  }
  if (static_cast<int>(s.size()) > width) return stars(width);
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string format_hex(long long value, int width) {
  // Hex fields have no sign, so a negative value is shown as stars rather than as its two's
  // complement.
  if (value < 0) return stars(width);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(value));
  std::string s = buf;
  if (static_cast<int>(s.size()) > width) return stars(width);
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

WrittenLines write_layout(const Layout& layout, std::span<const Value> values) {
  WrittenLines out;
  out.lines.emplace_back();
  std::size_t next = 0;
  // Skipped columns are held back until something is written after them, so skips at the end of a
  // line leave no trailing blanks.
  int pending_blanks = 0;
  auto flush_blanks = [&] {
    out.lines.back().append(static_cast<std::size_t>(pending_blanks), ' ');
    pending_blanks = 0;
  };
  for (;;) {
    bool values_ran_out = false;
    for (const FieldSpec& f : layout.fields()) {
      switch (f.kind) {
        case FieldKind::kSkip:
          pending_blanks += f.width;
          break;
        case FieldKind::kLiteral:
          flush_blanks();
          out.lines.back() += f.literal;
          break;
        case FieldKind::kNewLine:
          pending_blanks = 0;
          out.lines.emplace_back();
          break;
        case FieldKind::kNoAdvance:
          out.open = true;
          break;
        case FieldKind::kText:
        case FieldKind::kInt:
        case FieldKind::kFixed:
        case FieldKind::kHex:
          // Output stops at the first value field without a value, but literals before it are
          // already written: "(I2,' a ',I2)" with the single value 5 gives " 5 a ".
          if (next >= values.size()) {
            values_ran_out = true;
            break;
          }
          flush_blanks();
          out.lines.back() += format_value(f, values[next++]);
          break;
      }
      if (values_ran_out) break;
    }
    // The test for no value fields is needed to end the loop: such a layout never advances next,
    // so with values left over it would repeat for ever.
    if (values_ran_out || next >= values.size() || layout.value_fields() == 0) break;
    // More values than value descriptors: a new line, and the layout again from its beginning.
    pending_blanks = 0;
    // The line goes on after a "$" met in this pass, so only one met in the last pass leaves the
    // output open.
    out.open = false;
    out.lines.emplace_back();
  }
  return out;
}

WrittenLines write_layout(const Layout& layout, std::initializer_list<Value> values) {
  return write_layout(layout, std::span<const Value>(values.begin(), values.size()));
}

// The layout must have no "/" and at least as many value fields as there are values, since either
// a new line or a repeat of the layout makes a second line.
std::string format_line(const Layout& layout, std::initializer_list<Value> values) {
  WrittenLines w = write_layout(layout, values);
  assert(w.lines.size() == 1 && "format_line: the layout produced more than one line");
  return w.lines.front();
}

// Cuts or pads on the right to exactly length characters, unlike format_text, which pads on the
// left.
std::string fixed_text(std::string_view text, std::size_t length) {
  std::string s(text.substr(0, length));
  s.resize(length, ' ');
  return s;
}

std::string free_form(std::initializer_list<Value> items) {
  std::string line;
  for (const Value& v : items) {
    // A blank goes before each item, the first included, so a line always starts with one; an
    // empty list still gives that single blank.
    line += ' ';
    line += v.kind() == Value::Kind::kText ? std::string(v.as_text()) : plain_number(v);
  }
  if (items.size() == 0) line = " ";
  return line;
}

std::string_view FieldCursor::take(int width, int& first_column) {
  first_column = column_ + 1;
  std::string_view field;
  auto start = static_cast<std::size_t>(column_);
  if (start < line_.size()) field = line_.substr(start, static_cast<std::size_t>(width));
  // The column moves by the full width even past the end of the line, so later fields keep their
  // places. A short line gives a shorter or empty field: width 3 at column 4 of "12345" gives
  // "45".
  column_ += width;
  return field;
}

long long FieldCursor::read_int(int width) {
  int first = 0;
  std::string_view f = take(width, first);
  // The field has been taken already, so the columns stay in step; after an earlier failure the
  // result is 0 and no further error is raised.
  if (!ok()) return 0;
  bool negative = false;
  bool seen_sign = false;
  bool seen_digit = false;
  long long value = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    // Blanks are skipped wherever they stand, so "1 2" reads as 12 and a blank field as 0.
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !seen_sign && !seen_digit) {
      seen_sign = true;
      negative = c == '-';
      continue;
    }
    // The bound is tested before the digit is added, so that value * 10 + 9 cannot overflow. It is
    // slightly strict: the largest number accepted is 9223372036854775799.
    if (!is_digit(c) || value > (std::numeric_limits<long long>::max() - 9) / 10) {
      fail(first + static_cast<int>(i));
      return 0;
    }
    seen_digit = true;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

namespace {

// Converts the blank-free text of an F field to the decimal text "digitsEexp", or fails.
// Returns the 0-based offset of a bad character in `err` (or -1 when all is well).
bool fixed_to_decimal(std::string_view f, int decimals, std::string& out, int& err) {
  err = -1;
  out.clear();
  bool negative = false;
  bool seen_sign = false;
  bool seen_point = false;
  bool seen_digit = false;
  int fraction_digits = 0;
  std::size_t i = 0;
  for (; i < f.size(); ++i) {
    char c = f[i];
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !seen_sign && !seen_digit && !seen_point) {
      seen_sign = true;
      negative = c == '-';
      continue;
    }
    if (c == '.' && !seen_point) {
      seen_point = true;
      continue;
    }
    if (is_digit(c)) {
      seen_digit = true;
      // Fraction digits past the fortieth are dropped and not counted, which keeps the scale
      // right. A whole digit past it cannot be dropped without changing the magnitude, so it is an
      // error. Leading zeros count too.
      if (out.size() < 40) {
        out.push_back(c);
        if (seen_point) ++fraction_digits;
      } else if (!seen_point) {
        return err = static_cast<int>(i), false;
      }
      continue;
    }
    if (upper(c) == 'E' || upper(c) == 'D') break;
    return err = static_cast<int>(i), false;
  }
  long exponent = 0;
  if (i < f.size()) {  // exponent part
    std::size_t e = i++;
    bool exp_negative = false;
    bool exp_sign = false;
    bool exp_digit = false;
    for (; i < f.size(); ++i) {
      char c = f[i];
      if (c == ' ') continue;
      if ((c == '+' || c == '-') && !exp_sign && !exp_digit) {
        exp_sign = true;
        exp_negative = c == '-';
        continue;
      }
      // Tested before the digit is added, so the exponent stays at or below 99999 and cannot
      // overflow.
      if (!is_digit(c) || exponent > 9999) return err = static_cast<int>(i), false;
      exp_digit = true;
      exponent = exponent * 10 + (c - '0');
    }
    // An exponent letter without digits is reported at the letter itself, whose offset e keeps.
    if (!exp_digit) return err = static_cast<int>(e), false;
    if (exp_negative) exponent = -exponent;
  }
  // A field without digits, such as a blank one or a lone sign or point, reads as plain zero; its
  // sign and exponent are ignored.
  if (!seen_digit) {
    out = "0";
    return true;
  }
  // A point in the field overrides the decimals of the layout. With two decimals "1234" becomes
  // "1234e-2" (12.34), while "-1.5E2" becomes "-15e1" (-150).
  long scale = exponent - (seen_point ? fraction_digits : decimals);
  if (negative) out.insert(0, 1, '-');
  out += 'e';
  out += std::to_string(scale);
  return true;
}

// The power of ten of the first nonzero digit of a decimal text "[-]digitsescale" made by
// fixed_to_decimal. Only a text with a nonzero digit can be out of range, so only such is asked.
long decimal_exponent(std::string_view text) {
  const std::size_t e = text.find('e');
  const std::size_t first = text.find_first_not_of("-0");
  if (e == std::string_view::npos || first >= e) return 0;  // no nonzero digit: never met
  long scale = 0;
  const char* start = text.data() + e + 1;
  std::from_chars(start, text.data() + text.size(), scale);
  // For "-0015e3" the e is at 5 and the first nonzero digit at 3, so the result is 5 - 3 - 1 + 3 =
  // 4, as 15000 is 1.5e4.
  return static_cast<long>(e) - static_cast<long>(first) - 1 + scale;
}

}  // namespace

namespace {

// Converts the text of an F field into Real: the quick exact path for plain fields, the decimal
// text and std::from_chars for everything else. `err` is the 0-based offset of a bad character, or
// -1.
template <typename Real, std::uint64_t kMaxMantissa, int kMaxPower>
Real convert_fixed(std::string_view f, int decimals, int& err) {
  err = -1;
  Real quick = 0;
  if (quick_fixed<Real, kMaxMantissa, kMaxPower>(f, decimals, quick)) return quick;
  std::string text;
  if (!fixed_to_decimal(f, decimals, text, err)) return 0;
  Real value = 0;
  // std::from_chars accepts no leading plus sign, and fixed_to_decimal never writes one.
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the range of Real: a value too large saturates to the largest one of its sign, a
    // value too small rounds to the zero of its sign.
    const bool negative = text[0] == '-';
    // The sign of the exponent is enough to tell the two cases apart, as values near 1 are never
    // out of range: "1e-400" gives zero, "1e400" the largest value.
    if (decimal_exponent(text) < 0) return negative ? -Real{0} : Real{0};
    return negative ? -std::numeric_limits<Real>::max() : std::numeric_limits<Real>::max();
  }
  return value;
}

}  // namespace

float FieldCursor::read_real(int width, int decimals) {
  int first = 0;
  std::string_view f = take(width, first);
  if (!ok()) return 0.0F;
  int err = -1;
  // A float holds all integers up to 2^24 and the powers of ten up to 10^10 exactly; these are the
  // limits given to the quick path.
  const float value = convert_fixed<float, std::uint64_t{1} << 24, 10>(f, decimals, err);
  // first counts from 1 and err from 0, so their sum is the column: offset 2 in a field starting
  // at column 11 is column 13.
  if (err >= 0) fail(first + err);
  return value;
}

double FieldCursor::read_double(int width, int decimals) {
  int first = 0;
  std::string_view f = take(width, first);
  if (!ok()) return 0.0;
  int err = -1;
  // The same limits for a double: integers up to 2^53 and powers of ten up to 10^22 are exact.
  const double value = convert_fixed<double, std::uint64_t{1} << 53, 22>(f, decimals, err);
  if (err >= 0) fail(first + err);
  return value;
}

int FieldCursor::read_hex(int width) {
  int first = 0;
  std::string_view f = take(width, first);
  if (!ok()) return 0;
  int value = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = upper(f[i]);
    if (c == ' ') continue;
    int d = 0;
    if (is_digit(c)) {
      d = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      fail(first + static_cast<int>(i));
      return 0;
    }
    // The largest value let through, 0x7FFFFFF, gives at most 0x7FFFFFFF with one more digit,
    // which still fits an int of 32 bits.
    if (value > 0x7FFFFFF) {
      fail(first + static_cast<int>(i));
      return 0;
    }
    value = value * 16 + d;
  }
  return value;
}

// Reading text has no failure of its own and does not ask for an earlier one; a field cut short by
// the end of the line is padded with blanks on the right.
std::string FieldCursor::read_text(int width) {
  int first = 0;
  std::string_view f = take(width, first);
  std::string s(f);
  s.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return s;
}

bool read_layout(const Layout& layout, std::string_view line, std::vector<ReadValue>& out,
                 int& error_column) {
  out.clear();
  FieldCursor c(line);
  for (const FieldSpec& f : layout.fields()) {
    ReadValue v;
    switch (f.kind) {
      case FieldKind::kSkip:
        c.skip(f.width);
        continue;
      // A literal only takes up its columns; the characters found there are not compared with it.
      case FieldKind::kLiteral:
        c.skip(static_cast<int>(f.literal.size()));
        continue;
      // A new line in the layout does not move to another line here: the fields after it go on
      // along the same text.
      case FieldKind::kNewLine:
      case FieldKind::kNoAdvance:
        continue;
      case FieldKind::kText:
        v.kind = Value::Kind::kText;
        v.text = c.read_text(f.width);
        break;
      case FieldKind::kInt:
        v.int_value = c.read_int(f.width);
        break;
      case FieldKind::kFixed:
        v.kind = Value::Kind::kReal;
        v.real_value = c.read_double(f.width, f.digits);
        break;
      case FieldKind::kHex:
        v.int_value = c.read_hex(f.width);
        break;
    }
    // Reading continues after an error, so out gets one entry for each value field in any case;
    // the entries count only when the result is true.
    out.push_back(std::move(v));
  }
  error_column = c.error_column();
  return c.ok();
}

}  // namespace qorv::util
