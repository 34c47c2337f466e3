// The scan cache's file format, its checks, and the lookup (the rules are at the top of
// cpp_scan_cache.h).
#include "analyser/cpp_scan_cache.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "analyser/cpp_read_ahead.h"
#include "core/alloc.h"
#include "core/name_index.h"

namespace zelkc {

namespace {

// The file begins with the tag, then the version (a new layout gets a new number, so an older
// zelkc takes a newer file for foreign), the payload's length and its checksum. Every number is
// written little-endian, byte by byte, whatever the machine.
constexpr char file_tag[8] = {'z', 'e', 'l', 'k', 's', 'c', 'a', 'n'};
constexpr uint32_t file_version = 2;
constexpr size_t header_size = sizeof file_tag + 4 + 8 + 8;

// The largest cache file taken in; larger is foreign.
constexpr size_t max_file_size = size_t{1} << 30;

// Files younger than this when the run starts are not cached (see the top of the header).
constexpr int64_t trusted_age_seconds = 2;

// Eight bytes as the little-endian number they spell.
uint64_t load_u64_le(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native != std::endian::little) {
    uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped = swapped << 8 | ((v >> (8 * i)) & 0xff);
    v = swapped;
  }
  return v;
}

// The checksum over the payload: part of the format, so the same bytes give the same checksum
// on every machine and in every process. Each run checks the whole file before it trusts it,
// so the sum goes eight bytes at a step in four independent lanes (a byte at a time would cost
// the run more than reading the file); every step is a bijection of its lane's state, so a
// change in any one word always changes the lane it falls in.
uint64_t checksum(std::string_view bytes) {
  constexpr uint64_t k = 0x9E3779B97F4A7C15ull;
  auto step = [](uint64_t lane, uint64_t word) {
    lane = (lane ^ word) * k;
    return lane ^ (lane >> 29);
  };
  uint64_t lanes[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                       0x082EFA98EC4E6C89ull};
  const char* p = bytes.data();
  size_t n = bytes.size();
  for (; n >= 32; n -= 32, p += 32) {
    for (int i = 0; i < 4; ++i) lanes[i] = step(lanes[i], load_u64_le(p + 8 * i));
  }
  for (int i = 0; n >= 8; n -= 8, p += 8, ++i) lanes[i] = step(lanes[i], load_u64_le(p));
  uint64_t last = 0;
  for (size_t i = 0; i < n; ++i) last |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  uint64_t h = step(bytes.size(), last);
  for (uint64_t lane : lanes) h = step(h, lane);
  return h;
}

void put_u8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }
void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put_u64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put_text(std::string& out, std::string_view text) {
  put_u32(out, to_u32(text.size()));
  out.append(text);
}
void put_time(std::string& out, file_time_t t) {
  put_u64(out, static_cast<uint64_t>(t.seconds));
  put_u32(out, static_cast<uint32_t>(t.nanoseconds));
}

