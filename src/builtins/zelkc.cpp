// The zelkc_ family: the script-argument, command-line, main-file and exit-code stores, and
// the six built-ins that read them or set the exit code.
#include "builtins/zelkc.h"

#include <cerrno>
#include <cstdlib>

#include "builtins/families.h"
#include "builtins/run_context.h"
#include "engine/builtin.h"

namespace zelkc {

namespace {

// The built-ins work on the stores held by the run context and put what they find into the result.
// Argument reads go through find_arg, which adds nothing, while set_arg and append_arg go through
// arg_named, which creates a missing record. The exit code is the one store a script can change:
// zelkc_parse_exit_code checks the text first, so a refused one leaves the old code in place and
// comes back inside a message, while success gives an empty result. zelkc_functions hands out the
// table that ties the script names to these functions.
builtin_done_t zelkc_set_exit_code(run_context_t& run, const builtin_args_t& args,
                                   builtin_result_t& result) {
  string_t text = arg_string(args, 0);
  int32_t code = 0;
  if (zelkc_parse_exit_code(text.c_str(), code)) {
    run.zelkc.exit_code = code;
    return result.set_empty();
  }
  string_t& message = result.text();
  message = "zelkc_set_exit_code: cannot parse exit code from: ";
  message.append(text);
  return result.done();
}

builtin_done_t zelkc_query_cmd_line_args(run_context_t& run, const builtin_args_t&,
                                         builtin_result_t& result) {
  result.list().append_all(run.zelkc.cmd_line);
  return result.done();
}

builtin_done_t zelkc_query_main_file(run_context_t& run, const builtin_args_t&,
                                     builtin_result_t& result) {
  return result.set(run.zelkc.main_file);
}

builtin_done_t zelkc_arg(run_context_t& run, const builtin_args_t& args, builtin_result_t& result) {
  string_t& text = result.text();
  // Cleared before the lookup because an unknown name appends nothing, and the values of a known
  // one are added to whatever the text holds.
  text.clear();
  if (const script_arg_t* a = run.zelkc.find_arg(arg_string(args, 0).c_str())) {
    for (const string_t& v : a->values) text.append(v);
  }
  return result.done();
}

// Keeps the values apart, so an empty value still counts as an element here, while in the joined
// text of zelkc_arg it leaves no trace.
builtin_done_t zelkc_arg_as_array(run_context_t& run, const builtin_args_t& args,
                                  builtin_result_t& result) {
  if (const script_arg_t* a = run.zelkc.find_arg(arg_string(args, 0).c_str())) {
    result.list().append_all(a->values);
  }
  return result.done();
}

builtin_done_t zelkc_arg_names(run_context_t& run, const builtin_args_t&,
                               builtin_result_t& result) {
  const named_table_t<script_arg_t>& args = run.zelkc.args;
  for (uint32_t i = 0; i < args.count(); ++i) result.list().append_copy(args.at(i).name);
  return result.done();
}

}  // namespace

// Callers test the result for null, which stands for an argument that was not given. The lookup
// must not create a record, or merely asking for a name would make it appear in zelkc_arg_names.
const script_arg_t* zelkc_stores_t::find_arg(const char* name) const {
  return args.find_record(string_t(name));
}

// The argument of that name, made with no values if it is new (a single search either way).
script_arg_t& zelkc_stores_t::arg_named(const char* name) {
  script_arg_t key;
  key.name = name;
  return args.insert_if_absent(key);
}

// Drops whatever earlier calls stored under the name: after append_arg of "1", set_arg of "2"
// leaves only "2".
void zelkc_stores_t::set_arg(const char* name, const char* value) {
  script_arg_t& a = arg_named(name);
  a.values.clear();
  a.values.append_copy(value);
}

void zelkc_stores_t::append_arg(const char* name, const char* value) {
  arg_named(name).values.append_copy(value);
}

// The first byte is read without a null check, so text must point to a string.
void zelkc_stores_t::record_cmd_line_word(const char* text) {
  if (text[0] != '\0') cmd_line.append_copy(text);
}

bool zelkc_parse_exit_code(const char* text, int32_t& out) {
  char* end = nullptr;
  // strtol reports overflow through errno but does not reset it on success, so an old ERANGE would
  // make a good number fail.
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // end equals text when no digits were found. The explicit bounds matter where long has 64 bits:
  // 2147483648 converts there without ERANGE and is refused only by the INT32_MAX test. out is
  // written after all the tests, so a failure leaves it unchanged.
  if (end == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

namespace {

// Parameter lists close with an entry whose name is null, so a function without parameters still
// has that one entry.
constexpr builtin_param_t no_params[] = {{nullptr, 0, nullptr}};
constexpr builtin_param_t arg_name_param[] = {{"arg_name", type_string, nullptr},
                                              {nullptr, 0, nullptr}};
constexpr builtin_param_t exit_code_param[] = {{"exit_code", type_string, nullptr},
                                               {nullptr, 0, nullptr}};

// clang-format off
constexpr builtin_func_t zelkc_function_table[] = {
  {"zelkc_arg", zelkc_arg, type_string, arg_name_param,
   "returns value of specified script argument. Return 'empty' if argument not specified. If more than one value for argument exists (array argument value), then concatenation of all values (without any separators) returned."},
  {"zelkc_arg_as_array", zelkc_arg_as_array, type_string_list, arg_name_param,
   "returns value of specified script argument. Return 'empty' if argument not specified. "},
  {"zelkc_arg_names", zelkc_arg_names, type_string_list, no_params,
   "returns names of all specified script argument. Return 'empty' if no argument specified. "},
  {"zelkc_query_cmd_line_args", zelkc_query_cmd_line_args, type_string_list, no_params,
   "returns list of cmd-line arguments of current copy of zelkc (include only '-u', '-d', '-i' and response files)"},
  {"zelkc_query_main_file", zelkc_query_main_file, type_string, no_params,
   "returns name of main compilation unit (for example, name of 4zk-file specified in '-f' command-line argument"},
  {"zelkc_set_exit_code", zelkc_set_exit_code, type_string, exit_code_param,
   "sets return code for current copy of zelkc. Returns string representation of previuos return code or 'empty' if specified value cannot be parsed"},
};
// clang-format on
static_assert(std::size(zelkc_function_table) == 6);

}  // namespace

// The span owns nothing; it points into a constexpr array with static storage, so it stays valid
// for the whole run.
std::span<const builtin_func_t> zelkc_functions() { return zelkc_function_table; }

}  // namespace zelkc
