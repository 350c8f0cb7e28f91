// The DVL files and folders read into time-ordered records.
#include "figure/dvl_input.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <system_error>

#include "util/text_file.h"

namespace qorv::figure {

namespace {

namespace fs = std::filesystem;

// Turns names into a list of files and the lines of those files into records. list_dvl_files does
// the first step; read_dvl_files opens the files through read_dvl_lines, and read_dvl_file parses
// each line, has it judged by MeasuredLines and hands it to a callback, counts it or notes it. One
// MeasuredLines runs through the whole reading, so the order of the files decides which lines
// count as repeats. Records are sorted by time after the last file, when all lines have been
// judged.
bool is_dvl_name(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".dvl";
}

bool is_blank(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

bool list_dvl_files(const std::vector<std::string>& names, std::vector<std::string>& files,
                    std::vector<std::string>& empty_folders, DvlInputError& error) {
  for (const std::string& name : names) {
    std::error_code ec;
    const fs::file_status status = fs::status(name, ec);
    if (ec || !fs::exists(status)) {
      // ENOENT fills in where the status says "not found" without an error code, so the error
      // never carries the number 0.
      error = {name, ec ? ec.value() : ENOENT};
      return false;
    }
    if (!fs::is_directory(status)) {
      files.push_back(name);
      continue;
    }
    std::vector<std::string> found;
    fs::directory_iterator it(name, ec);
    // A failed increment also ends the loop, so `ec` is looked at again below to tell a full
    // listing from one broken off.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      // A separate code: an entry whose type cannot be read is passed over without ending the
      // listing of its folder.
      std::error_code type_error;
      if (is_dvl_name(it->path()) && it->is_regular_file(type_error)) {
        found.push_back(it->path().string());
      }
    }
    if (ec) {
      error = {name, ec.value()};
      return false;
    }
    if (found.empty()) empty_folders.push_back(name);
    // A folder is listed in no fixed order; sorting makes the series, and with it the judging of
    // repeats, the same on every run.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return true;
}

void read_dvl_file(util::TextInFile& file, const std::string* first, MeasuredLines& measured,
                   const std::function<void(DvlRecord&&)>& take, std::vector<SkippedLine>& skipped,
                   std::vector<LeftOutLines>& left_out_lines) {
  std::size_t left_out = 0;
  const auto one_line = [&](const std::string& line, long number) {
    if (is_blank(line)) return;
    if (auto record = parse_dvl_line(line)) {
      // Asked for every line that parses, also for those then left out, since the call moves the
      // state on to this line.
      if (measured.measured(*record)) {
        take(std::move(*record));
      } else {
        ++left_out;
      }
    } else {
      skipped.push_back({file.path(), number});
    }
  };
  if (first != nullptr) one_line(*first, 1);
  std::string line;
  while (file.read_line(line)) one_line(line, file.line_number());
  if (left_out > 0) left_out_lines.push_back({file.path(), left_out});
}

bool read_dvl_lines(const std::vector<std::string>& files, MeasuredLines& measured,
                    const std::function<void(DvlRecord&&)>& take, std::vector<SkippedLine>& skipped,
                    std::vector<LeftOutLines>& left_out_lines, DvlInputError& error) {
  for (const std::string& path : files) {
    util::TextInFile file;
    if (!file.open(path)) {
      error = {path, file.open_error()};
      return false;
    }
    read_dvl_file(file, nullptr, measured, take, skipped, left_out_lines);
  }
  return true;
}

bool read_dvl_files(const std::vector<std::string>& files, DvlInput& input, DvlInputError& error) {
  MeasuredLines measured;
  const auto take = [&](DvlRecord&& record) { input.records.push_back(std::move(record)); };
  if (!read_dvl_lines(files, measured, take, input.skipped, input.left_out, error)) return false;
  std::stable_sort(input.records.begin(), input.records.end(),
                   [](const DvlRecord& a, const DvlRecord& b) { return a.time_s < b.time_s; });
  return true;
}

}  // namespace qorv::figure
