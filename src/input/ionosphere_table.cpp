// FOHMF2.DAT read once into memory.
#include "input/ionosphere_table.h"

#include <array>

#include "util/message_text.h"
#include "util/run_stop.h"
#include "util/text_field.h"
#include "util/text_file.h"

namespace qorv::input {
namespace {

// The ionosphere file's lines: year, day, hour, minute, second, foF2 (MHz), hmF2 (km).
const util::Layout& ionosphere_layout() {
  static const util::Layout kLayout{"(2X, F3.0, 4(1X, F3.0), F8.2, F6.0)"};
  return kLayout;
}

constexpr std::size_t kIonosphereFields = 7;

// The line's fields; a line that cannot be converted stops the run naming it.
IonosphereLine convert(const util::TextInFile& file, const std::string& text) {
  util::FieldCursor cursor(text);
  // Every field is Fw.d or nX; the reals are read straight into single precision.
  std::array<float, kIonosphereFields> values{};
  std::size_t v = 0;
  for (const util::FieldSpec& f : ionosphere_layout().fields()) {
    if (f.kind == util::FieldKind::kSkip) {
      cursor.skip(f.width);
      continue;
    }
    if (v < values.size()) values[v++] = cursor.read_real(f.width, f.digits);
  }
  if (!cursor.ok()) util::conversion_stop(file, "ionosphere line");
  return IonosphereLine{values[0], seconds_of_year(values[1], values[2], values[3], values[4]),
                        values[5], values[6]};
}

}  // namespace

float seconds_of_year(float day, float hour, float minute, float second) {
  return day * 86400.0F + hour * 3600.0F + minute * 60.0F + second;
}

std::shared_ptr<const IonosphereTable> IonosphereTable::read(const std::string& path) {
  auto table = std::make_shared<IonosphereTable>();
  util::TextInFile file;
  if (!file.open(path)) {
    table->open_failure_ = std::make_exception_ptr(util::RunStop{
        util::ExitStatus::kInputConversion, "qorv: cannot open the ionosphere file " +
                                                util::quoted(path) + ": " +
                                                util::system_reason(file.open_error())});
    return table;
  }
  try {
    for (std::string text; file.read_line(text);) table->lines_.push_back(convert(file, text));
  } catch (const util::RunStop& stop) {
    if (stop.status == util::ExitStatus::kOk) throw;  // a stop request
    table->end_failure_ = std::current_exception();
  }
  return table;
}

void IonosphereTable::open_stop() const {
  if (open_failure_) std::rethrow_exception(open_failure_);
}

void IonosphereTable::end_of_lines() const {
  if (end_failure_) std::rethrow_exception(end_failure_);
}

}  // namespace qorv::input
