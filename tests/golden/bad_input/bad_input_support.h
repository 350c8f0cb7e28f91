// The bad-input runs: the fixtures (the good sky-map file, the settings) and the qorv executable
// run in a scratch directory (qorv::test::ProgramProcess), with the DRIFT.DVL it leaves.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace qorv::test {

inline const char* const kBanner = " qorv ver " QORV_VERSION " \n";

// A file of the bad-input data folder.
std::string fixture(const char* name);

// The good file: six soundings 20 s apart (16:09:13 to 16:10:55), 16 groups each; with one
// interval per sounding, one DVL line per sounding.
struct GoodFile {
  std::string text;
  // The good file up to its fourth sounding (the first three soundings) and from there on.
  std::string head;
  std::string tail;
  long head_lines = 0;
  GoodFile();
};
const GoodFile& good();
// The DVL lines of the good file: its soundings 2, 3 and 5 give a velocity, 1, 4 and 6 none (and
// no line).
inline constexpr std::size_t kGoodLines = 3;

// The settings of the bad-input runs (one pass, DVL lines into DRIFT.DVL, one interval a
// sounding).
std::string settings();

// A run of qorv and the lines of the DRIFT.DVL it left.
struct Outcome : ProgramRun {
  bool has_dvl = false;
  std::vector<std::string> dvl;  // the lines of DRIFT.DVL
};

// A run of the qorv executable in `dir`.
class QorvProcess : public ProgramProcess {
 public:
  QorvProcess(const std::filesystem::path& dir, const std::vector<std::string>& args,
              Options options = {})
      : ProgramProcess(QORV_EXE, dir, args, options), dir_(dir) {}
  // ProgramProcess::finish, and DRIFT.DVL.
  Outcome finish(double timeout_seconds = 60.0);

 private:
  std::filesystem::path dir_;
};

// Runs qorv in `dir` to its end (qorv::test::run_program).
Outcome run_qorv(const std::filesystem::path& dir, const std::vector<std::string>& args,
                 bool interrupt = false);

// Opens the FIFO for writing once a reader has it open (at most 10 s); -1 when none came.
int open_for_writing_when_read(const std::filesystem::path& fifo);
// Writes all of `bytes` to the FIFO.
bool write_all(int fd, const std::string& bytes);

// Every file under `dir` (links as "-> target", folders as "/"), with its bytes (a file of more
// than 200 bytes by its size and a 64-bit hash of them): what a run left on disk.
std::map<std::string, std::string> files_under(const std::filesystem::path& dir);

}  // namespace qorv::test
