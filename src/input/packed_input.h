// Compressed data files and archives, read without unpacking them to disk: a file compressed
// with gzip, bzip2, xz or zstd is read as its content; an archive (zip, tar, a compressed tar)
// stands for its members whose names end in ".sky" (any case), in name order, as a folder does.
// The kind is told by the file's first bytes, whatever its name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/text_file.h"

namespace qorv::input {

enum class Packing : unsigned char {
  kPlain,       // read as it is
  kCompressed,  // one compressed stream (or an archive: decided when it is opened)
  kArchive,     // zip or tar: its .sky members
};

// What the first bytes of `path` say: gzip, bzip2, xz, zstd (compressed, perhaps a tar inside),
// zip or tar (archive), anything else plain. A file that is not a regular file (a FIFO, whose
// bytes a look would use up) or cannot be read is plain: its open says what is wrong.
Packing packing_of(const std::string& path);

// Whether a name found in a folder is data: "*.sky", a compressed "*.sky.gz" (.bz2, .xz, .zst)
// or an archive (.zip, .tar, .tar.gz, .tgz, .tar.xz, .tar.bz2, .tar.zst), in any case.
bool is_data_file_name(std::string_view name);

// One file of the data stream.
struct StreamItem {
  std::string path;  // as the messages name it: the file, or "<archive>/<member>"
  std::string file;  // the file on disk
  Packing packing = Packing::kPlain;
  std::size_t entry = 0;  // an archive member's position among the archive's entries (from 0)
};

// Appends the items of the file `file`: the file itself, or, for an archive, its members whose
// names end in ".sky" (any case), in name order. An archive that cannot be read stops the run:
// "qorv: cannot read '<archive>': <reason>" (exit status 7).
void add_file_items(const std::string& file, std::vector<StreamItem>& items);

// Whether any item is read through a decoder.
bool any_packed(const std::vector<StreamItem>& items);

// The opener of the stream's files: a plain item is read as it is; a compressed file or an
// archive member is decoded on a thread of its own, ahead of the reader (an archive's members one
// after another on the same thread, the archive read once when its members are in the order of
// its entries). A file or member that fails to decode stops the run with "qorv: cannot read
// '<archive>/<member>': <reason>" (exit status 7).
util::SourceOpener stream_opener(std::vector<StreamItem> items);

}  // namespace qorv::input
