// Whether two paths name one file: by device and inode where the file exists, by the path its
// links lead to where it does not. Outputs are checked against the inputs (and each other) before
// anything is opened for writing, so that no run overwrites what it reads.
#pragma once

#include <string>
#include <vector>

namespace qorv::util {

// A file of the run and what it is to the run, as a message names it ("the settings file").
struct RunFile {
  std::string role;
  std::string path;
};

// The identity of a path: "dev:ino" of an existing file (its links followed), or "path:" and the
// absolute path it would have (its links and "." and ".." resolved as far as they exist).
std::string file_identity(const std::string& path);

// The first clash of an output with an input, or of two outputs: the message line without
// "qorv: " ("the --csv table 'x.csv' is the settings file 'x.csv'"), or empty when none.
std::string output_clash(const std::vector<RunFile>& inputs, const std::vector<RunFile>& outputs);

}  // namespace qorv::util
