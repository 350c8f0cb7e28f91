// Output driver and report headers (to be built).
#include "report/output.h"

namespace qorv::report {

void OUTPUT(std::int16_t bin, ReportState&, util::TextOutFile& channel, const ReportView&,
            util::Console&) {
  if (bin == 0) channel.close();
}

}  // namespace qorv::report
