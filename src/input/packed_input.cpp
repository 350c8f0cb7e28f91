// Compressed files and archives through libarchive: the kind told by the first bytes, an
// archive's .sky members listed in name order, and the bytes decoded on a thread of their own a
// bounded number of blocks ahead of the reader.
#include "input/packed_input.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "util/message_text.h"
#include "util/run_stop.h"
#include "util/stop_request.h"

namespace qorv::input {
namespace {

// Bytes of the file looked at for its kind: a tar header's magic is at byte 257.
constexpr std::size_t kLookBytes = 512;
// The block libarchive reads the file in, and the most a block of decoded bytes holds.
constexpr std::size_t kArchiveReadBlock = 64 * 1024;
constexpr std::size_t kDecodedBlock = 64 * 1024;

bool ends_with_nocase(std::string_view name, std::string_view end) {
  if (name.size() < end.size()) return false;
  const std::string_view tail = name.substr(name.size() - end.size());
  return std::equal(tail.begin(), tail.end(), end.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

bool is_sky_name(std::string_view name) { return ends_with_nocase(name, ".sky"); }

[[noreturn]] void archive_stop(const std::string& path, const std::string& reason) {
  throw util::RunStop{util::ExitStatus::kReadFailed,
                      "qorv: cannot read " + util::quoted(path) + ": " + reason};
}

// The library's reason, on one line (some of its texts end in a line end).
std::string reason_of(archive* a) {
  const char* text = archive_error_string(a);
  std::string reason = text != nullptr ? text : "";
  for (char& c : reason) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  return reason.empty() ? std::string("damaged data") : reason;
}

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// The file opened for reading with the decoders and formats the data may come in; the reason
// when it cannot be.
ArchivePtr open_archive(const std::string& file, std::string& reason) {
  ArchivePtr a(archive_read_new());
  if (a == nullptr) {
    reason = "out of memory";
    return nullptr;
  }
  archive_read_support_filter_gzip(a.get());
  archive_read_support_filter_bzip2(a.get());
  archive_read_support_filter_xz(a.get());
  archive_read_support_filter_zstd(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_format_zip(a.get());
  // A compressed stream that is no archive is read as its content.
  archive_read_support_format_raw(a.get());
  if (archive_read_open_filename(a.get(), file.c_str(), kArchiveReadBlock) != ARCHIVE_OK) {
    reason = reason_of(a.get());
    return nullptr;
  }
  return a;
}

// A member of an archive that is data: its name and its position among the entries.
struct Member {
  std::string name;
  std::size_t entry;
};

// The .sky members (regular files whose names end in ".sky", any case) of the archive `a`, in
// name order, reading its headers on from entry `next` (the headers before it have been read,
// the last of them into `last`, null when none). False on a failure: `reason`, and in
// `failed_name` the entry whose data were being passed over (empty when none). `go_on` is asked
// before every header (a listing of a long compressed tar takes a while); false from it ends the
// listing, with no reason.
bool list_members(archive* a, std::size_t next, std::vector<Member>& members,
                  std::string& failed_name, std::string& reason, const std::function<bool()>& go_on,
                  archive_entry* last = nullptr) {
  std::string last_name;
  const auto take = [&](archive_entry* e, std::size_t entry) {
    const char* name = archive_entry_pathname(e);
    last_name = name != nullptr ? name : "";
    if (name != nullptr && archive_entry_filetype(e) == AE_IFREG && is_sky_name(name)) {
      members.push_back(Member{name, entry});
    }
  };
  if (last != nullptr && next > 0) take(last, next - 1);
  for (std::size_t entry = next;; ++entry) {
    if (!go_on()) return false;
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      failed_name = last_name;
      reason = reason_of(a);
      return false;
    }
    take(e, entry);
  }
  std::stable_sort(members.begin(), members.end(),
                   [](const Member& x, const Member& y) { return x.name < y.name; });
  return true;
}

// A block of decoded bytes of the stream's item `item`, its end, or a failure.
struct Block {
  enum class Kind : unsigned char { kData, kEnd, kError };
  Kind kind = Kind::kData;
  std::size_t item = 0;
  std::vector<char> bytes;
  std::string reason;
};

// The packed items of a stream decoded in stream order on one thread of its own, ahead of the
// reader by at most kBytesAhead bytes (and kBlocksAhead blocks), across the ends of files: the
// reader never waits for a file to be opened. Consecutive members of one archive are read in one
// pass when they are in the order of its entries; a member behind the one read last, or another
// file, opens the file again.
class DecodeSession {
 public:
  explicit DecodeSession(std::shared_ptr<const std::vector<StreamItem>> items)
      : items_(std::move(items)) {
    // The thread holds the stop signals back: they reach the reader's thread.
    const util::StopSignalsHeld held;
    thread_ = std::thread([this] { decode(); });
  }
  ~DecodeSession() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    room_.notify_all();
    thread_.join();
  }
  DecodeSession(const DecodeSession&) = delete;
  DecodeSession& operator=(const DecodeSession&) = delete;

  // The next bytes of item `item`, at most `size`; 0 at its end. `path` names it in a failure.
  std::size_t read(std::size_t item, const std::string& path, char* to, std::size_t size) {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (blocks_.empty()) {
        if (ready_.wait_for(lock, std::chrono::milliseconds(100)) == std::cv_status::timeout) {
          lock.unlock();
          util::throw_if_stop_requested();
          lock.lock();
        }
      }
      Block& front = blocks_.front();
      if (front.item < item) {
        // What a reader left of an earlier item.
        pop();
        continue;
      }
      if (front.item > item) return 0;
      if (front.kind == Block::Kind::kError) {
        const std::string reason = front.reason;
        lock.unlock();
        archive_stop(path, reason);
      }
      if (front.kind == Block::Kind::kEnd) {
        pop();
        return 0;
      }
      const std::size_t n = std::min(size, front.bytes.size() - offset_);
      std::memcpy(to, front.bytes.data() + offset_, n);
      offset_ += n;
      if (offset_ == front.bytes.size()) pop();
      return n;
    }
  }

 private:
  static constexpr std::size_t kBytesAhead = 1024 * 1024;
  static constexpr std::size_t kBlocksAhead = 256;

  bool stopping() {
    const std::lock_guard lock(mutex_);
    return stopping_;
  }

  void pop() {
    queued_bytes_ -= blocks_.front().bytes.size();
    blocks_.pop_front();
    offset_ = 0;
    room_.notify_all();
  }

  // Waits for room and queues the block; false when the session ends meanwhile.
  bool push(Block block) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] {
      return stopping_ || (blocks_.size() < kBlocksAhead && queued_bytes_ < kBytesAhead);
    });
    if (stopping_) return false;
    queued_bytes_ += block.bytes.size();
    blocks_.push_back(std::move(block));
    ready_.notify_all();
    return true;
  }

  void fail(std::size_t item, std::string reason) {
    Block block;
    block.kind = Block::Kind::kError;
    block.item = item;
    block.reason = std::move(reason);
    push(std::move(block));
  }

  void decode() {
    std::size_t item = 0;
    try {
      for (; item < items_->size(); ++item) {
        if ((*items_)[item].packing != Packing::kPlain && !decode_item(item)) return;
      }
    } catch (const std::exception& e) {
      fail(item, e.what());
    }
  }

  // Decodes one item into blocks and its end; false when decoding ends here (a failure told, or
  // the session ending).
  bool decode_item(std::size_t item) {
    const StreamItem& it = (*items_)[item];
    if (it.packing == Packing::kArchive) {
      if (!emit_entry(item, it.file, it.entry)) return false;
    } else {
      // A compressed file: its content, or, when it holds an archive after all, that archive's
      // .sky members in name order, one after another as the item's bytes.
      if (!position(item, it.file, 0)) return false;
      if (archive_format(archive_.get()) == ARCHIVE_FORMAT_RAW) {
        if (!emit_data(item)) return false;
      } else {
        std::vector<Member> members;
        std::string failed_name;
        std::string reason;
        if (!list_members(
                archive_.get(), 1, members, failed_name, reason, [this] { return !stopping(); },
                last_entry_)) {
          if (!reason.empty()) fail(item, reason);
          return false;
        }
        archive_.reset();
        for (const Member& m : members) {
          if (!emit_entry(item, it.file, m.entry)) return false;
        }
      }
    }
    Block end;
    end.kind = Block::Kind::kEnd;
    end.item = item;
    return push(std::move(end));
  }

  // Reads the headers of `file` up to that of entry `entry`, opening it (again) when it is not
  // open or that entry lies behind; false when that fails (told).
  bool position(std::size_t item, const std::string& file, std::size_t entry) {
    if (archive_ == nullptr || file != file_ || entry + 1 <= entries_read_) {
      std::string reason;
      archive_ = open_archive(file, reason);
      if (archive_ == nullptr) {
        fail(item, reason);
        return false;
      }
      file_ = file;
      entries_read_ = 0;
    }
    while (entries_read_ <= entry) {
      if (stopping()) return false;
      archive_entry* e = nullptr;
      const int r = archive_read_next_header(archive_.get(), &e);
      if (r == ARCHIVE_EOF) {
        fail(item, "the archive ends before the member");
        return false;
      }
      if (r < ARCHIVE_WARN) {
        fail(item, reason_of(archive_.get()));
        return false;
      }
      last_entry_ = e;
      ++entries_read_;
    }
    return true;
  }

  bool emit_entry(std::size_t item, const std::string& file, std::size_t entry) {
    return position(item, file, entry) && emit_data(item);
  }

  // The data of the entry whose header was read last, as blocks of item `item`.
  bool emit_data(std::size_t item) {
    for (;;) {
      const la_ssize_t n = archive_read_data(archive_.get(), scratch_.data(), scratch_.size());
      if (n < 0) {
        fail(item, reason_of(archive_.get()));
        return false;
      }
      if (n == 0) return true;
      Block block;
      block.item = item;
      block.bytes.assign(scratch_.begin(), scratch_.begin() + n);
      if (!push(std::move(block))) return false;
    }
  }

  const std::shared_ptr<const std::vector<StreamItem>> items_;
  // The decoding thread's own.
  ArchivePtr archive_;
  std::string file_;
  std::size_t entries_read_ = 0;         // entries of the open file whose header has been read
  archive_entry* last_entry_ = nullptr;  // the header read last
  std::vector<char> scratch_ = std::vector<char>(kDecodedBlock);
  // Shared with the reader.
  std::mutex mutex_;
  std::condition_variable ready_;  // a block has come
  std::condition_variable room_;   // a block has gone, or the session ends
  std::deque<Block> blocks_;
  std::size_t queued_bytes_ = 0;
  std::size_t offset_ = 0;  // bytes of the front block taken
  bool stopping_ = false;
  std::thread thread_;
};

