// The cpp_ family: thin handlers over the run's include analyser (analyser/cpp_analyser.h).
#include <span>
#include <vector>

#include "analyser/cpp_analyser.h"
#include "builtins/families.h"
#include "builtins/path_names.h"
#include "builtins/run_context.h"
#include "engine/builtin.h"

namespace zelkc {

namespace {

// An empty path stays empty: it names the current folder.
void add_include_path(include_analyser_t& analyser, const string_t& path) {
  // Putting a slash after an empty path would give "/", the root folder, so the empty case is
  // passed through untouched.
  analyser.add_include_path(path.empty() ? path : with_ending_slash(path));
}

builtin_done_t cpp_add_include_path(run_context_t& run, const builtin_args_t& args,
                                    builtin_result_t& result) {
  add_include_path(run.analyser, arg_string(args, 0));
  return result.set_empty();
}

// Goes through the same helper as the scalar form, so both treat empty paths and endings alike.
// List order is search order: with "one" then "two", an x.h present in both is found as one/x.h.
builtin_done_t cpp_add_include_path_list(run_context_t& run, const builtin_args_t& args,
                                         builtin_result_t& result) {
  for (const string_t& path : arg_list(args, 0)) add_include_path(run.analyser, path);
  return result.set_empty();
}

// Only registers the name. A missing file still gives an empty result here, and the failure shows
// when cpp_run_analyzer walks the files.
builtin_done_t cpp_add_file(run_context_t& run, const builtin_args_t& args,
                            builtin_result_t& result) {
  // The temporary view lives until the end of this statement, so the pointer is good for this call
  // only.
  run.analyser.add_file(arg_string_view_t(args, 0).text().c_str());
  return result.set_empty();
}

builtin_done_t cpp_add_file_list(run_context_t& run, const builtin_args_t& args,
                                 builtin_result_t& result) {
  // Named so that it outlives the loop: before C++23, a range-for over a member of a temporary
  // view destroys the view before the first pass.
  arg_list_view_t files(args, 0);
  for (const string_t& file : files.list()) run.analyser.add_file(file.c_str());
  return result.set_empty();
}

// Failure is an ordinary text result, so the calling script has to test it; the run itself goes
// on.
builtin_done_t cpp_run_analyzer(run_context_t& run, const builtin_args_t&,
                                builtin_result_t& result) {
  return run.analyser.run() ? result.set_empty() : result.set("low-level error");
}

// Lists direct includes first, then theirs breadth-first, each once. If a includes b and d, b
// includes c, and c includes d and e, the answer for a is b, d, c, e. The file itself appears only
// through a cycle, and an unknown or not yet analysed file gives an empty list.
builtin_done_t cpp_query_dependences_for(run_context_t& run, const builtin_args_t& args,
                                         builtin_result_t& result) {
  const std::vector<const cpp_file_t*>& listed =
      run.analyser.closure(arg_string_view_t(args, 0).text().c_str());
  // Copies up to the first NUL, as the text form of append_copy does; the pooled form reuses
  // the strings of the previous query's list.
  string_list_t& list = result.list();
  if (string_pool_t* pool = result.pool()) {
    for (const cpp_file_t* file : listed)
      list.append_copy(file->name.c_str(), file->text_length, *pool);
  } else {
    for (const cpp_file_t* file : listed) list.append_copy(file->name.c_str());
  }
  return result.done();
}

// The entry with a null name ends a parameter list, so this one takes no arguments and file_param
// takes one.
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

// The span refers to a table with static lifetime, so callers may keep it. Rows sharing a name are
// overloads told apart by parameter type, so each handler must read its argument in the form its
// row declares.
std::span<const builtin_func_t> cpp_functions() { return cpp_function_table; }

}  // namespace zelkc
