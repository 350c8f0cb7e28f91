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
// The block libarchive reads the file in, and the blocks of decoded bytes kept ahead.
constexpr std::size_t kArchiveReadBlock = 64 * 1024;
constexpr std::size_t kDecodedBlock = 64 * 1024;
constexpr std::size_t kBlocksAhead = 16;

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

// A block of decoded bytes of the member at position `member` of a session's plan, its end, or a
// failure.
struct Block {
  enum class Kind : unsigned char { kData, kEnd, kError };
  Kind kind = Kind::kData;
  std::size_t member = 0;
  std::vector<char> bytes;
  std::string reason;
};

// The members of one file read in the plan's order (their entry positions), on a thread of its
// own; the reader takes their bytes member by member.
class DecodeSession {
 public:
  DecodeSession(std::string file, std::vector<std::size_t> plan)
      : file_(std::move(file)), plan_(std::move(plan)) {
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

  // The next bytes of member `member`, at most `size`; 0 at its end. `path` names it in a failure.
  std::size_t read(std::size_t member, const std::string& path, char* to, std::size_t size) {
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
      if (front.member < member) {
        // What a reader left of an earlier member.
        pop();
        continue;
      }
      if (front.member > member) return 0;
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
  void pop() {
    blocks_.pop_front();
    offset_ = 0;
    room_.notify_all();
  }

  // Waits for room and queues the block; false when the session ends meanwhile.
  bool push(Block block) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return stopping_ || blocks_.size() < kBlocksAhead; });
    if (stopping_) return false;
    blocks_.push_back(std::move(block));
    ready_.notify_all();
    return true;
  }

  bool fail(std::size_t member, std::string reason) {
    Block block;
    block.kind = Block::Kind::kError;
    block.member = member;
    block.reason = std::move(reason);
    push(std::move(block));
    return false;
  }

  void decode() {
    try {
      decode_plan();
    } catch (const std::exception& e) {
      fail(0, e.what());
    }
  }

  void decode_plan() {
    ArchivePtr a;
    std::size_t entries_read = 0;  // entries whose header has been read
    for (std::size_t k = 0; k < plan_.size(); ++k) {
      const std::size_t entry = plan_[k];
      if (a == nullptr || entry + 1 <= entries_read) {
        // The archive read again from its start for an entry behind the one read last.
        std::string reason;
        a = open_archive(file_, reason);
        if (a == nullptr) {
          fail(k, reason);
          return;
        }
        entries_read = 0;
      }
      while (entries_read <= entry) {
        archive_entry* e = nullptr;
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) {
          fail(k, "the archive ends before the member");
          return;
        }
        if (r < ARCHIVE_WARN) {
          fail(k, reason_of(a.get()));
          return;
        }
        ++entries_read;
      }
      for (;;) {
        Block block;
        block.member = k;
        block.bytes.resize(kDecodedBlock);
        const la_ssize_t n = archive_read_data(a.get(), block.bytes.data(), block.bytes.size());
        if (n < 0) {
          fail(k, reason_of(a.get()));
          return;
        }
        if (n == 0) break;
        block.bytes.resize(static_cast<std::size_t>(n));
        if (!push(std::move(block))) return;
      }
      Block end;
      end.kind = Block::Kind::kEnd;
      end.member = k;
      if (!push(std::move(end))) return;
    }
  }

  const std::string file_;
  const std::vector<std::size_t> plan_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a block has come
  std::condition_variable room_;   // a block has gone, or the session ends
  std::deque<Block> blocks_;
  std::size_t offset_ = 0;  // bytes of the front block taken
  bool stopping_ = false;
  std::thread thread_;
};

// The bytes of one member of a session.
class MemberSource final : public util::ByteSource {
 public:
  MemberSource(std::shared_ptr<DecodeSession> session, std::size_t member, std::string path)
      : session_(std::move(session)), member_(member), path_(std::move(path)) {}
  std::size_t read(char* to, std::size_t size) override {
    if (ended_) return 0;
    const std::size_t n = session_->read(member_, path_, to, size);
    ended_ = n == 0;
    return n;
  }

 private:
  std::shared_ptr<DecodeSession> session_;
  std::size_t member_;
  std::string path_;
  bool ended_ = false;
};

struct OpenerState {
  std::vector<StreamItem> items;
  std::shared_ptr<DecodeSession> session;
  std::size_t first = 0;  // the items the session reads: first .. first + count - 1
  std::size_t count = 0;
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

void add_file_items(const std::string& file, std::vector<StreamItem>& items) {
  const Packing packing = packing_of(file);
  if (packing == Packing::kPlain) {
    items.push_back(StreamItem{file, file, Packing::kPlain, 0});
    return;
  }
  std::string reason;
  const ArchivePtr a = open_archive(file, reason);
  if (a == nullptr) archive_stop(file, reason);
  struct Member {
    std::string name;
    std::size_t entry;
  };
  std::vector<Member> members;
  // A failure while the data of an entry are passed over is that entry's.
  std::string last_name;
  for (std::size_t entry = 0;; ++entry) {
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      archive_stop(last_name.empty() ? file : file + "/" + last_name, reason_of(a.get()));
    }
    if (archive_format(a.get()) == ARCHIVE_FORMAT_RAW) {
      // A compressed file that holds no archive: its content.
      items.push_back(StreamItem{file, file, Packing::kCompressed, 0});
      return;
    }
    const char* name = archive_entry_pathname(e);
    last_name = name != nullptr ? name : "";
    if (name != nullptr && archive_entry_filetype(e) == AE_IFREG && is_sky_name(name)) {
      members.push_back(Member{name, entry});
    }
  }
  std::stable_sort(members.begin(), members.end(),
                   [](const Member& x, const Member& y) { return x.name < y.name; });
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
  state->items = std::move(items);
  return
      [state](std::size_t index, const std::string& /*path*/) -> std::unique_ptr<util::ByteSource> {
        OpenerState& s = *state;
        if (index >= s.items.size() || s.items[index].packing == Packing::kPlain) return nullptr;
        const StreamItem& item = s.items[index];
        if (s.session == nullptr || index < s.first || index >= s.first + s.count) {
          // A session for this item and the items after it that come from the same file.
          s.session.reset();
          std::vector<std::size_t> plan;
          std::size_t last = index;
          while (last < s.items.size() && s.items[last].file == item.file &&
                 s.items[last].packing == item.packing) {
            plan.push_back(s.items[last].entry);
            ++last;
            if (item.packing == Packing::kCompressed) break;
          }
          s.first = index;
          s.count = plan.size();
          s.session = std::make_shared<DecodeSession>(item.file, std::move(plan));
        }
        return std::make_unique<MemberSource>(s.session, index - s.first, item.path);
      };
}

}  // namespace qorv::input
