// The cpp_ family: the include analyser's file table and include paths, the walk that scans
// every known file (cpp_reader.cpp), the resolution of include names and the closure query.
#include "builtins/cpp_deps.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/cpp_read_ahead.h"
#include "builtins/cpp_reader.h"
#include "builtins/families.h"
#include "builtins/path_names.h"
#include "core/alloc.h"
#include "core/name_index.h"
#include "core/parallel.h"
#include "engine/builtin.h"
#include "platform/platform.h"

namespace zelkc {

namespace {

// The file table keeps creation order, which drives the walk; the index (keyed by each
// record's own name, which never changes) finds a record without a linear search.
struct analyser_t {
  std::vector<std::unique_ptr<cpp_file_t>> files;
  name_index_t<cpp_file_t> index;
  string_list_t include_paths;
  uint32_t query_count = 0;
  int read_ahead_workers = -1;            // negative: as many as the machine suggests
  std::vector<const cpp_file_t*> listed;  // a closure query's records, reused between queries
};

analyser_t& state() {
  static analyser_t s;
  return s;
}

cpp_file_t* find_normal(const string_t& normal) { return state().index.find(normal.view()); }

cpp_file_t& find_or_create_normal(const string_t& normal) {
  if (cpp_file_t* known = find_normal(normal)) return *known;
  analyser_t& s = state();
  auto file = std::make_unique<cpp_file_t>();
  file->name = normal;
  file->text_length = to_u32(std::strlen(file->name.c_str()));
  cpp_file_t& record = *file;
  s.files.push_back(std::move(file));
  s.index.insert(&record);
  return record;
}

// The record's name is the path that was opened (the normal form is what the analyser opens).
void note_opened(cpp_file_t& file, const file_info_t& info) {
  file.opened_in = fs_generation();
  file.opened_mtime = info.mtime;
}

// Resolves the include names of the file being scanned and records what it finds. A header
// reached from many sources yields the same candidate names again and again, so the answers
// of one walk are remembered; nothing the analyser does changes the files meanwhile. Every
// file is read through the walk's read-ahead.
class include_resolver_t final : public cpp_include_sink_t {
 public:
  // entries: the read-ahead entry of every record, by the record's place in the file table;
  // the resolver adds those of the records it creates.
  include_resolver_t(cpp_read_ahead_t& ahead, std::vector<cpp_read_ahead_t::entry_t*>& entries)
      : ahead_(ahead), entries_(entries) {}

  void set_current(cpp_file_t& file) { current_ = &file; }

  // The current file's include lines: each one a worker found at its first candidate is
  // taken from there; the others are resolved here.
  void take_resolved(const cpp_read_ahead_t::entry_t& entry) {
    size_t line = 0;
    entry.read.for_each_include([this, &entry, &line](bool angle, std::string_view name) {
      if (cpp_read_ahead_t::entry_t* found = entry.first_choices[line++]) {
        current_->dependences.append(&record_of(*found));
      } else {
        on_include(angle, name);
      }
    });
  }

  void on_include(bool angle, std::string_view name) override {
    cpp_for_each_candidate(current_->name, angle, name, state().include_paths, candidate_,
                           [this](const string_t& candidate) { return try_candidate(candidate); });
  }

 private:
  bool try_candidate(const string_t& candidate) {
    std::string_view key = candidate.view();
    uint64_t hash = name_hash(key);
    cpp_file_t* file = nullptr;
    if (const probe_answer_t* known = found_.find(key, hash)) {
      file = known->file;
    } else {
      file = probe(candidate);
      probe_answer_t& answer = answers_.emplace_back();
      answer.name = candidate;
      answer.file = file;
      found_.insert(&answer, hash);
    }
    if (file == nullptr) return false;
    current_->dependences.append(file);
    return true;
  }

  // The record of a readable candidate (created when new), or null.
  cpp_file_t* probe(const string_t& normal) {
    cpp_file_t* existing = find_normal(normal);
    cpp_read_ahead_t::entry_t& entry = ahead_.entry(normal.view());
    const cpp_read_t& read = ahead_.get(entry);
    if (read.error != 0) {
      if (existing != nullptr) existing->opened_in = 0;
      return nullptr;
    }
    if (existing == nullptr) {
      existing = &find_or_create_normal(normal);
      entries_.push_back(&entry);
    }
    note_opened(*existing, read.info);
    entry.record = existing;
    return existing;
  }

  // The record of a readable entry, as probe would give it (created when new).
  cpp_file_t& record_of(cpp_read_ahead_t::entry_t& entry) {
    if (entry.record == nullptr) {
      cpp_file_t* file = find_normal(entry.name);
      if (file == nullptr) {
        file = &find_or_create_normal(entry.name);
        entries_.push_back(&entry);
      }
      note_opened(*file, entry.read.info);
      entry.record = file;
    }
    return *entry.record;
  }

