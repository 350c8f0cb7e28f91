// Waiting for the data file, the time code of its first sounding, and opening it for the reader.
#include "input/input_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "input/packed_input.h"
#include "util/heap_sort.h"
#include "util/message_text.h"
#include "util/run_stop.h"
#include "util/stop_request.h"

namespace qorv::input {
namespace {

constexpr int kSecondsPerDay = 86400;
constexpr int kScanWaitMinutes = 2;  // between two looks for a missing data file
constexpr std::size_t kEntriesBetweenStopLooks = 4096;

// The name as the file system sees it: a blank-padded name loses its trailing blanks.
std::string file_name(const std::string& data_file_name) {
  std::size_t end = data_file_name.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : data_file_name.substr(0, end + 1);
}

// The data files of a folder (plain, compressed and archives: is_data_file_name), in name order
// (byte by byte), after `files`.
void add_folder_files(const std::string& folder, std::vector<std::string>& files) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code error;
  std::size_t seen = 0;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // A folder of a million entries takes seconds to list: a stop is seen on the way.
    if (++seen % kEntriesBetweenStopLooks == 0) util::throw_if_stop_requested();
    std::string name = it->path().filename().string();
    std::error_code kind_error;
    if (is_data_file_name(name) && !it->is_directory(kind_error)) names.push_back(std::move(name));
  }
  if (error) util::data_file_stop(folder, error.value());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) files.push_back((fs::path(folder) / name).string());
}

// A digit character: "0" plus the digit value; a letter: "A" plus a number.
char digit_char(int v) { return static_cast<char>('0' + v); }
char letter_char(int v) { return static_cast<char>('A' + v); }

}  // namespace

std::vector<StreamItem> data_stream_items(const options::RunIdentities& ids) {
  std::vector<StreamItem> items;
  for (const std::string& file : data_stream_files(ids)) add_file_items(file, items);
  return items;
}

std::vector<std::string> data_stream_files(const options::RunIdentities& ids) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (ids.DataFileList.empty()) {
    std::string name = file_name(ids.DataFileName);
    if (fs::is_directory(name, error)) return {};
    return {name};
  }
  std::vector<std::string> files;
  for (const std::string& item : ids.DataFileList) {
    const fs::file_status status = fs::status(item, error);
    // Missing (status 5), or there but not to be reached: a loop of links, a folder on the way
    // that cannot be searched (status 7, with the reason).
    if (!fs::exists(status)) {
      util::data_file_stop(item, error && error.value() != ENOTDIR ? error.value() : ENOENT);
    }
    if (fs::is_directory(status)) {
      add_folder_files(item, files);
    } else {
      files.push_back(item);
    }
  }
  return files;
}

std::string data_signature(const options::RunIdentities& ids) {
  std::vector<std::string> files;
  try {
    files = data_stream_files(ids);
  } catch (const util::RunStop& stop) {
    return stop.message;  // what the next pass would meet
  }
  std::string signature;
  for (const std::string& file : files) {
    struct stat st {};
    signature += file;
    if (::stat(file.c_str(), &st) == 0) {
      signature += " " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + " " +
                   std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                   std::to_string(st.st_mtim.tv_nsec);
    } else {
      signature += " missing";
    }
    signature += "\n";
  }
  return signature;
}

bool waits_for_data(const options::RunIdentities& ids) {
  return ids.WaitForDataFile && ids.DataFileList.empty();
}

std::string data_label(const options::RunIdentities& ids) {
  if (ids.DataFileList.empty()) return util::quoted(file_name(ids.DataFileName));
  std::string label;
  for (const std::string& item : ids.DataFileList) {
    if (!label.empty()) label += ", ";
    label += util::quoted(item);
  }
  return label;
}

void INPUTFILE(InputFileState& state, const options::RunIdentities& ids,
               util::TextInFile& sky_map_unit, util::Clock& clock, util::Console& console) {
  state.FirstTimeCode = SORTINGF(state, ids, sky_map_unit, clock, console);
}

