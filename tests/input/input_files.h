// Files of the input tests: the fixtures under data/ and scratch files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace qorv::input {

inline std::string data_path(const std::string& name) {
  return std::string(QORV_TEST_DATA) + "/" + name;
}

inline std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A scratch file of this test process holding `bytes`; its path.
inline std::string write_temp(const std::string& name, const std::string& bytes) {
  std::string path = ::testing::TempDir() + "/" + std::to_string(getpid()) + "-" + name;
  std::ofstream f(path, std::ios::binary);
  f << bytes;
  return path;
}

}  // namespace qorv::input
