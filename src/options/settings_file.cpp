// The settings file reader.
#include "options/settings_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "util/message_text.h"
#include "util/run_stop.h"
#include "util/slot.h"
#include "util/text_field.h"
#include "util/text_file.h"

namespace qorv::options {
namespace {

constexpr std::size_t kLineColumns = 79;
constexpr int kMaxDigitsPerSide = 30;
constexpr int kMaxFields = 29;
constexpr int kDigitStringLength = 5;  // this many integer digits make a digit string

void error_line(int code, util::Console& console) {
  static const util::Layout kError{"(A, I5)"};
  console.line(util::format_line(kError, {"  ****INPUT FIELD ERROR AT CODE ", code}));
}

// One entry write: table index and value.
using Write = std::pair<int, float>;

// Parses the numeric value text of an entry into the writes it makes; false when the entry exceeds
// the table (more digits, fields or entries than it holds).
bool numeric_writes(std::string_view value, int code, std::vector<Write>& writes) {
  int field = 0;
  std::size_t pos = 0;
  while (pos <= value.size()) {
    std::size_t comma = value.find(',', pos);
    std::string_view text =
        value.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    if (++field > kMaxFields) return false;
    int entry = code + field - 1;

    std::vector<int> int_digits;
    std::vector<int> dec_digits;
    bool negative = false;
    bool in_decimals = false;
    for (char c : text) {
      if (c == '-') {
        negative = true;
      } else if (c == '.') {
        in_decimals = true;
      } else if (c >= '0' && c <= '9') {
        auto& list = in_decimals ? dec_digits : int_digits;
        if (static_cast<int>(list.size()) >= kMaxDigitsPerSide) return false;
        list.push_back(c - '0');
      }
    }
    if (static_cast<int>(int_digits.size()) >= kDigitStringLength) {
      // A digit string: the k-th digit goes to entry code + k - 1, in whichever field the string
      // stands (over what the fields before it wrote), and the rest of the line is not read.
      for (std::size_t k = 0; k < int_digits.size(); ++k) {
        writes.emplace_back(code + static_cast<int>(k), static_cast<float>(int_digits[k]));
      }
      return true;
    }
    auto whole = static_cast<float>(NUMBER(int_digits, static_cast<int>(int_digits.size())));
    float fraction = 0.0F;
    auto n_dec = static_cast<int>(dec_digits.size());
    if (n_dec >= 1 && n_dec <= 4) {
      fraction = static_cast<float>(NUMBER(dec_digits, n_dec)) /
                 static_cast<float>(std::pow(10.0F, static_cast<float>(n_dec)));
    }
    float v = whole + fraction;
    writes.emplace_back(entry, negative ? -v : v);
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return true;
}

void text_entry(std::string_view value, int code, RunOptions& opts) {
  if (code != kStationName) return;
  std::size_t position = 0;  // 1-based position in StationName, stops at 8
  for (char c : value) {
    if (c == ' ') continue;
    position = std::min<std::size_t>(position + 1, 8);
    if (c != '_') opts.StationName[util::slot(position)] = c;
  }
}

}  // namespace

long long NUMBER(std::span<const int> digits, int count) {
  // Never more digits than there are.
  count = std::min(count, static_cast<int>(digits.size()));
  long long result = 0;
  long long power = 1;
  for (int i = 1; i <= count; ++i) {
    result += digits[static_cast<std::size_t>(count - i)] * power;
    power *= 10;
  }
  return result;
}

bool is_entry_line(std::string_view line) {
  auto digit = [&](std::size_t i) {
    return std::isdigit(static_cast<unsigned char>(line[i])) != 0;
  };
  return line.size() >= 4 && line[0] == '*' && digit(1) && digit(2) && digit(3);
}

bool apply_settings_line(std::string_view raw, RunOptions& opts, util::Console& console) {
  std::string line = util::fixed_text(raw, kLineColumns);
  if (line[0] != '*') return true;
  int code = 100 * (static_cast<unsigned char>(line[1]) - 48) +
             10 * (static_cast<unsigned char>(line[2]) - 48) +
             (static_cast<unsigned char>(line[3]) - 48);
  // "<" in columns 5 to 78, ">" after it up to column 79.
  std::size_t open = line.find('<', 4);
  if (open == std::string::npos || open > 77) {
    error_line(code, console);
    return false;
  }
  std::size_t close = line.find('>', open + 1);
  if (close == std::string::npos) {
    error_line(code, console);
    return false;
  }
  std::string_view value = std::string_view(line).substr(open + 1, close - open - 1);
  if (value.empty()) return true;
  if (code > kLastNumericCode) {
    text_entry(value, code, opts);
    return true;
  }
  // A numeric entry must stay inside the 200 entries of the table; one that does not is rejected.
  std::vector<Write> writes;
  bool fits = code >= 1 && numeric_writes(value, code, writes);
  if (fits) {
    fits = std::all_of(writes.begin(), writes.end(),
                       [](const Write& w) { return w.first >= 1 && w.first <= kOptionEntries; });
  }
  if (!fits) {
    error_line(code, console);
    return false;
  }
  for (const Write& w : writes) opts.OptionTable[static_cast<std::size_t>(w.first)] = w.second;
  return true;
}

void INPUT(const std::string& path, RunOptions& opts, util::Console& console) {
  util::TextInFile file;
  if (!file.open(path)) {
    throw util::RunStop{util::ExitStatus::kSettingsFile,
                        "qorv: cannot open the settings file " + util::quoted(path) + ": " +
                            util::system_reason(file.open_error())};
  }
  for (int code = 1; code <= kLastEntryClearedAtStart; ++code)
    opts.OptionTable[static_cast<std::size_t>(code)] = 0.0F;
  // A file without a single entry line is no settings file (a data file in its place, most
  // often): the run stops before it starts. After a faulty entry the lines are only looked at.
  std::string line;
  bool reading = true;
  bool has_entries = false;
  while (file.read_line(line)) {
    has_entries = has_entries || is_entry_line(line);
    if (reading) reading = apply_settings_line(line, opts, console);
    if (!reading && has_entries) break;
  }
  if (!has_entries) {
    throw util::RunStop{util::ExitStatus::kSettingsFile,
                        "qorv: " + util::quoted(path) +
                            " holds no settings entries (several data files need -s SETTINGS)"};
  }
}

}  // namespace qorv::options
