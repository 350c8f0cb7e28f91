// Whole files as bytes.
#include "support/files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "util/output_commit.h"

namespace qorv::test {

// Moves whole files between disk and memory in binary mode, so that line ends and zero bytes
// survive unchanged, and helps to look at the results. Failures of the streams become exceptions
// here, since streams otherwise only set flags. The optional read checks for existence first and
// then goes through the strict one, so a file that exists but cannot be read still throws.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

bool temporaries_left(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().find(util::kTemporaryMark) != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::string read_file_or_empty(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return {};
  return read_file(path);
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write error that shows up only then is caught by the check
  // below.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a line feed, end is npos and substr takes the whole rest. "a\r\n\nb" gives "a", ""
    // and "b"; "a\n" gives only "a".
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace qorv::test
