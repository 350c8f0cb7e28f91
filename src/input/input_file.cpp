// Input file discovery (to be built).
#include "input/input_file.h"

namespace qorv::input {

void INPUTFILE(InputFileState&, const std::string& name, util::TextInFile& unit, util::Clock&,
               util::Console&) {
  unit.open(name);
}
std::string SORTINGF(InputFileState&, const std::string&, util::Clock&) { return std::string(8, ' '); }
std::string CDFILE(const DigitSlots&) { return std::string(8, ' '); }
void CHARSORT(int, std::span<std::string>) {}
void WAIT(int, WaitState&, util::Clock&) {}

}  // namespace qorv::input
