// Time codes, the code sort, WAIT with a fake clock, and finding and opening the data file.
#include "input/input_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/capture_console.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "util/run_stop.h"
#include "util/slot.h"

namespace qorv::input {
namespace {

DigitSlots time_digits(const std::vector<int>& d11) {
  DigitSlots d;
  for (int n = 1; n <= 11; ++n) d.set(n, static_cast<std::int16_t>(d11[util::slot(n)]));
  return d;
}

TEST(Cdfile, TimeCodeOfTheHeaderDigits) {
  struct Case {
    std::vector<int> digits;  // YY DDD HH MM SS
    const char* code;
  } cases[] = {
      {{0, 5, 1, 2, 3, 1, 4, 3, 5, 2, 2}, "5123O35E"},
      {{0, 5, 1, 2, 3, 0, 0, 0, 0, 0, 0}, "5123A00A"},
      {{0, 5, 1, 2, 3, 2, 3, 5, 9, 5, 9}, "5123X59L"},
      {{2, 4, 0, 9, 9, 1, 6, 0, 9, 1, 3}, "4099Q09C"},
      {{1, 9, 3, 6, 5, 0, 9, 0, 0, 0, 4}, "9365J00A"},  // 4 s: still the first 5-s step
      {{1, 9, 3, 6, 5, 0, 9, 0, 0, 0, 5}, "9365J00B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(CDFILE(time_digits(c.digits)), c.code);
  }
}

TEST(Charsort, SortsThePrefixByUnsignedBytes) {
  struct Case {
    int n;
    std::vector<std::string> in;
    std::vector<std::string> out;
  } cases[] = {
      {0, {"B", "A"}, {"B", "A"}},
      {1, {"B", "A"}, {"B", "A"}},
      {2, {"B", "A"}, {"A", "B"}},
      {5,
       {"5123O35E", "4099Q09C", "5123O35A", "        ", "4099Q09C"},
       {"        ", "4099Q09C", "4099Q09C", "5123O35A", "5123O35E"}},
      // Only the first n are sorted.
      {3, {"C", "B", "A", "0"}, {"A", "B", "C", "0"}},
      // A byte above 127 sorts after every ASCII character.
      {3, {"\xC8", "z", "A"}, {"A", "z", "\xC8"}},
      // n beyond the list: the whole list.
      {12, {"9", "1", "5"}, {"1", "5", "9"}},
      {10,
       {"J", "I", "H", "G", "F", "E", "D", "C", "B", "A"},
       {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.n);
    CHARSORT(c.n, c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

// WAIT: every case checks the time slept and that no wait ends before its time.
TEST(Wait, WaitsForTheRestOfTheMinutesSinceThePreviousWait) {
  struct Case {
    const char* name;
    int previous_return;  // seconds of day at which the previous WAIT returned (-1: none)
    int call_after;       // seconds after that when WAIT is called
    int minutes;
    long expected_sleep;
  } cases[] = {
      {"first wait of the run measures from its own start", -1, 0, 2, 120},
      {"30 s after the previous one", 36000, 30, 2, 90},
      {"5 minutes after the previous one", 36000, 300, 1, 0},
      {"exactly on time", 36000, 60, 1, 0},
      {"WAIT(0)", 36000, 0, 0, 0},
      {"first WAIT(0)", -1, 0, 0, 0},
      // The previous wait returned at 23:59:00; 30 s later WAIT(2) is called. At midnight the clock
      // goes back and the count starts again: 30 s to midnight, then 2 minutes.
      {"across midnight", 86340, 30, 2, 150},
      // Called after midnight: the count starts at the call.
      {"called after midnight", 86390, 20, 1, 60},
      // A wait that returned at 00:00:00 is a real reference.
      {"previous wait returned at midnight", 0, 0, 2, 120},
      {"previous wait returned at midnight, called later", 0, 30, 2, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaitState state;
    test::FakeClock clock(c.previous_return < 0 ? 50000 : c.previous_return);
    if (c.previous_return >= 0) {
      WAIT(0, state, clock);
      ASSERT_EQ(clock.slept(), 0);
      ASSERT_EQ(state.reference, c.previous_return);
    }
    clock.advance(c.call_after);
    int start = clock.seconds_of_day();
    WAIT(c.minutes, state, clock);
    EXPECT_EQ(clock.slept(), c.expected_sleep);
    EXPECT_EQ(state.reference, clock.seconds_of_day());
    EXPECT_EQ(clock.seconds_of_day(), (start + c.expected_sleep) % 86400);
  }
}

TEST(Wait, ReferenceLivesForTheWholeRun) {
  WaitState state;
  test::FakeClock clock(1000);
  WAIT(1, state, clock);  // 1000 -> 1060
  EXPECT_EQ(clock.slept(), 60);
  clock.advance(45);
  WAIT(1, state, clock);  // 15 s more
  EXPECT_EQ(clock.slept(), 75);
  WAIT(2, state, clock);  // called at once: 2 full minutes
  EXPECT_EQ(clock.slept(), 195);
  EXPECT_EQ(clock.seconds_of_day(), 1000 + 45 + 195);
}

// A fake clock under which the data file appears once the given time has been slept.
class FileAppearsClock final : public util::Clock {
 public:
  FileAppearsClock(std::string path, std::string content, long appears_after)
      : path_(std::move(path)), content_(std::move(content)), appears_after_(appears_after) {}
  int seconds_of_day() override { return inner_.seconds_of_day(); }
  void sleep_seconds(int seconds) override {
    ++sleeps_;
    inner_.sleep_seconds(seconds);
    if (!created_ && inner_.slept() >= appears_after_) {
      test::write_file(path_, content_);
      created_ = true;
    }
  }
  long slept() const { return inner_.slept(); }
  int sleeps() const { return sleeps_; }

 private:
  test::FakeClock inner_{40000};
  std::string path_;
  std::string content_;
  long appears_after_;
  bool created_ = false;
  int sleeps_ = 0;
};

const std::string kHeaderLine = "  1  5.1 05123143522" + std::string(46, '0') + "  1 5   4  3";
const std::string kDataLine = "    1  40.0  2.8000 220.0  2 30 59  0  7  7  0";

// The run identities of a run on the data file `path`.
options::RunIdentities data_file(const std::string& path) {
  options::RunIdentities ids;
  ids.DataFileName = path;
  return ids;
}

// A path in the scratch directory where no file is (yet).
std::string fresh_path(const std::string& name) {
  std::string path = test::scratch_path(name);
  std::remove(path.c_str());
  return path;
}

TEST(Sortingf, MissingFileIsLookedForEveryTwoMinutes) {
  // The file appears 3 minutes after the first look: the looks are at 0, 2 and 4 minutes, and the
  // third finds it. The wait is told once, at the first look, on stderr only.
  std::string path = fresh_path("appears.sky");
  FileAppearsClock clock(path, kHeaderLine + "\n", 180);
  InputFileState state;
  test::CaptureConsole console;
  util::TextInFile unit;
  EXPECT_EQ(SORTINGF(state, data_file(path), unit, clock, console), "5123O35E");
  EXPECT_EQ(clock.slept(), 240);
  EXPECT_EQ(state.candidate_count, 1);
  EXPECT_EQ(console.out(), "");
  EXPECT_EQ(console.err(), "qorv: waiting for the data file '" + path +
                               "' (looking again every 2 minutes; Ctrl-C stops)\n");
  // A later wait (the next pass) is told again; a file that is there is not waited for.
  std::remove(path.c_str());
  FileAppearsClock again(path, kHeaderLine + "\n", 1);
  console.clear();
  EXPECT_EQ(SORTINGF(state, data_file(path), unit, again, console), "5123O35E");
  EXPECT_EQ(again.sleeps(), 1);
  EXPECT_EQ(console.err(), "qorv: waiting for the data file '" + path +
                               "' (looking again every 2 minutes; Ctrl-C stops)\n");
  console.clear();
  EXPECT_EQ(SORTINGF(state, data_file(path), unit, again, console), "5123O35E");
  EXPECT_EQ(console.err(), "");
}

TEST(Inputfile, NotesTheFirstTimeCodeAndOpensTheFileAtItsFirstLine) {
  struct Case {
    const char* name;
    std::string content;
    const char* code;
    std::int32_t first_status;  // of the first read: its status, or the stop's exit status
  } cases[] = {
      {"header and data line", kHeaderLine + "\r\n" + kDataLine + "\r\n", "5123O35E", 0},
      {"empty file", "", "        ", -1},
      // The look takes the header the reader reads the first record from.
      {"blank lines first", "\n   \n" + kHeaderLine + "\n" + kDataLine + "\n", "5123O35E", 0},
      {"a type 3 header first",
       " 3" + kHeaderLine.substr(3) + "\n" + kHeaderLine + "\n" + kDataLine + "\n", "5123O35E", 0},
      // A first line that is no header: the reader stops there (exit status 3).
      {"first line no header", "  1  5.1 0512Z\n" + kHeaderLine + "\n" + kDataLine + "\n",
       "        ", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = fresh_path("input.sky");
    test::write_file(path, c.content);
    InputFileState state;
    test::FakeClock clock(1000);
    test::CaptureConsole console;
    util::TextInFile unit;
    INPUTFILE(state, data_file(path), unit, clock, console);
    EXPECT_EQ(state.FirstTimeCode, c.code);
    EXPECT_EQ(clock.slept(), 0);
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(console.err(), "");
    ASSERT_TRUE(unit.is_open());
    auto record = std::make_unique<SkyMapRecord>();
    ReaderState reader;
    RangeFreqSpan span;
    std::int32_t status = 99;
    try {
      READMAPDATA(unit, *record, reader, span, status, false);
    } catch (const util::RunStop& stop) {
      status = static_cast<std::int32_t>(stop.status);
    }
    EXPECT_EQ(status, c.first_status);
    if (status == 0) {
      EXPECT_EQ(CDFILE(record->HeaderDigits), state.FirstTimeCode);
    }
  }
}

TEST(Inputfile, BlankPaddedNameFindsTheFile) {
  std::string path = fresh_path("padded.sky");
  test::write_file(path, kHeaderLine + "\n");
  InputFileState state;
  test::FakeClock clock(1000);
  test::CaptureConsole console;
  util::TextInFile unit;
  INPUTFILE(state, data_file(path + std::string(20, ' ')), unit, clock, console);
  EXPECT_EQ(state.FirstTimeCode, "5123O35E");
  EXPECT_TRUE(unit.is_open());
  EXPECT_EQ(unit.path(), path);
}

// ---- Several data files and folders

// The run identities of a run on a list of data files and folders.
options::RunIdentities data_list(std::vector<std::string> items) {
  options::RunIdentities ids;
  ids.DataFileList = std::move(items);
  return ids;
}

// The stop that `f` ends in (status and message), or a failure when it returns.
template <typename F>
util::RunStop stop_of(F f) {
  try {
    f();
  } catch (const util::RunStop& stop) {
    return stop;
  }
  ADD_FAILURE() << "no stop";
  return {util::ExitStatus::kOk, ""};
}

TEST(DataStreamFiles, AFolderStandsForItsSkyFilesInNameOrder) {
  test::ScratchDir dir("streams");
  const auto at = [&](const char* name) { return (dir / name).string(); };
  std::filesystem::create_directories(dir / "day/inner");
  for (const char* name : {"day/b.SKY", "day/a.sky", "day/C.Sky", "day/notes.txt", "day/sky",
                           "day/inner/d.sky", "one.sky"}) {
    test::write_file(dir / name, "");
  }
  std::filesystem::create_directory(dir / "day/folder.sky");  // a folder is no data file
  EXPECT_EQ(data_stream_files(data_list({at("one.sky"), at("day"), at("one.sky")})),
            (std::vector<std::string>{at("one.sky"), at("day/C.Sky"), at("day/a.sky"),
                                      at("day/b.SKY"), at("one.sky")}));
  // The data file alone: a folder there gives no files at all.
  EXPECT_EQ(data_stream_files(data_file(at("one.sky"))), std::vector<std::string>{at("one.sky")});
  EXPECT_EQ(data_stream_files(data_file(at("day"))), std::vector<std::string>{});
  // A missing file or folder of a list stops the run at once.
  const util::RunStop stop = stop_of([&] { data_stream_files(data_list({at("day"), at("no")})); });
  EXPECT_EQ(stop.status, util::ExitStatus::kNoData);
  EXPECT_EQ(stop.message, "qorv: no data file '" + at("no") + "'");
  EXPECT_EQ(data_label(data_list({"a.sky", "day"})), "'a.sky', 'day'");
  EXPECT_EQ(data_label(data_file("data.sky   ")), "'data.sky'");
}

TEST(Inputfile, TheStreamOfAListStartsAtItsFirstLineWhereverThatIs) {
  // An empty first file: the first time code is the next file's, as for their concatenation.
  const std::string empty = test::write_scratch("list-empty.sky", "");
  const std::string full = test::write_scratch("list-full.sky", kHeaderLine + "\n" + kDataLine);
  InputFileState state;
  test::FakeClock clock(1000);
  test::CaptureConsole console;
  util::TextInFile unit;
  INPUTFILE(state, data_list({empty, full}), unit, clock, console);
  EXPECT_EQ(state.FirstTimeCode, "5123O35E");
  EXPECT_EQ(state.files, (std::vector<std::string>{empty, full}));
  std::string line;
  ASSERT_TRUE(unit.read_line(line));
  EXPECT_EQ(line, kHeaderLine);
  EXPECT_EQ(unit.path(), full);
}

TEST(Sortingf, AMissingFileIsNotWaitedForInAListOrWithoutWaiting) {
  const std::string missing = fresh_path("never.sky");
  options::RunIdentities no_wait = data_file(missing);
  no_wait.WaitForDataFile = false;
  for (const options::RunIdentities& ids : {no_wait, data_list({missing})}) {
    InputFileState state;
    test::FakeClock clock(1000);
    test::CaptureConsole console;
    util::TextInFile unit;
    const util::RunStop stop = stop_of([&] { SORTINGF(state, ids, unit, clock, console); });
    EXPECT_EQ(stop.status, util::ExitStatus::kNoData);
    EXPECT_EQ(stop.message, "qorv: no data file '" + missing + "'");
    EXPECT_EQ(clock.slept(), 0);
    EXPECT_EQ(console.err(), "");  // no wait, nothing told of one
  }
  // Without waiting, a file that is there is read as ever.
  no_wait.DataFileName = test::write_scratch("there.sky", kHeaderLine + "\n");
  InputFileState state;
  test::FakeClock clock(1000);
  test::CaptureConsole console;
  util::TextInFile unit;
  EXPECT_EQ(SORTINGF(state, no_wait, unit, clock, console), "5123O35E");
}

}  // namespace
}  // namespace qorv::input