  cpp_read_ahead_t& ahead_;
  std::vector<cpp_read_ahead_t::entry_t*>& entries_;
  cpp_file_t* current_ = nullptr;
  string_t candidate_;  // the buffer every candidate name is built in
  struct probe_answer_t {
    string_t name;
    cpp_file_t* file;  // null: not readable
  };
  std::deque<probe_answer_t> answers_;
  name_index_t<probe_answer_t> found_;
};

// An empty path stays empty: it names the current folder.
void add_include_path(const string_t& path) {
  state().include_paths.append_copy(path.empty() ? path : with_ending_slash(path));
}

void cpp_add_include_path(const builtin_args_t& args, builtin_result_t& result) {
  add_include_path(arg_string(args, 0));
  result.text->clear();
}

void cpp_add_include_path_list(const builtin_args_t& args, builtin_result_t& result) {
  for (const string_t& path : arg_list(args, 0)) add_include_path(path);
  result.text->clear();
}

void cpp_add_file(const builtin_args_t& args, builtin_result_t& result) {
  find_or_create_normal(cpp_normal_form(arg_string(args, 0).c_str()));
  result.text->clear();
}

void cpp_add_file_list(const builtin_args_t& args, builtin_result_t& result) {
  for (const string_t& file : arg_list(args, 0))
    find_or_create_normal(cpp_normal_form(file.c_str()));
  result.text->clear();
}

void cpp_run_analyzer(const builtin_args_t&, builtin_result_t& result) {
  analyser_t& s = state();
  cpp_read_ahead_t ahead(s.include_paths, s.read_ahead_workers < 0
                                              ? helper_thread_count(processor_count())
                                              : static_cast<unsigned>(s.read_ahead_workers));
  std::vector<cpp_read_ahead_t::entry_t*> entries;
  entries.reserve(s.files.size());
  for (const auto& file : s.files) entries.push_back(&ahead.request(file->name.view()));
  ahead.start();
  include_resolver_t resolver(ahead, entries);
  // The count is read at every step: files found by the scans join the same walk.
  for (size_t i = 0; i < s.files.size(); ++i) {
    cpp_file_t& file = *s.files[i];
    const cpp_read_t& read = ahead.get(*entries[i]);
    if (read.error != 0) {
      cpp_report_cannot_open(file.name.c_str(), read.error);
      file.opened_in = 0;
      *result.text = "low-level error";
      return;
    }
    note_opened(file, read.info);
    entries[i]->record = &file;
    resolver.set_current(file);
    if (entries[i]->resolved.load(std::memory_order_acquire)) {
      resolver.take_resolved(*entries[i]);
    } else if (read.scanned) {
      read.for_each_include(
          [&resolver](bool angle, std::string_view name) { resolver.on_include(angle, name); });
    } else if (cpp_scan_file(file.name.c_str(), resolver) != 0) {
      // Too large to read whole, or not a regular file: scanned from a stream.
      file.opened_in = 0;
      *result.text = "low-level error";
      return;
    }
  }
  result.text->clear();
}

void cpp_query_dependences_for(const builtin_args_t& args, builtin_result_t& result) {
  const string_t file_name = arg_string(args, 0);
  // A name without a backslash is its own normal form, up to its first NUL.
  std::string_view key(file_name.c_str());
  const cpp_file_t* root = key.find('\\') == std::string_view::npos
                               ? state().index.find(key)
                               : find_normal(cpp_normal_form(file_name.c_str()));
  if (root == nullptr) return;
  // Direct includes first, then breadth first; the root itself only if a cycle leads back.
  // Each record carries the number of the last query that listed it, so the walk needs no
  // set of its own.
  analyser_t& s = state();
  uint32_t mark = ++s.query_count;
  if (mark == 0) {
    for (const auto& file : s.files) file->query_mark = 0;
    mark = s.query_count = 1;
  }
  std::vector<const cpp_file_t*>& listed = s.listed;
  listed.clear();
  for (cpp_file_t* dep : root->dependences) {
    if (dep->query_mark != mark) {
      dep->query_mark = mark;
      listed.push_back(dep);
    }
  }
  for (size_t i = 0; i < listed.size(); ++i) {
    for (cpp_file_t* dep : listed[i]->dependences) {
      if (dep->query_mark != mark) {
        dep->query_mark = mark;
        listed.push_back(dep);
      }
    }
  }
  // Copies up to the first NUL, as the text form of append_copy does; the pooled form reuses
  // the strings of the previous query's list.
  if (result.pool != nullptr) {
    for (const cpp_file_t* file : listed)
      result.list->append_copy(file->name.c_str(), file->text_length, *result.pool);
  } else {
    for (const cpp_file_t* file : listed) result.list->append_copy(file->name.c_str());
  }
}

}  // namespace

bool cpp_opened_file_time(std::string_view name, file_time_t& mtime) {
  const cpp_file_t* found = state().index.find(name);
  if (found == nullptr) return false;
  const cpp_file_t& file = *found;
  if (file.opened_in != fs_generation()) return false;
  mtime = file.opened_mtime;
  return true;
}

void cpp_set_read_ahead_workers(int workers) { state().read_ahead_workers = workers; }

void cpp_to_normal_form(string_t& name) {
  for (uint32_t i = 0; i < name.length(); ++i) {
    if (name.at(i) == '\\') name.set_at(i, '/');
  }
}

string_t cpp_normal_form(const char* name) {
  string_t normal(name);
  cpp_to_normal_form(normal);
  return normal;
}

void cpp_drop_redundant_parts(string_t& candidate) {
  const std::string_view name = candidate.view();
  const size_t last = name.rfind('/');
  if (last == std::string_view::npos) return;
  // Most names have nothing to drop: the folders are looked at only when they may.
  const std::string_view folders = name.substr(0, last + 1);
  constexpr auto none = std::string_view::npos;
  if (folders.find("//") == none && folders.find("/./") == none && folders.find("/../") == none &&
      !folders.starts_with("./") && !folders.starts_with("../")) {
    return;
  }
  std::string kept(name.starts_with('/') ? "/" : "");
  std::vector<size_t> starts;  // where each kept folder begins in kept
  for (size_t begin = 0; begin <= last;) {
    const size_t end = name.find('/', begin);
    const std::string_view part = name.substr(begin, end - begin);
    begin = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !starts.empty() &&
        std::string_view(kept).substr(starts.back()) != "../") {
      file_info_t info;
      std::string folder = kept.substr(0, kept.size() - 1);
      if (platform().lstat(folder, info) == 0 && info.is_dir && !info.is_link) {
        kept.resize(starts.back());
        starts.pop_back();
        continue;
      }
    }
    starts.push_back(kept.size());
    kept.append(part);
    kept.push_back('/');
  }
  kept.append(name.substr(last + 1));
  if (!kept.empty() && kept.size() < name.size()) {
    candidate.assign_bytes(kept.data(), to_u32(kept.size()));
  }
}

