// Whole files as bytes: the reading and writing of the tests' fixtures and outputs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qorv::test {

// Every byte of the file. A file that cannot be opened or read throws std::runtime_error naming
// it (a test reports it as a failure).
std::string read_file(const std::filesystem::path& path);

// The same, but an empty string when there is no file at `path` (an output a run may not write).
std::string read_file_or_empty(const std::filesystem::path& path);

// Makes the file hold exactly `bytes` (created, or emptied first). Throws std::runtime_error
// naming the file when it cannot be written.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Whether a temporary output file (an output being written, not yet committed) is in `dir`.
bool temporaries_left(const std::filesystem::path& dir = ".");

// The lines of a text without their line ends (LF or CR LF); a last line without one counts too.
std::vector<std::string> text_lines(std::string_view text);

}  // namespace qorv::test
