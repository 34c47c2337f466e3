// file_times_t: the modification times zelkc has already learnt, shared by the engines of a
// run. The include analyser opens nearly every source and header of a build moments before the
// make engine asks about the same files; an answer taken in the current file-system generation
// (fs_generation) is what a fresh stat would say, so the make engine takes it instead of asking
// again. Neither engine knows the other: both know this object.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/name_index.h"
#include "core/string.h"
#include "platform/platform.h"

namespace zelkc {

// One file's answer. The record belongs to whoever registers it (the include analyser embeds
// one in each of its file records); it must not move, and its name must not change, while it
// is registered.
struct file_time_record_t {
  string_t name;
  // The fs_generation in which the file was last opened under this very name (0: never, or
  // the last attempt failed), and the modification time seen then.
  uint64_t seen_in = 0;
  file_time_t mtime;

  void note_opened(file_time_t seen) {
    seen_in = fs_generation();
    mtime = seen;
  }
  void note_failed() { seen_in = 0; }
};

// Threads: register_record and clear from one thread, never while lookups run; lookup from
// several threads at once (the make engine examines files on helper threads).
class file_times_t {
 public:
  // Registers a record under its name, which no other registered record has.
  void register_record(file_time_record_t& record, uint64_t hash) { index_.insert(&record, hash); }

  // True, with the time, when a registered record under exactly this name was opened in the
  // current generation.
  bool lookup(std::string_view name, file_time_t& mtime) const {
    const file_time_record_t* found = index_.find(name);
    if (found == nullptr || found->seen_in != fs_generation()) return false;
    mtime = found->mtime;
    return true;
  }

  // Forgets every record (their owner is about to free them).
  void clear() { index_.clear(); }

 private:
  name_index_t<file_time_record_t> index_;
};

}  // namespace zelkc
