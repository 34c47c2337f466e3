// The include analyser's scan cache (-scan-cache <file>): the include lines of every file a run
// scanned, kept in a file between runs, so that a file that has not changed since costs one
// stat instead of being opened, read and scanned again. The read-ahead (cpp_read_ahead.cpp)
// asks it before reading a file; the analyser's run loads and updates it, and the end of the
// run writes it, when nothing of the run can look at files any more.
//
// Why it cannot give a wrong answer. An entry is used only when a stat of the file, taken
// just now, shows the very file the lines were scanned from: the same path, device and inode,
// size, and change and modification times to the nanosecond. Any write to a file changes its
// change time, which nobody can set back, and replacing a file gives another inode. The one
// gap is a file written twice within one tick of the file system's clock: its second version
// could show the first one's times. So a file whose times are less than two seconds old when
// the run starts is scanned but never cached: it is read again next time, until it is old
// enough to be trusted. Only regular files are cached.
//
// The file. One header (a tag, the format's version, the byte order, the payload's length and
// checksum) and the payload: the working directory the paths are relative to, and the entries.
// Anything that does not check out (another program's file, a truncated or damaged one, one
// written for another directory or by another build of the format) is taken as no cache at
// all, and the next save replaces it. A save writes a file of its own beside the cache and
// renames it over the cache, so a run reading the cache while another saves it sees one whole
// version or the other, and two runs saving at once leave the one that renamed last.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/cpp_read_ahead.h"
#include "platform/platform.h"

namespace zelkc {


class cpp_scan_cache_t {
 public:
  // path: the cache file, as the option gave it (for messages); where: where it is, as a
  // name that means the same in every working folder.
  explicit cpp_scan_cache_t(std::string path, std::string where = "")
      : path_(std::move(path)), where_(where.empty() ? path_ : std::move(where)) {}
  cpp_scan_cache_t(const cpp_scan_cache_t&) = delete;
  cpp_scan_cache_t& operator=(const cpp_scan_cache_t&) = delete;

  // Reads the cache file for a run in working directory cwd (the first call only; later runs
  // of the same process keep what the last save kept). now: the run's start, for the age rule
  // of save(). A missing or unusable file leaves the cache empty, without a message.
  void load(const std::string& cwd, file_time_t now);

  // Fills read with the cached lines of the file named name when info, a stat of it taken just
  // now, shows the file they were scanned from; false otherwise (read untouched). The lines
  // stay in the cache's memory, valid until the next update(). Callable from several threads
  // at once between load and update.
  bool find(std::string_view name, const file_info_t& info, cpp_read_t& read) const;

  // Replaces the cache with these files (name, and what reading it answered; those read with
  // an error, from a file that is not regular, or too young are left out), in memory: a later
  // run of the same process uses them. write() puts them into the file. The reads found in the
  // cache before lose what they pointed to, and find() answers nothing until the next load().
  struct scanned_t {
    std::string_view name;
    const cpp_read_t* read;
  };
  void update(const std::vector<scanned_t>& files);

  // Writes the cache file when update() changed the cache since it was loaded or last written.
  // 0, or the errno of the failed write (the cache file is then as it was).
  [[nodiscard]] int write();

  const std::string& path() const { return path_; }

 private:
  struct identity_t {
    uint64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    file_time_t ctime, mtime;
    bool operator==(const identity_t&) const = default;
  };
  // One cached file: where its parts lie in payload_ (the identity as the file writes it) and
  // its lines in lines_. Offsets, not pointers, keep the record small.
  struct entry_t {
    uint32_t name_at;
    uint32_t name_length;
    uint32_t identity_at;
    uint32_t names_at;
    uint32_t names_length;
    uint32_t first_line;
    uint32_t line_count;
  };

  static identity_t identity_of(const file_info_t& info);
  identity_t identity_at(uint32_t at) const;
  std::string_view text_at(uint32_t at, uint32_t length) const {
    return std::string_view(payload_).substr(at, length);
  }
  bool young(const file_info_t& info) const;
  // Whether a file read so belongs in the cache.
  bool kept(const cpp_read_t& read) const;
  // Puts the count files update() keeps into a payload of their own and takes it in.
  void rebuild(const std::vector<scanned_t>& files, uint32_t count);
  // Takes the payload's entries in (false, and the cache empty, when it does not check out).
  bool take_payload(std::string payload);
  const entry_t* lookup(std::string_view name) const;

  std::string path_;
  std::string where_;
  bool loaded_ = false;
  bool usable_ = false;  // a working directory is known: the cache may be used and saved
  bool dirty_ = false;   // update() changed what the file holds
  bool indexed_ = true;  // entries_, lines_ and slots_ describe payload_
  std::string cwd_;
  file_time_t now_;
  std::string payload_;  // what the entries' texts point into
  std::vector<entry_t> entries_;
  std::vector<cpp_read_t::include_t> lines_;
  std::vector<uint32_t> slots_;  // open addressing by name: entry index + 1, or 0
};

}  // namespace zelkc