// Reads the payload front to back; every read checks that the bytes are there, and the first
// one that fails makes the whole reader fail.
class reader_t {
 public:
  explicit reader_t(std::string_view bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  bool at_end() const { return at_ == bytes_.size(); }
  size_t at() const { return at_; }
  size_t left() const { return bytes_.size() - at_; }

  uint8_t u8() { return static_cast<uint8_t>(take(1)); }
  uint32_t u32() { return static_cast<uint32_t>(take(4)); }
  uint64_t u64() { return take(8); }
  std::string_view text() {
    uint32_t n = u32();
    if (!ok_ || n > left()) return fail();
    std::string_view t = bytes_.substr(at_, n);
    at_ += n;
    return t;
  }
  file_time_t time() {
    file_time_t t;
    t.seconds = static_cast<int64_t>(u64());
    uint32_t ns = u32();
    if (ns >= 1000000000u) fail();
    t.nanoseconds = static_cast<int32_t>(ns);
    return t;
  }

 private:
  uint64_t take(size_t n) {
    if (!ok_ || n > left()) {
      fail();
      return 0;
    }
    const char* p = bytes_.data() + at_;
    at_ += n;
    // Most numbers have eight bytes of payload behind their start: one load, cut to size.
    if (bytes_.size() - (at_ - n) >= 8) {
      uint64_t v = load_u64_le(p);
      return n == 8 ? v : v & ((uint64_t{1} << (8 * n)) - 1);
    }
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return v;
  }
  std::string_view fail() {
    ok_ = false;
    return {};
  }

  std::string_view bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

// The whole file, or false when there is none to read (a directory opens, but fails to read).
// Only stdio: the cache file is no file of the build, and platform() may be a test's fake.
bool read_whole_file(const std::string& path, std::string& out) {
  struct closer_t {
    void operator()(FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<FILE, closer_t> f(std::fopen(path.c_str(), "rb"));
  if (f == nullptr) return false;
  // The size as a hint, so that the text is not copied as it grows; the read decides. (A
  // directory's "size" can be anything.)
  if (std::fseek(f.get(), 0, SEEK_END) == 0) {
    long size = std::ftell(f.get());
    if (size > 0 && static_cast<size_t>(size) <= max_file_size)
      out.reserve(static_cast<size_t>(size));
    std::rewind(f.get());
  }
  char buffer[65536];
  for (;;) {
    size_t got = std::fread(buffer, 1, sizeof buffer, f.get());
    out.append(buffer, got);
    if (got < sizeof buffer) break;
    // No cache this zelkc writes comes near (its offsets are 32-bit): some other file.
    if (out.size() > max_file_size) return false;
  }
  return std::ferror(f.get()) == 0;
}

}  // namespace

cpp_scan_cache_t::identity_t cpp_scan_cache_t::identity_of(const file_info_t& info) {
  return {info.size, info.device, info.inode, info.ctime, info.mtime};
}

bool cpp_scan_cache_t::young(const file_info_t& info) const {
  int64_t oldest_trusted = now_.seconds - trusted_age_seconds;
  return info.mtime.seconds >= oldest_trusted || info.ctime.seconds >= oldest_trusted;
}

void cpp_scan_cache_t::load(const std::string& cwd, file_time_t now) {
  now_ = now;
  if (loaded_ && cwd == cwd_) {
    if (!indexed_) indexed_ = take_payload(std::move(payload_));
    return;
  }
  if (loaded_) {
    // A run in another directory: what the cache holds names other files.
    cwd_ = cwd;
    (void)take_payload(std::string());
    dirty_ = true;
    return;
  }
  loaded_ = true;
  usable_ = true;
  cwd_ = cwd;
  // Until a file checks out, the end of the run writes one.
  dirty_ = true;
  std::string bytes;
  if (!read_whole_file(where_, bytes) || bytes.size() < header_size ||
      std::memcmp(bytes.data(), file_tag, sizeof file_tag) != 0) {
    return;
  }
  reader_t header(std::string_view(bytes).substr(sizeof file_tag, 4));
  if (header.u32() != file_version) return;
  uint64_t length = load_u64_le(bytes.data() + sizeof file_tag + 4);
  uint64_t sum = load_u64_le(bytes.data() + sizeof file_tag + 12);
  if (length != bytes.size() - header_size) return;
  if (checksum(std::string_view(bytes).substr(header_size)) != sum) return;
  bytes.erase(0, header_size);
  if (take_payload(std::move(bytes))) dirty_ = false;
}

bool cpp_scan_cache_t::take_payload(std::string payload) {
  payload_ = std::move(payload);
  entries_.clear();
  lines_.clear();
  slots_.clear();
  reader_t in(payload_);
  bool ok = in.text() == cwd_;
  uint32_t count = in.u32();
  // Each entry takes at least 61 bytes: a count beyond that cannot be honest.
  ok = ok && in.ok() && count <= in.left() / 61;
  if (ok) {
    entries_.reserve(count);
    size_t capacity = 16;
    while (capacity < 2 * size_t{count}) capacity *= 2;
    slots_.assign(capacity, 0);
  }
  for (uint32_t i = 0; ok && i < count; ++i) {
    entry_t e{};
    std::string_view name = in.text();
    e.name_at = to_u32(in.at() - name.size());
    e.name_length = to_u32(name.size());
    e.identity_at = to_u32(in.at());
    (void)in.u64();
    (void)in.u64();
    (void)in.u64();
    (void)in.time();
    (void)in.time();
    std::string_view names = in.text();
    e.names_at = to_u32(in.at() - names.size());
    e.names_length = to_u32(names.size());
    e.first_line = to_u32(lines_.size());
    e.line_count = in.u32();
    ok = in.ok() && e.line_count <= in.left() / 5;
    uint32_t previous_end = 0;
    for (uint32_t k = 0; ok && k < e.line_count; ++k) {
      cpp_read_t::include_t line{};
      line.end = in.u32();
      uint8_t angle = in.u8();
      line.angle = angle == 1;
      // Every include name has a byte at least, and the last one ends the names.
      ok = in.ok() && angle <= 1 && line.end > previous_end && line.end <= names.size();
      previous_end = line.end;
      lines_.push_back(line);
    }
    ok = ok && previous_end == names.size();
    if (!ok) break;
    // A name twice would make the second entry unreachable: not a file this zelkc wrote. The
    // probe for the free slot passes every entry a lookup of the name would compare.
    size_t slot = name_hash(name) & (slots_.size() - 1);
    for (; ok && slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
      const entry_t& other = entries_[slots_[slot] - 1];
      ok = text_at(other.name_at, other.name_length) != name;
    }
    if (!ok) break;
    entries_.push_back(e);
    slots_[slot] = to_u32(entries_.size());
  }
  ok = ok && in.at_end();
  if (!ok) {
    entries_.clear();
    lines_.clear();
    slots_.clear();
    payload_.clear();
  }
  return ok;
}

const cpp_scan_cache_t::entry_t* cpp_scan_cache_t::lookup(std::string_view name) const {
  if (slots_.empty()) return nullptr;
  for (size_t slot = name_hash(name) & (slots_.size() - 1);;
       slot = (slot + 1) & (slots_.size() - 1)) {
    uint32_t index = slots_[slot];
    if (index == 0) return nullptr;
    const entry_t& e = entries_[index - 1];
    if (text_at(e.name_at, e.name_length) == name) return &e;
  }
}

cpp_scan_cache_t::identity_t cpp_scan_cache_t::identity_at(uint32_t at) const {
  reader_t in(std::string_view(payload_).substr(at));
  identity_t id;
  id.size = in.u64();
  id.device = in.u64();
  id.inode = in.u64();
  id.ctime = in.time();
  id.mtime = in.time();
  return id;
}

bool cpp_scan_cache_t::find(std::string_view name, const file_info_t& info,
                            cpp_read_t& read) const {
  if (!usable_ || !info.is_regular) return false;
  const entry_t* e = lookup(name);
  if (e == nullptr || !(identity_at(e->identity_at) == identity_of(info))) return false;
  read.error = 0;
  read.info = info;
  read.from_cache = true;
  read.cached_names = text_at(e->names_at, e->names_length);
  read.cached_includes = std::span<const cpp_read_t::include_t>(lines_).subspan(e->first_line,
                                                                                e->line_count);
  return true;
}

bool cpp_scan_cache_t::kept(const cpp_read_t& read) const {
  return read.error == 0 && read.info.is_regular && !young(read.info);
}

void cpp_scan_cache_t::update(const std::vector<scanned_t>& files) {
  if (!usable_) return;
  // A no-op run finds every file in the cache: then the cache stays as it is, and nothing
  // need be put together to find that out.
  uint32_t count = 0;
  bool same = true;  // every file kept comes from the cache as it stands
  for (const scanned_t& f : files) {
    if (!kept(*f.read)) continue;
    same = same && f.read->from_cache;
    ++count;
  }
  if (!(same && count == entries_.size() && !payload_.empty())) rebuild(files, count);
  // Nothing looks into the cache until the next walk, and the node graph the script builds
  // meanwhile can use the room: only what write() needs stays, and the next load() builds
  // the rest again (from the file, when it is as the cache left it). The reads given lose
  // the lines they pointed to.
  std::vector<entry_t>().swap(entries_);
  std::vector<cpp_read_t::include_t>().swap(lines_);
  std::vector<uint32_t>().swap(slots_);
  if (dirty_) {
    indexed_ = false;
  } else {
    std::string().swap(payload_);
    loaded_ = false;
  }
}

void cpp_scan_cache_t::rebuild(const std::vector<scanned_t>& files, uint32_t count) {
  std::string payload;
  put_text(payload, cwd_);
  put_u32(payload, count);
  for (const scanned_t& f : files) {
    const cpp_read_t& r = *f.read;
    if (!kept(r)) continue;
    put_text(payload, f.name);
    put_u64(payload, r.info.size);
    put_u64(payload, r.info.device);
    put_u64(payload, r.info.inode);
    put_time(payload, r.info.ctime);
    put_time(payload, r.info.mtime);
    put_text(payload, r.line_names());
    put_u32(payload, to_u32(r.lines().size()));
    for (const cpp_read_t::include_t& line : r.lines()) {
      put_u32(payload, line.end);
      put_u8(payload, line.angle ? 1 : 0);
    }
  }
  // None the next load would refuse. What was just put together checks out by construction;
  // a file that would not be taken back is never written.
  if (payload.size() + header_size <= max_file_size && take_payload(std::move(payload)))
    dirty_ = true;
}

int cpp_scan_cache_t::write() {
  // Nothing to write until a run has put its files in (a walk that stopped at a file it could
  // not read leaves the file as it was).
  if (!dirty_ || payload_.empty()) return 0;
  dirty_ = false;
  std::string bytes(file_tag, sizeof file_tag);
  put_u32(bytes, file_version);
  put_u64(bytes, payload_.size());
  put_u64(bytes, checksum(payload_));
  bytes.append(payload_);
  // A name of its own beside the cache, so that two runs writing at once never share one.
  std::random_device random;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x%08x.tmp", random(), random());
  std::string temporary = where_ + suffix;
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) return errno != 0 ? errno : EIO;
  errno = 0;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  written = std::fflush(f) == 0 && written;
  int error = errno != 0 ? errno : EIO;
  written = std::fclose(f) == 0 && written;
  if (written) {
    errno = 0;
    // rename replaces the cache in one step on POSIX. A C library whose rename refuses any
    // existing target (EEXIST) gets the old file removed first.
    if (std::rename(temporary.c_str(), where_.c_str()) == 0) {
      fs_changed();
      return 0;
    }
    error = errno != 0 ? errno : EIO;
    // A directory in the way is named as one, as POSIX's rename names it (Windows' says that
    // the name exists); remove would leave it alone anyway.
    file_info_t in_the_way;
    if (error == EEXIST && platform().stat(where_, in_the_way) == 0 && in_the_way.is_dir) {
      error = EISDIR;
    } else if (error == EEXIST && std::remove(where_.c_str()) == 0) {
      errno = 0;
      if (std::rename(temporary.c_str(), where_.c_str()) == 0) {
        fs_changed();
        return 0;
      }
      error = errno != 0 ? errno : EIO;
    }
  }
  std::remove(temporary.c_str());
  fs_changed();
  return error;
}

}  // namespace zelkc
