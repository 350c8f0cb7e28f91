// Printer set-up (to be built).
#include "report/printer_setup.h"

namespace qorv::report {

void INITOPTI(util::TextOutFile&, bool) {}

}  // namespace qorv::report
