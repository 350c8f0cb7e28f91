// A program of the project run as a child process, the way a user runs it: in a folder of its own,
// standard input from /dev/null, standard output and error kept.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qorv::test {

struct ProgramRun {
  int status = -1;  // exit status, or -1 when the program did not exit by itself
  int signal = 0;   // the signal that ended it, if any
  std::string out;
  std::string err;
  double seconds = 0.0;
};

// Runs `program` with `args` in the folder `dir` (its working directory); stdout and stderr are
// caught in files outside `dir`, so the folder holds only what the program writes. With
// `interrupt`, sends SIGINT once the program catches it (its stop handlers are installed), and a
// little later. A run that does not end by itself within a minute is killed.
ProgramRun run_program(const std::string& program, const std::filesystem::path& dir,
                       const std::vector<std::string>& args, bool interrupt = false);

}  // namespace qorv::test
