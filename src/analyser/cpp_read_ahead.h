// The include analyser's read-ahead: worker threads that read and scan the files the walk is
// going to need, and try the include candidates it is going to try, so that the walk takes
// their answers instead of waiting on the file system one file after another.
//
// The protocol, in one place.
//
// Why it is sound. The walk of cpp_analyser.cpp stays sequential, because the order in which it
// meets files decides the file table's order and where a failure stops it. Nothing changes a
// file while a walk runs, so an answer read a moment early is the answer the walk would get.
// The walk never trusts an answer that depended on the workers' share of the machine (a
// descriptor or memory the workers held): such an answer is read again by the walk alone.
//
// Who writes what.
// - An entry (one file name) is created by whoever asks for the name first, in state queued,
//   under its shard's lock; the shard's index then finds it. Entries never move or go away
//   before the object does. Their storage comes in blocks from one pool, under the pool's own
//   lock, which is taken inside a shard's lock and never the other way round.
// - One claim rule: a thread may read an entry only after moving its state from queued to
//   reading with a compare-exchange (claim). Exactly one thread wins; it alone writes `read`.
// - The reader publishes by storing state done and then, when the shard has waiters, waking
//   them under the shard's lock. A waiter counts itself in under that lock before it looks at
//   the state; both sides use sequentially consistent order, so either the waiter sees done or
//   the reader sees the waiter, and no wake-up is lost. From then on `read` never changes, except
//   through reread_alone, which runs only after every worker has been joined.
// - A worker that has read an entry resolves it: tries the candidates of each include line in
//   the walk's order (each candidate entry obtained by the same claim rule) and writes
//   first_choices; it publishes them with resolved = true (release). Only that worker writes
//   them, because only the reader resolves (a worker from its own list, the walk's thread,
//   when it helps, through the shared queue). A candidate that another thread is
//   reading ends the worker's try of that line, which it leaves to the walk (null): a worker
//   that waited for it would spend its processor on nothing, and on a machine with few
//   processors take it from the very thread it waits for.
// - `record` is the walk's alone.
//
// Why it cannot deadlock. Only the walk waits, and only for an entry in state reading; the
// claimant of such an entry is reading one file, and reading never waits for another entry.
// So every wait ends when one file read ends. The walk helps with queued tasks while it waits,
// and sleeps on the shard's condition variable only when the queue is empty. Waiting uses a
// mutex and a condition variable, which every toolchain we build with implements soundly.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "analyser/cpp_normal_form.h"
#include "core/name_index.h"
#include "core/string.h"
#include "core/string_list.h"
#include "platform/platform.h"

namespace zelkc {

struct cpp_file_t;
class cpp_scan_cache_t;

// What reading and scanning one file name answered.
struct cpp_read_t {
  int error = 0;     // 0 when the file was opened and scanned, else the errno of the failure
  file_info_t info;  // on 0, what a stat of the name answered when it was opened
  // The include lines in file order: each one's name is the bytes of the names up to its end.
  struct include_t {
    uint32_t end;
    bool angle;
  };
  // A scan's own lines, or (from_cache) the scan cache's, in its memory: they stay valid
  // until the cache is next updated, after the walk.
  std::vector<include_t> includes;
  std::string names;
  bool from_cache = false;  // taken from the scan cache, the file not opened
  std::span<const include_t> cached_includes;
  std::string_view cached_names;

  std::span<const include_t> lines() const {
    return from_cache ? cached_includes : std::span<const include_t>(includes);
  }
  std::string_view line_names() const {
    return from_cache ? cached_names : std::string_view(names);
  }
  template <typename F>
  void for_each_include(F&& f) const {
    uint32_t start = 0;
    std::string_view all = line_names();
    for (const include_t& include : lines()) {
      f(include.angle, all.substr(start, include.end - start));
      start = include.end;
    }
  }
};

class cpp_read_ahead_t {
 public:
  // include_paths must stay as they are while the object lives. With no workers (or none the
  // system would start) every answer is read by the walk when it asks. With a scan cache
  // (not owned; it outlives the object), a file it knows as it is now is not read at all.
  cpp_read_ahead_t(const string_list_t& include_paths, unsigned workers,
                   const cpp_scan_cache_t* cache = nullptr);
  ~cpp_read_ahead_t();
  cpp_read_ahead_t(const cpp_read_ahead_t&) = delete;
  cpp_read_ahead_t& operator=(const cpp_read_ahead_t&) = delete;

  struct entry_t;
  // Buffers a thread reuses from one file to the next: the file's bytes, and the lines its
  // scan finds before they are copied to the entry at their size.
  struct scratch_t {
    std::string bytes;
    std::string names;
    std::vector<cpp_read_t::include_t> includes;
    // A worker's: the entries it has read and not yet resolved. It resolves them itself, the
    // newest first, before it takes another task: handing each to the shared queue cost two
    // turns of its lock, which every worker takes for every file.
    std::vector<entry_t*> to_resolve;
    bool resolves_own = false;
  };

  // The entry of a file name in normal form, created when new. Valid for the object's life.
  entry_t& entry(std::string_view normal);
  // Hands the entry to the workers: it will be read, and its include lines resolved. Requests
  // made before start wait for it.
  void request(entry_t& entry);
  void start();

