// The sky-map record reader (to be built).
#include "input/sky_map.h"

namespace qorv::input {

void READMAPDATA(util::TextInFile&, SkyMapRecord& record, ReaderState&, RangeFreqSpan&,
                 std::int32_t& status, bool) {
  status = -1;
  record.SourceTotal = 0;
}

bool READMAPHD(util::TextInFile&, SkyMapRecord&) { return false; }

}  // namespace qorv::input
