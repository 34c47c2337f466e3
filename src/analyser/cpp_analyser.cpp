// The include analyser's file table, the walk over it and the closure query.
#include "analyser/cpp_analyser.h"

#include <cstring>
#include <deque>

#include "analyser/cpp_normal_form.h"
#include "analyser/cpp_read_ahead.h"
#include "analyser/cpp_reader.h"
#include "analyser/cpp_scan_cache.h"
#include "core/alloc.h"
#include "core/diag.h"
#include "core/parallel.h"
#include "platform/platform.h"

namespace zelkc {

include_analyser_t::include_analyser_t(file_times_t& times) : times_(times) {}

include_analyser_t::~include_analyser_t() { clear(); }

void include_analyser_t::set_scan_cache(const char* path) {
  // The file stays where the name pointed when it was given, whatever folder the script moves
  // to before it writes.
  std::string name = path;
  std::string cwd;
  bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\' ||
                                    (name.size() > 1 && name[1] == ':'));
  if (!absolute && platform().get_cwd(cwd) == 0) name = cwd + path_separator + name;
  scan_cache_ = std::make_unique<cpp_scan_cache_t>(path, std::move(name));
}

void include_analyser_t::write_scan_cache() {
  if (scan_cache_ == nullptr) return;
  if (int error = scan_cache_->write()) {
    diag("cannot write scan cache: %s: %s\n", scan_cache_->path().c_str(), error_text(error));
  }
}

cpp_file_t& include_analyser_t::find_or_create(const string_t& normal) {
  uint64_t hash = name_hash(normal.view());
  if (cpp_file_t* known = index_.find(normal.view(), hash)) return *known;
  auto file = std::make_unique<cpp_file_t>(normal);
  file->text_length = to_u32(std::strlen(file->name.c_str()));
  cpp_file_t& record = *file;
  files_.push_back(std::move(file));
  index_.insert(&record, hash);
  times_.register_record(record, hash);
  return record;
}

void include_analyser_t::add_file(const char* name) { find_or_create(cpp_normal_form(name)); }

// Resolves the include lines of the file being scanned and records what it finds. A header
// reached from many sources yields the same candidate names again and again, so the answers of
// one walk are remembered; nothing the analyser does changes the files meanwhile.
class include_analyser_t::resolver_t {
 public:
  // entries: the read-ahead entry of every record, by the record's place in the file table;
  // the resolver adds those of the records it creates.
  resolver_t(include_analyser_t& analyser, cpp_read_ahead_t& ahead,
             std::vector<cpp_read_ahead_t::entry_t*>& entries)
      : analyser_(analyser), ahead_(ahead), entries_(entries) {}

  // The lines of the file: each one a worker found at its first candidate is taken from
  // there; the others are resolved here, candidate by candidate.
  void resolve_lines(cpp_file_t& file, const cpp_read_ahead_t::entry_t& entry) {
    current_ = &file;
    // Each line adds one include at most: room for them all at once, and no more.
    file.dependences.reserve_exact(file.dependences.count() + to_u32(entry.read.lines().size()));
    bool settled = entry.resolved.load(std::memory_order_acquire);
    size_t line = 0;
    entry.read.for_each_include([&](bool angle, std::string_view name) {
      cpp_read_ahead_t::entry_t* found = settled ? entry.first_choices[line] : nullptr;
      ++line;
      if (found != nullptr) {
        current_->dependences.append(&record_of(*found));
        return;
      }
      resolve_line(angle, name);
    });
  }

 private:
  // A line's candidates depend only on its name, its kind and, for "name", the including
  // file's folder: the answer is kept under those, so that the same line met again in
  // another file of the folder (or anywhere, for <name>) builds no candidate names. The
  // failures a first answer noted are the same for every repeat.
  void resolve_line(bool angle, std::string_view name) {
    // The folder ends at the first NUL; the name follows it, NULs and all.
    line_key_.clear();
    line_key_.append(angle ? '<' : '"');
    if (!angle) line_key_.append_bytes(current_->name.text(), cpp_folder_length(current_->name));
    line_key_.append('\0');
    line_key_.append_bytes(name.data(), to_u32(name.size()));
    uint64_t hash = name_hash(line_key_.view());
    if (const line_answer_t* known = line_answers_index_.find(line_key_.view(), hash)) {
      if (known->file != nullptr) current_->dependences.append(known->file);
      return;
    }
    found_ = nullptr;
    cpp_for_each_candidate(current_->name, angle, name, analyser_.include_paths_, candidate_,
                           [this](const string_t& c) { return try_candidate(c); });
    line_answer_t& answer = line_answers_.emplace_back();
    answer.name.assign_bytes(line_key_.text(), line_key_.length());  // NULs and all
    answer.file = found_;
    line_answers_index_.insert(&answer, hash);
  }

