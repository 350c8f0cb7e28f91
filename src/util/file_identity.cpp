// File identities: device and inode, or the resolved path of a file not there yet.
#include "util/file_identity.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "util/message_text.h"
#include "util/output_commit.h"

namespace qorv::util {

// Reduces each path to a string that two names of one file share, then compares those strings to
// find an output that would land on an input or on another output. The clash check takes the
// inputs' identities first, then walks the outputs in order and stops at the first match, before a
// file is written.
std::string file_identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  }
  int error = 0;
  // A dangling link fails stat too, so it gets the identity of the missing file it leads to.
  const std::string target = resolve_links(path, error);
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(target, ec);
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
  return "path:" + (ec ? absolute.lexically_normal() : resolved).string();
}

std::string output_clash(const std::vector<RunFile>& inputs, const std::vector<RunFile>& outputs) {
  std::vector<std::string> input_ids;
  input_ids.reserve(inputs.size());
  for (const RunFile& input : inputs) input_ids.push_back(file_identity(input.path));
  std::vector<std::string> output_ids;
  for (const RunFile& output : outputs) {
    const std::string id = file_identity(output.path);
    // Inputs are compared before earlier outputs, so a path that clashes with both is reported
    // against the input.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (input_ids[i] != id) continue;
      return output.role + " " + util::quoted(output.path) + " is " + inputs[i].role + " " +
             util::quoted(inputs[i].path) + ": an output never overwrites an input";
    }
    for (std::size_t i = 0; i < output_ids.size(); ++i) {
      if (output_ids[i] != id) continue;
      return output.role + " " + util::quoted(output.path) + " is " + outputs[i].role + " " +
             util::quoted(outputs[i].path) + ": each output needs a file of its own";
    }
    // Added only after both comparisons, so an output never meets its own identity.
    output_ids.push_back(id);
  }
  return {};
}

}  // namespace qorv::util
