// The printer set-up: the user-defined characters of the graphs and the print mode.
#pragma once

#include "util/text_file.h"

namespace qorv::report {

// INITOPTI: the character-load line and the mode line.
void INITOPTI(util::TextOutFile& channel, bool GraphMode);

}  // namespace qorv::report