// The bytes of one item of a session.
class MemberSource final : public util::ByteSource {
 public:
  MemberSource(std::shared_ptr<DecodeSession> session, std::size_t item, std::string path)
      : session_(std::move(session)), item_(item), path_(std::move(path)) {}
  std::size_t read(char* to, std::size_t size) override {
    if (ended_) return 0;
    const std::size_t n = session_->read(item_, path_, to, size);
    ended_ = n == 0;
    return n;
  }

 private:
  std::shared_ptr<DecodeSession> session_;
  std::size_t item_;
  std::string path_;
  bool ended_ = false;
};

struct OpenerState {
  std::shared_ptr<const std::vector<StreamItem>> items;
  std::shared_ptr<DecodeSession> session;
  std::size_t next = 0;  // the item the session reads as the next one (behind: a new session)
};

}  // namespace

Packing packing_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Packing::kPlain;
  const int fd = util::open_file(path, O_RDONLY);
  if (fd < 0) return Packing::kPlain;
  std::array<unsigned char, kLookBytes> head{};
  std::size_t have = 0;
  while (have < head.size()) {
    const ssize_t n = ::read(fd, head.data() + have, head.size() - have);
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const auto starts = [&](std::initializer_list<unsigned char> magic) {
    return have >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
  };
  if (starts({0x1F, 0x8B}) || starts({'B', 'Z', 'h'}) || starts({0xFD, '7', 'z', 'X', 'Z', 0x00}) ||
      starts({0x28, 0xB5, 0x2F, 0xFD})) {
    return Packing::kCompressed;
  }
  if (starts({'P', 'K', 3, 4}) || starts({'P', 'K', 5, 6})) return Packing::kArchive;
  if (have >= 262 && std::memcmp(head.data() + 257, "ustar", 5) == 0) return Packing::kArchive;
  return Packing::kPlain;
}

