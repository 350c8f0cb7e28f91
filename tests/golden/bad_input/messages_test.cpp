// Messages a person can read: a file name or argument holding control characters is written
// escaped, so the message stays one stderr line; a station code that is not printable ASCII and an
// empty file name are usage errors; every open that fails gives the system's reason. Each case is
// run in a folder holding the good data file, a bad one, the settings and the DRIFT.DVL of an
// earlier run, and must leave the folder as it found it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bad_input_support.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "util/folder_lock.h"

namespace {

namespace fs = std::filesystem;

using qorv::test::good;
using qorv::test::kBanner;
using qorv::test::Outcome;
using qorv::test::read_file;
using qorv::test::run_qorv;
using qorv::test::ScratchDir;
using qorv::test::settings;
using qorv::test::write_file;

constexpr const char* kEarlierDvl = "DVL V2 an earlier run's line\r\n";

// Every file of the folder (folders too, with a trailing '/') and its bytes.
std::map<std::string, std::string> folder_contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    files[e.is_directory() ? name + "/" : name] = e.is_regular_file() ? read_file(e.path()) : "";
  }
  return files;
}

struct MessageCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string err_line;  // the first stderr line
  bool usage = false;    // the usage follows it, and the banner is not written
};

// Runs one case with `args` in a folder of the fixtures and checks its outcome.
void run_case(const MessageCase& c, const std::vector<std::string>& args) {
  const std::string usage =
      "usage: qorv [options] URSI-code [data file] [settings file]\n"
      "       qorv [options] -s SETTINGS URSI-code DATA...\n";
  ScratchDir dir;
  write_file(dir.path() / "data.sky", good().text);
  write_file(dir.path() / "setup.onl", settings());
  write_file(dir.path() / "DRIFT.DVL", kEarlierDvl);
  fs::create_directory(dir.path() / "folder\r.onl");
  // The good file with a letter in the range of its first data line.
  std::string bad = good().text;
  bad.replace(bad.find("217.0"), 5, "21x.0");
  write_file(dir.path() / "bad\n.sky", bad);
  const auto before = folder_contents(dir.path());

  const Outcome o = run_qorv(dir.path(), args);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.err, c.err_line + "\n" + (c.usage ? usage : ""));
  EXPECT_EQ(o.out, c.usage ? "" : kBanner);
  EXPECT_EQ(folder_contents(dir.path()), before);
}