  bool try_candidate(const string_t& candidate) {
    std::string_view key = candidate.view();
    uint64_t hash = name_hash(key);
    cpp_file_t* file = nullptr;
    if (const answer_t* known = answers_index_.find(key, hash)) {
      file = known->file;
    } else {
      cpp_read_ahead_t::entry_t& entry = ahead_.entry(key);
      if (ahead_.get(entry).error == 0) {
        file = &record_of(entry);
      } else if (cpp_file_t* existing = analyser_.find(key)) {
        existing->note_failed();
      }
      answer_t& answer = answers_.emplace_back();
      answer.name = candidate;
      answer.file = file;
      answers_index_.insert(&answer, hash);
    }
    if (file == nullptr) return false;
    current_->dependences.append(file);
    found_ = file;
    return true;
  }

  // The record of a readable entry (created when new), with the time its read saw.
  cpp_file_t& record_of(cpp_read_ahead_t::entry_t& entry) {
    if (entry.record == nullptr) {
      cpp_file_t* file = analyser_.find(entry.name.view());
      if (file == nullptr) {
        file = &analyser_.find_or_create(entry.name);
        entries_.push_back(&entry);
      }
      file->note_opened(entry.read.info.mtime);
      entry.record = file;
    }
    return *entry.record;
  }

  include_analyser_t& analyser_;
  cpp_read_ahead_t& ahead_;
  std::vector<cpp_read_ahead_t::entry_t*>& entries_;
  cpp_file_t* current_ = nullptr;
  string_t candidate_;  // the buffer every candidate name is built in
  struct answer_t {
    string_t name;
    cpp_file_t* file;  // null: not readable
  };
  std::deque<answer_t> answers_;
  name_index_t<answer_t> answers_index_;
  string_t line_key_;
  cpp_file_t* found_ = nullptr;  // what the candidates of the line being resolved found
  struct line_answer_t {
    string_t name;     // the line's key
    cpp_file_t* file;  // null: none of its candidates readable
  };
  std::deque<line_answer_t> line_answers_;
  name_index_t<line_answer_t> line_answers_index_;
};

bool include_analyser_t::run() {
  // Relative names mean nothing without the working directory: then the cache stays unused.
  const cpp_scan_cache_t* cache = nullptr;
  if (scan_cache_ != nullptr) {
    std::string cwd;
    if (platform().get_cwd(cwd) == 0) {
      scan_cache_->load(cwd, platform().now());
      cache = scan_cache_.get();
    }
  }
  cpp_read_ahead_t ahead(include_paths_,
                         read_ahead_workers_ < 0 ? helper_thread_count(machine_share())
                                                 : static_cast<unsigned>(read_ahead_workers_),
                         cache);
  std::vector<cpp_read_ahead_t::entry_t*> entries;
  entries.reserve(files_.size());
  for (const auto& file : files_) {
    cpp_read_ahead_t::entry_t& entry = ahead.entry(file->name.view());
    ahead.request(entry);
    entries.push_back(&entry);
  }
  ahead.start();
  resolver_t resolver(*this, ahead, entries);
  // The count is read at every step: files found by the scans join the same walk.
  for (size_t i = 0; i < files_.size(); ++i) {
    cpp_file_t& file = *files_[i];
    const cpp_read_t& read = ahead.get(*entries[i]);
    if (read.error != 0) {
      cpp_report_cannot_open(file.name.c_str(), read.error);
      file.note_failed();
      return false;
    }
    file.note_opened(read.info.mtime);
    entries[i]->record = &file;
    resolver.resolve_lines(file, *entries[i]);
  }
  if (cache != nullptr) {
    // The workers look into the cache as they read: they go before it changes.
    ahead.stop();
    std::vector<cpp_scan_cache_t::scanned_t> scanned;
    scanned.reserve(files_.size());
    for (size_t i = 0; i < files_.size(); ++i)
      scanned.push_back({files_[i]->name.view(), &entries[i]->read});
    scan_cache_->update(scanned);
  }
  return true;
}

const std::vector<const cpp_file_t*>& include_analyser_t::closure(const char* name) {
  listed_.clear();
  // Most names come back as the queries' own results: already in normal form.
  std::string_view key(name);
  const cpp_file_t* root = cpp_is_normal_form(key) ? find(key) : find(cpp_normal_form(name).view());
  if (root == nullptr) return listed_;
  // Each record carries the number of the last query that listed it, so the walk needs no set
  // of its own.
  uint32_t mark = ++query_count_;
  if (mark == 0) {
    for (const auto& file : files_) file->query_mark = 0;
    mark = query_count_ = 1;
  }
  for (cpp_file_t* dep : root->dependences) {
    if (dep->query_mark != mark) {
      dep->query_mark = mark;
      listed_.push_back(dep);
    }
  }
  for (size_t i = 0; i < listed_.size(); ++i) {
    for (cpp_file_t* dep : listed_[i]->dependences) {
      if (dep->query_mark != mark) {
        dep->query_mark = mark;
        listed_.push_back(dep);
      }
    }
  }
  return listed_;
}

void include_analyser_t::clear() {
  times_.clear();
  index_.clear();
  files_.clear();
  include_paths_.clear();
  query_count_ = 0;
  std::vector<const cpp_file_t*>().swap(listed_);
}

}  // namespace zelkc