  // The walk's answer for the entry, read on the walk's thread unless a worker has it.
  const cpp_read_t& get(entry_t& entry);
  // Joins the workers (what they have not done stays undone); the answers got so far stay.
  void stop() { stop_workers(); }

 private:
  enum class state_t : uint8_t { queued, reading, done };

 public:
  struct entry_t {
    entry_t(std::string_view normal, uint64_t name_hash) : name(normal), hash(name_hash) {}
    entry_t(const entry_t&) = delete;
    entry_t& operator=(const entry_t&) = delete;

    string_t name;  // the key of the index
    uint64_t hash = 0;
    std::atomic<state_t> state = state_t::queued;
    cpp_read_t read;
    bool read_by_worker = false;  // written with read
    // Published once a worker has tried the candidates of every include line. Then
    // first_choices holds, line by line, the entry of the line's first candidate when that one
    // was readable and so taken, else null (the walk tries that line's candidates itself).
    std::atomic<bool> resolved = false;
    std::vector<entry_t*> first_choices;
    cpp_file_t* record = nullptr;  // the walk's record of this file, once it has one
  };

 private:
  struct task_t {
    entry_t* entry;
    bool resolve_only;
  };
  struct shard_t {
    std::mutex mutex;
    std::condition_variable done;  // an entry of this shard was published
    std::atomic<unsigned> waiters = 0;
    name_index_t<entry_t> index;
  };
  // Where the entries live, in blocks that never move. Memory a thread allocates comes from
  // that thread's own part of the heap, which no other thread reuses once it is freed; so the
  // walk's thread makes the blocks ahead of need (top_up), and the entries, freed at the end
  // of the walk, leave room that the node graph built next takes again. A worker makes a
  // block itself only when none is left. An entry is built in its block when it is handed
  // out, with its name: a block of entries built empty would make a name for each only to
  // replace it.
  class entry_pool_t {
   public:
    entry_t& take(std::string_view normal, uint64_t hash);
    // Called by the walk's thread: keeps a spare block or two ready.
    void top_up();

   private:
    static constexpr size_t block_entries = 256;
    class block_t {
     public:
      // Provided, not defaulted: making a block then leaves its storage as it is instead of
      // zero-filling it; each slot is built in when handed out.
      block_t() {}  // NOLINT(modernize-use-equals-default)
      block_t(const block_t&) = delete;
      block_t& operator=(const block_t&) = delete;
      ~block_t() {
        for (size_t i = 0; i < built_; ++i) std::launder(slot(i))->~entry_t();
      }
      bool full() const { return built_ == block_entries; }
      // The next slot, counted as built: the caller builds an entry in it at once.
      void* next() { return slot(built_++); }

     private:
      entry_t* slot(size_t i) { return reinterpret_cast<entry_t*>(storage_) + i; }
      alignas(entry_t) unsigned char storage_[sizeof(entry_t) * block_entries];
      size_t built_ = 0;
    };
    std::mutex mutex_;
    std::vector<std::unique_ptr<block_t>> blocks_;  // the last one is being filled
    std::vector<std::unique_ptr<block_t>> spare_;
    std::atomic<size_t> spare_count_ = 0;
  };
  static constexpr unsigned shard_bits = 6;
  static constexpr size_t shard_count = size_t{1} << shard_bits;

  shard_t& shard_of(uint64_t hash) { return shards_[hash >> (64 - shard_bits)]; }
  static bool claim(entry_t& entry);
  // Reads a claimed entry and publishes it; a worker then queues the resolving of its lines.
  void read_claimed(entry_t& entry, bool worker, scratch_t& scratch);
  void publish(entry_t& entry);
  // The walk's: the entry read, by the walk itself if nobody has claimed it, else helping
  // with queued tasks until it is.
  void obtain(entry_t& entry);
  // A worker's obtain that never waits: false, with nothing done, when another thread is
  // reading the entry.
  bool obtain_unless_under_way(entry_t& entry, scratch_t& scratch);
  void resolve(entry_t& entry, scratch_t& scratch);
  // An answer that a lack of descriptors or memory may have spoilt while workers shared the
  // machine: the walk reads it again once the workers are gone.
  static bool may_be_spoilt(int error);
  void reread_alone(entry_t& entry);
  void stop_workers();
  void push(task_t task);
  bool pop(task_t& task);
  void run(const task_t& task, scratch_t& scratch);
  void work();

  void read_into(const string_t& name, cpp_read_t& read, scratch_t& scratch) const;

  const string_list_t& include_paths_;
  const cpp_scan_cache_t* cache_;
  entry_pool_t pool_;
  shard_t shards_[shard_count];
  std::mutex tasks_mutex_;
  std::condition_variable work_ready_;  // tasks_ grew, or stopping_
  std::deque<task_t> tasks_;
  std::atomic<bool> stopping_ = false;  // set under tasks_mutex_
  unsigned planned_workers_;
  std::vector<std::thread> workers_;
  scratch_t walk_scratch_;  // the walk's thread's
};

}  // namespace zelkc
