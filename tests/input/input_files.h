// Files of the input tests: the fixtures under data/ (scratch files: support/scratch_dir.h).
#pragma once

#include <string>

#include "support/files.h"
#include "support/scratch_dir.h"

namespace qorv::input {

inline std::string data_path(const std::string& name) {
  return std::string(QORV_TEST_DATA) + "/" + name;
}

}  // namespace qorv::input
