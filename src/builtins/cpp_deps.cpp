// The cpp_ family: the include analyser's file table and include paths, the walk that scans
// every known file (cpp_reader.cpp), the resolution of include names and the closure query.
#include "builtins/cpp_deps.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "builtins/cpp_reader.h"
#include "builtins/families.h"
#include "engine/builtin.h"
#include "platform/platform.h"

namespace zelkc {

namespace {

// The file table keeps creation order, which drives the walk; the index (keyed by each
// record's own name, which never changes) finds a record without a linear search.
struct analyser_t {
  std::vector<std::unique_ptr<cpp_file_t>> files;
  std::unordered_map<std::string_view, cpp_file_t*> index;
  string_list_t include_paths;
};

analyser_t& state() {
  static analyser_t s;
  return s;
}

cpp_file_t* find_normal(const string_t& normal) {
  auto found = state().index.find(normal.view());
  return found == state().index.end() ? nullptr : found->second;
}

cpp_file_t& find_or_create_normal(const string_t& normal) {
  if (cpp_file_t* known = find_normal(normal)) return *known;
  analyser_t& s = state();
  auto file = std::make_unique<cpp_file_t>();
  file->name = normal;
  cpp_file_t& record = *file;
  s.files.push_back(std::move(file));
  s.index.emplace(record.name.view(), &record);
  return record;
}

// Resolves the include names of the file being scanned and records what it finds. A header
// reached from many sources yields the same candidate names again and again, so the answers
// of one walk are remembered; nothing the analyser does changes the files meanwhile.
class include_resolver_t final : public cpp_include_sink_t {
 public:
  void set_current(cpp_file_t& file) { current_ = &file; }

  void on_include(bool angle, const string_t& name) override {
    if (!angle) {
      // Next to the including file first.
      const string_t& including = current_->name;
      uint32_t prefix = 0;
      for (uint32_t i = 0; i < including.length(); ++i) {
        char c = including.at(i);
        if (c == ':' || c == '\\' || c == '/') prefix = i + 1;
      }
      string_t candidate;
      candidate.assign_part(including, 0, prefix);
      candidate.append(name);
      if (try_candidate(candidate)) return;
    }
    for (const string_t& path : state().include_paths) {
      string_t candidate(path);
      candidate.append(name);
      if (try_candidate(candidate)) return;
    }
  }

 private:
  bool try_candidate(const string_t& candidate) {
    string_t normal = cpp_normal_form(candidate.c_str());
    std::string key(normal.view());
    auto known = found_.find(key);
    cpp_file_t* file = nullptr;
    if (known != found_.end()) {
      file = known->second;
    } else {
      if (platform().is_readable_file(key)) file = &find_or_create_normal(normal);
      found_.emplace(std::move(key), file);
    }
    if (file == nullptr) return false;
    current_->dependences.append(file);
    return true;
  }

  cpp_file_t* current_ = nullptr;
  std::unordered_map<std::string, cpp_file_t*> found_;  // null: not readable
};

void add_include_path(const string_t& path) {
  string_t entry(path);
  if (!entry.empty()) {
    char last = entry.at(entry.length() - 1);
    if (last != '/' && last != '\\') entry.append(path_separator);
  }
  state().include_paths.append_copy(entry);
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
  include_resolver_t resolver;
  // The count is read at every step: files found by the scans join the same walk.
  for (size_t i = 0; i < s.files.size(); ++i) {
    cpp_file_t& file = *s.files[i];
    resolver.set_current(file);
    if (cpp_scan_file(file.name.c_str(), resolver) != 0) {
      *result.text = "low-level error";
      return;
    }
  }
  result.text->clear();
}

void cpp_query_dependences_for(const builtin_args_t& args, builtin_result_t& result) {
  const cpp_file_t* root = find_normal(cpp_normal_form(arg_string(args, 0).c_str()));
  if (root == nullptr) return;
  // Direct includes first, then breadth first; the root itself only if a cycle leads back.
  // The records already listed go into a hash set: a sorted array would move half of itself
  // on every insertion, quadratic in the size of a large closure.
  std::vector<const cpp_file_t*> listed;
  std::unordered_set<const cpp_file_t*> seen;
  for (const cpp_file_t* dep : root->dependences) {
    if (seen.insert(dep).second) listed.push_back(dep);
  }
  for (size_t i = 0; i < listed.size(); ++i) {
    for (const cpp_file_t* dep : listed[i]->dependences) {
      if (seen.insert(dep).second) listed.push_back(dep);
    }
  }
  for (const cpp_file_t* file : listed) result.list->append_copy(file->name);
}

}  // namespace

string_t cpp_normal_form(const char* name) {
  string_t normal(name);
  for (uint32_t i = 0; i < normal.length(); ++i) {
    if (normal.at(i) == '\\') normal.set_at(i, '/');
  }
  return normal;
}

void cpp_reset() {
  analyser_t& s = state();
  s.index.clear();
  s.files.clear();
  s.include_paths.clear();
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