std::string first_time_code(util::TextInFile& data) {
  // A file whose first line is no header is still a candidate, with a blank code.
  std::string code(8, ' ');
  data.begin_look();
  DigitSlots digits;
  if (first_record_header(data, digits)) code = CDFILE(digits);
  data.end_look();
  return code;
}

std::string SORTINGF(InputFileState& state, const options::RunIdentities& ids,
                     util::TextInFile& sky_map_unit, util::Clock& clock, util::Console& console) {
  for (bool first = true;; first = false) {
    state.candidate_count = 0;
    std::vector<StreamItem> items = data_stream_items(ids);
    state.files.clear();
    for (const StreamItem& item : items) state.files.push_back(item.path);
    // Compressed files and archive members are decoded as they are read.
    util::SourceOpener opener;
    if (any_packed(items)) opener = stream_opener(std::move(items));
    // The stream is opened once, for the look and the reader: a pipe read twice would have lost
    // its start.
    if (sky_map_unit.open_sequence(state.files, std::move(opener))) {
      state.candidates[0] = first_time_code(sky_map_unit);
      state.candidate_count = 1;
      break;
    }
    // Only a missing file is waited for: one that is there but cannot be opened (a permission, a
    // loop of links) stops the run with the reason (status 7).
    if (!waits_for_data(ids) || sky_map_unit.open_error() != ENOENT) {
      util::data_file_stop(state.files.front(), sky_map_unit.open_error());
    }
    // The data file is missing: look again later. Only the first miss is told.
    if (first) {
      console.note("qorv: waiting for the data file " + util::quoted(state.files.front()) +
                   " (looking again every " + std::to_string(kScanWaitMinutes) +
                   " minutes; Ctrl-C stops)");
    }
    WAIT(kScanWaitMinutes, state.wait, clock);
  }
  CHARSORT(state.candidate_count, state.candidates);
  return state.candidates[0];
}

std::string CDFILE(const DigitSlots& digits) {
  std::string code(8, ' ');
  code[0] = digit_char(digits.D(2));  // last digit of the year
  code[1] = digit_char(digits.D(3));  // day of the year
  code[2] = digit_char(digits.D(4));
  code[3] = digit_char(digits.D(5));
  code[4] = letter_char(10 * digits.D(6) + digits.D(7));  // hour: A = 0 h .. X = 23 h
  code[5] = digit_char(digits.D(8));                      // minute
  code[6] = digit_char(digits.D(9));
  code[7] = letter_char((10 * digits.D(10) + digits.D(11)) / 5);  // second in steps of 5 s
  return code;
}

void CHARSORT(int n, std::span<std::string> codes) {
  const int count = std::clamp(n, 0, static_cast<int>(codes.size()));
  util::heap_sort(codes.first(static_cast<std::size_t>(count)));
}

void WAIT(int minutes, WaitState& state, util::Clock& clock) {
  const long long wanted = 60LL * minutes;
  int now = clock.seconds_of_day();
  if (state.reference_set) {
    state.elapsed = now - state.reference;
  } else {
    state.reference = now;
    state.reference_set = true;
    state.elapsed = 0;
  }
  while (wanted > state.elapsed) {
    if (state.elapsed < 0) {
      // The clock went back: midnight has passed. The count starts again from now.
      state.reference = now;
    } else {
      // Sleep for the rest of the wait, but wake at midnight so that the count restarts at the
      // moment the clock goes back, as a clock watched without pause would see it.
      long long rest = wanted - state.elapsed;
      long long to_midnight = kSecondsPerDay - now;
      clock.sleep_seconds(static_cast<int>(std::max(1LL, std::min(rest, to_midnight))));
    }
    now = clock.seconds_of_day();
    state.elapsed = now - state.reference;
  }
  state.reference = clock.seconds_of_day();
}

}  // namespace qorv::input