// Each case at one thread and at five.
TEST(BadInputMessages, UserTextInMessagesStaysOnOneLineAndNothingIsWritten) {
  const std::vector<MessageCase> cases = {
      {"a data file name holding a line feed, not waited for",
       {"--no-wait", "KR835", "no\nsuch.sky", "setup.onl"},
       5,
       "qorv: no data file 'no\\nsuch.sky'"},
      {"a tab in a file of a list",
       {"-s", "setup.onl", "KR835", "a\tb.sky", "data.sky"},
       5,
       "qorv: no data file 'a\\tb.sky'"},
      {"a data line that cannot be converted, in a file named with a line feed",
       {"KR835", "bad\n.sky", "setup.onl"},
       3,
       "qorv: bad\\n.sky:2: cannot read the data line"},
      {"a missing settings file named with an escape sequence: the reason",
       {"KR835", "data.sky", "\x1b[2J.onl"},
       2,
       "qorv: cannot open the settings file '\\x1b[2J.onl': No such file or directory"},
      {"a settings file that is a folder",
       {"KR835", "data.sky", "folder\r.onl"},
       7,
       "qorv: cannot read 'folder\\r.onl': Is a directory"},
      {"an output folder that cannot be made",
       {"-o", "data.sky/out\x7f", "KR835", "data.sky", "setup.onl"},
       6,
       "qorv: cannot make the output folder 'data.sky/out\\x7f': Not a directory"},
      {"an unknown option with an escape character",
       {"--x\x1b", "KR835"},
       2,
       "qorv: unknown option '--x\\x1b'",
       true},
      {"a thread count with a line feed",
       {"-j", "4\n", "KR835"},
       2,
       "qorv: --threads '4\\n' is not a thread count from 1 to 64",
       true},
      {"an option among the data",
       {"-s", "setup.onl", "KR835", "data.sky", "-\x9b"},
       2,
       "qorv: options go before the URSI code: '-\\x9b'",
       true},
      {"a line feed in the URSI code",
       {"KR\n835", "data.sky", "setup.onl"},
       2,
       "qorv: the URSI code must be printable ASCII (characters 32 to 126): 'KR\\n835'",
       true},
      {"a letter of UTF-8 in the URSI code",
       {"KR\xc3\xa9", "data.sky", "setup.onl"},
       2,
       "qorv: the URSI code must be printable ASCII (characters 32 to 126): 'KR\xc3\xa9'",
       true},
      {"a Latin-1 byte in the URSI code, past its five characters",
       {"KR835\xe9", "data.sky", "setup.onl"},
       2,
       "qorv: the URSI code must be printable ASCII (characters 32 to 126): 'KR835\\xe9'",
       true},
      {"a tab in the URSI code",
       {"-s", "setup.onl", "KR\t35", "data.sky"},
       2,
       "qorv: the URSI code must be printable ASCII (characters 32 to 126): 'KR\\t35'",
       true},
      {"an empty data file name",
       {"KR835", "", "setup.onl"},
       2,
       "qorv: the data file name is empty",
       true},
      {"an empty settings file name",
       {"KR835", "data.sky", ""},
       2,
       "qorv: the settings file name is empty",
       true},
      {"an empty --settings",
       {"-s", "", "KR835", "data.sky"},
       2,
       "qorv: the settings file name is empty",
       true},
      {"an empty data file of the -s form",
       {"-s", "setup.onl", "KR835", ""},
       2,
       "qorv: the data file name is empty",
       true},
      {"an empty member of a list",
       {"-s", "setup.onl", "KR835", "data.sky", ""},
       2,
       "qorv: data argument 2 is empty",
       true},
      {"an empty --csv",
       {"--csv", "", "KR835", "data.sky", "setup.onl"},
       2,
       "qorv: the --csv file name is empty",
       true},
      {"an empty --netcdf",
       {"--netcdf", "", "KR835", "data.sky", "setup.onl"},
       2,
       "qorv: the --netcdf file name is empty",
       true},
      {"an empty --sources",
       {"--sources", "", "KR835", "data.sky", "setup.onl"},
       2,
       "qorv: the --sources file name is empty",
       true},
      {"an empty --output-dir",
       {"-o", "", "KR835", "data.sky", "setup.onl"},
       2,
       "qorv: the output folder name is empty",
       true},
  };
  for (const char* threads : {"1", "5"}) {
    for (const MessageCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + threads);
      std::vector<std::string> args = {"-j", threads};
      args.insert(args.end(), c.args.begin(), c.args.end());
      run_case(c, args);
    }
  }
}

// The folder lock's message names the folder escaped.
TEST(BadInputMessages, BusyFolderNamedOnOneLine) {
  ScratchDir dir;
  write_file(dir.path() / "data.sky", good().text);
  write_file(dir.path() / "setup.onl", settings());
  const fs::path out = dir.path() / "out\n1";
  fs::create_directory(out);
  write_file(out / "DRIFT.DVL", kEarlierDvl);
  const qorv::util::FolderLock held(out.string());

  const Outcome o = run_qorv(dir.path(), {"-o", "out\n1", "KR835", "data.sky", "setup.onl"});
  EXPECT_EQ(o.status, 8);
  EXPECT_EQ(o.err, "qorv: another qorv run is writing in 'out\\n1'\n");
  EXPECT_EQ(read_file(out / "DRIFT.DVL"), kEarlierDvl);
}

}  // namespace
