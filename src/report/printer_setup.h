// The printer set-up: the user-defined characters of the graphs and the print mode.
#pragma once

#include <string_view>

#include "util/text_file.h"

namespace qorv::report {

// The line spacing sequences of the printer: ESC "%" "9" and the spacing byte, CR for the graph
// lines, DC1 for the listings (the report header starts with the latter, the frame rule with the
// former).
inline constexpr std::string_view kGraphSpacing{"\x1b%9\r"};
inline constexpr std::string_view kListSpacing{"\x1b%9\x11"};

// INITOPTI: the character-load line and the mode line.
void INITOPTI(util::TextOutFile& channel, bool GraphMode);

}  // namespace qorv::report