bool is_data_file_name(std::string_view name) {
  for (std::string_view end : {".sky", ".sky.gz", ".sky.bz2", ".sky.xz", ".sky.zst", ".zip", ".tar",
                               ".tar.gz", ".tgz", ".tar.xz", ".tar.bz2", ".tar.zst"}) {
    if (ends_with_nocase(name, end)) return true;
  }
  return false;
}

// Whether a compressed file's name says it holds an archive (".tar.gz", ".tgz", ...): only such a
// file is opened to list its members before the data are read. Any other compressed file goes
// into the stream as it is, and should it hold an archive after all, its members are read in
// name order when its turn comes.
bool names_archive(std::string_view name) {
  for (std::string_view end : {".tgz", ".tar.gz", ".tar.xz", ".tar.bz2", ".tar.zst"}) {
    if (ends_with_nocase(name, end)) return true;
  }
  return false;
}

void add_file_items(const std::string& file, std::vector<StreamItem>& items) {
  const Packing packing = packing_of(file);
  if (packing == Packing::kPlain) {
    items.push_back(StreamItem{file, file, Packing::kPlain, 0});
    return;
  }
  if (packing == Packing::kCompressed && !names_archive(file)) {
    items.push_back(StreamItem{file, file, Packing::kCompressed, 0});
    return;
  }
  std::string reason;
  const ArchivePtr a = open_archive(file, reason);
  if (a == nullptr) archive_stop(file, reason);
  archive_entry* first = nullptr;
  const int r = archive_read_next_header(a.get(), &first);
  if (r == ARCHIVE_EOF) return;  // an empty archive
  if (r < ARCHIVE_WARN) archive_stop(file, reason_of(a.get()));
  if (archive_format(a.get()) == ARCHIVE_FORMAT_RAW) {
    // A compressed file that holds no archive: its content.
    items.push_back(StreamItem{file, file, Packing::kCompressed, 0});
    return;
  }
  std::vector<Member> members;
  std::string failed_name;
  const auto go_on = [] {
    util::throw_if_stop_requested();
    return true;
  };
  if (!list_members(a.get(), 1, members, failed_name, reason, go_on, first)) {
    archive_stop(failed_name.empty() ? file : file + "/" + failed_name, reason);
  }
  for (Member& m : members) {
    items.push_back(StreamItem{file + "/" + m.name, file, Packing::kArchive, m.entry});
  }
}

bool any_packed(const std::vector<StreamItem>& items) {
  return std::any_of(items.begin(), items.end(),
                     [](const StreamItem& item) { return item.packing != Packing::kPlain; });
}

util::SourceOpener stream_opener(std::vector<StreamItem> items) {
  auto state = std::make_shared<OpenerState>();
  state->items = std::make_shared<const std::vector<StreamItem>>(std::move(items));
  return
      [state](std::size_t index, const std::string& /*path*/) -> std::unique_ptr<util::ByteSource> {
        OpenerState& s = *state;
        const std::vector<StreamItem>& all = *s.items;
        if (index >= all.size() || all[index].packing == Packing::kPlain) return nullptr;
        // The stream is read in order; a reader that goes back (never within a pass) starts anew.
        if (s.session == nullptr || index < s.next) {
          s.session.reset();
          s.session = std::make_shared<DecodeSession>(s.items);
        }
        s.next = index + 1;
        return std::make_unique<MemberSource>(s.session, index, all[index].path);
      };
}

}  // namespace qorv::input