void cpp_reset() {
  analyser_t& s = state();
  s.index.clear();
  s.files.clear();
  s.include_paths.clear();
  s.query_count = 0;
  std::vector<const cpp_file_t*>().swap(s.listed);
}

namespace {

constexpr builtin_param_t no_params[] = {{nullptr, 0, nullptr}};
constexpr builtin_param_t file_param[] = {{"file", type_string, nullptr}, {nullptr, 0, nullptr}};
constexpr builtin_param_t files_param[] = {{"files", type_string_list, nullptr},
                                           {nullptr, 0, nullptr}};
constexpr builtin_param_t path_param[] = {{"path", type_string, nullptr}, {nullptr, 0, nullptr}};
constexpr builtin_param_t paths_param[] = {{"paths", type_string_list, nullptr},
                                           {nullptr, 0, nullptr}};

// clang-format off
constexpr builtin_func_t cpp_function_table[] = {
  {"cpp_add_file", cpp_add_file, type_string, file_param,
   "adds specified file to the list of files those will be processed by C++ dependences analyzer. Returns 'empty'"},
  {"cpp_add_file", cpp_add_file_list, type_string, files_param,
   "adds specified file to the list of files those will be processed by C++ dependences analyzer. Returns 'empty'"},
  {"cpp_add_include_path", cpp_add_include_path, type_string, path_param,
   "adds specified path to the list of paths for C++ dependences analyzer. Returns 'empty'"},
  {"cpp_add_include_path", cpp_add_include_path_list, type_string, paths_param,
   "adds specified paths to the list of paths for C++ dependences analyzer. Returns 'empty'"},
  {"cpp_query_dependences_for", cpp_query_dependences_for, type_string_list, file_param,
   "returns list of dependences for specified file"},
  {"cpp_run_analyzer", cpp_run_analyzer, type_string, no_params,
   "runs C++ dependences analyzer. Returns 'empty' on success"},
};
// clang-format on
static_assert(std::size(cpp_function_table) == 6);

}  // namespace

std::span<const builtin_func_t> cpp_functions() { return cpp_function_table; }

}  // namespace zelkc
