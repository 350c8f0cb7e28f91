// Helpers of the fuzz targets: every input is written to a file in the process's scratch
// directory (qorv_test_support), which the readers open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/scratch_dir.h"

namespace qorv::fuzz {

inline std::string write_input(std::string_view name, const std::uint8_t* data, std::size_t size) {
  return test::write_scratch(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace qorv::fuzz
