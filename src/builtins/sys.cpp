// The sys_ family (file searches excepted: file_search.cpp): environment, commands, removing,
// touching and testing files, file sizes and times, the working directory. Failures come back
// as results and messages; nothing here stops the script.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "builtins/command_runner.h"
#include "builtins/families.h"
#include "builtins/time_text.h"
#include "core/diag.h"
#include "engine/builtin.h"
#include "platform/platform.h"

namespace zelkc {

namespace {

// The platform calls take std::string, so each handler converts its name here at the call and
// keeps the string_t for its messages.
std::string std_text(const string_t& s) { return std::string(s.view()); }

// An unset variable and one set to the empty text give a script the same empty result, and neither
// prints a message.
builtin_done_t sys_get_env(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  std::string value;
  if (platform().get_env(std_text(arg_string(args, 0)), value)) return result.set(value.c_str());
  return result.set_empty();
}

// The reason for a failure comes back as the result text alone; nothing goes to diag, unlike in
// the handlers for sizes, times and the working directory. A script tests for success by comparing
// the result with the empty text.
builtin_done_t sys_remove(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  const string_t name = arg_string(args, 0);
  int error = platform().remove_file(std_text(name));
  if (error == 0) {
    return result.set_empty();
  }
  // The message is built directly in the result's own text. The assignment replaces what was
  // there, the appends extend it, and done() hands it back.
  string_t& text = result.text();
  text = "sys_remove: cannot remove '";
  text.append(name);
  text.append("': ");
  text.append(error_text(error));
  return result.done();
}

builtin_done_t sys_run(run_context_t& run, const builtin_args_t& args, builtin_result_t& result) {
  int32_t status = platform().run_shell(std_text(arg_string(args, 0)));
  // The longest int32_t, -2147483648, takes 11 characters and the terminator, so 16 bytes hold any
  // status.
  char text[16];
  std::snprintf(text, sizeof text, "%d", status);
  // A command the user interrupted stops the run, as it does for a build command.
  stop_if_interrupted(run, status);
  return result.set(text);
}

// The sense is reversed from what the name suggests: an empty result means the path exists, and a
// non-empty one says why stat failed. Directories count as existing. Any stat error gives a
// message, not just a missing file, so a non-empty result doesn't prove absence.
builtin_done_t sys_exists(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  const string_t name = arg_string(args, 0);
  file_info_t info;
  int error = platform().stat(std_text(name), info);
  if (error == 0) {
    return result.set_empty();
  }
  string_t& text = result.text();
  text = "sys_exists( \"";
  text.append(name);
  text.append("\" ): ");
  text.append(error_text(error));
  return result.done();
}

// A file of no bytes gives "0" while a failure gives the empty text, so the two can be told apart.
// The reason for a failure goes to diag only, under the built-in's name.
builtin_done_t sys_get_file_size(run_context_t&, const builtin_args_t& args,
                                 builtin_result_t& result) {
  const string_t name = arg_string(args, 0);
  file_info_t info;
  int error = platform().stat(std_text(name), info);
  if (error != 0) {
    diag("sys_get_file_size: %s: %s\n", name.c_str(), error_text(error));
    return result.set_empty();
  }
  char text[32];
  // The size is printed with its full 64 bits. That needs at most 20 digits and the terminator,
  // which fits the 32 bytes.
  std::snprintf(text, sizeof text, "%" PRIu64, info.size);
  return result.set(text);
}

// The result is in the "utime:" text form that the utime_ built-ins and sys_change_file_mtime read
// back. Only whole seconds are passed on, so the nanoseconds of the access time are lost in the
// text.
builtin_done_t sys_get_file_atime(run_context_t&, const builtin_args_t& args,
                                  builtin_result_t& result) {
  const string_t name = arg_string(args, 0);
  file_info_t info;
  int error = platform().stat(std_text(name), info);
  if (error != 0) {
    diag("sys_get_file_atime: %s: %s\n", name.c_str(), error_text(error));
    return result.set_empty();
  }
  return result.set(format_time_text(info.atime.seconds));
}

builtin_done_t sys_get_file_ctime(run_context_t&, const builtin_args_t& args,
                                  builtin_result_t& result) {
  const string_t name = arg_string(args, 0);
  file_info_t info;
  int error = platform().stat(std_text(name), info);
  if (error != 0) {
    diag("sys_get_file_ctime: %s: %s\n", name.c_str(), error_text(error));
    return result.set_empty();
  }
  // Here ctime means the creation time from stat's result, not the status change time that the
  // same word names on POSIX.
  return result.set(format_time_text(info.created.seconds));
}

// Its result can be passed straight to sys_change_file_mtime, but the copy is exact only to the
// second, because the fraction is not in the text.
builtin_done_t sys_get_file_mtime(run_context_t&, const builtin_args_t& args,
                                  builtin_result_t& result) {
  const string_t name = arg_string(args, 0);
  file_info_t info;
  int error = platform().stat(std_text(name), info);
  if (error != 0) {
    diag("sys_get_file_mtime: %s: %s\n", name.c_str(), error_text(error));
    return result.set_empty();
  }
  return result.set(format_time_text(info.mtime.seconds));
}

// Works in three steps: read the time text, stat the file, write both times. Each step has its own
// fixed result text, so a script can tell which one failed, while the system's reason goes to
// diag. Success gives the empty text.
builtin_done_t sys_change_file_mtime(run_context_t&, const builtin_args_t& args,
                                     builtin_result_t& result) {
  const string_t name = arg_string(args, 0);
  const string_t mtime = arg_string(args, 1);
  int64_t seconds = 0;
  // The text is parsed before the file is looked at, so a bad time changes nothing and is reported
  // even when the file is missing too.
  if (!read_time_text(mtime.c_str(), seconds)) {
    diag("sys_change_file_mtime: unable to parse: %s\n", mtime.c_str());
    return result.set("invalid mtime");
  }
  // The stat is needed because set_times writes both times at once: without the current access
  // time there would be nothing to put back.
  file_info_t info;
  int error = platform().stat(std_text(name), info);
  if (error != 0) {
    diag("sys_change_file_mtime: %s: %s\n", name.c_str(), error_text(error));
    return result.set("unable to get file atime");
  }
  // The access time goes back exactly as it was read, nanoseconds included.
  error = platform().set_times(std_text(name), info.atime, file_time_t{seconds, 0});
  if (error != 0) {
    diag("sys_change_file_mtime: %s: %s\n", name.c_str(), error_text(error));
    return result.set("unable to update file mtime");
  }
  return result.set_empty();
}

// On failure the result is empty and the reason goes to diag, so an empty text is how a script
// recognises the error.
builtin_done_t sys_get_cwd(run_context_t&, const builtin_args_t&, builtin_result_t& result) {
  std::string cwd;
  int error = platform().get_cwd(cwd);
  if (error != 0) {
    diag("sys_get_cwd: %s\n", error_text(error));
    return result.set_empty();
  }
  return result.set(cwd.c_str());
}

// On failure the reason is given twice: bare as the result, for the script, and with the
// built-in's name and the path in diag, for the user.
builtin_done_t sys_change_cwd(run_context_t&, const builtin_args_t& args,
                              builtin_result_t& result) {
  const string_t path = arg_string(args, 0);
  int error = platform().change_cwd(std_text(path));
  if (error == 0) {
    return result.set_empty();
  }
  diag("sys_change_cwd: %s: %s\n", path.c_str(), error_text(error));
  return result.set(error_text(error));
}

builtin_done_t sys_file_touch(run_context_t&, const builtin_args_t& args,
                              builtin_result_t& result) {
  const string_t name = arg_string(args, 0);
  file_info_t info;
  // A missing file is created; any other reason stat gives is the answer itself.
  int error = platform().stat(std_text(name), info);
  // The touch result replaces the stat error, so ENOENT from stat is not reported by itself. When
  // the parent directory is missing, stat gives ENOENT, touch is still tried, and its own error is
  // the one reported.
  if (error == 0 || error == ENOENT) error = platform().touch(std_text(name));
  if (error == 0) {
    return result.set_empty();
  }
  diag("sys_file_touch: %s: %s\n", name.c_str(), error_text(error));
  return result.set(error_text(error));
}

// clang-format off
constexpr builtin_param_t no_params[] = {{}};
constexpr builtin_param_t var_name_params[] = {{"var_name", type_string, nullptr}, {}};
constexpr builtin_param_t remove_params[] = {{"file_name", type_string, nullptr}, {}};
constexpr builtin_param_t cmd_params[] = {{"cmd", type_string, nullptr}, {}};
constexpr builtin_param_t exists_params[] = {
  {"path_or_file_name", type_string, "name of directory or file to be tested for existence"}, {}};
constexpr builtin_param_t file_name_params[] = {{"file_name", type_string, "name of file"}, {}};
// The order is the order of the indexes in sys_change_file_mtime: file name at 0, time text at 1.
// The empty entry closes the list, as in every parameter list here; a built-in without arguments
// has that entry alone.
constexpr builtin_param_t change_mtime_params[] = {
  {"file_name", type_string, "name of file"}, {"mtime", type_string, "new modification time"}, {}};
constexpr builtin_param_t change_cwd_params[] = {
  {"path", type_string, "new current working directory"}, {}};
constexpr builtin_param_t touch_params[] = {{"file_name", type_string, "file to be touch"}, {}};

// Twelve records in name order, no name twice. The assertion below fixes the count, so adding or
// dropping a record means changing both. All of them return type_string, even where the value is a
// number, a status or a time; success or failure is therefore read from the text.
constexpr builtin_func_t sys_records[] = {
  {"sys_change_cwd", sys_change_cwd, type_string, change_cwd_params,
   "changes current working directory. Returns 'empty' on success"},
  {"sys_change_file_mtime", sys_change_file_mtime, type_string, change_mtime_params,
   "changes last modification time of file (unix time). Returns 'empty' on success"},
  {"sys_exists", sys_exists, type_string, exists_params,
   "checks the specified directory or file for existence. Returns 'empty' if file exists"},
  {"sys_file_touch", sys_file_touch, type_string, touch_params,
   "touch the file. Returns 'empty' on success"},
  {"sys_get_cwd", sys_get_cwd, type_string, no_params,
   "returns current working directory or 'empty' on error"},
  {"sys_get_env", sys_get_env, type_string, var_name_params,
   "returns value of specified environment variable or 'empty' if environment variable not found"},
  {"sys_get_file_atime", sys_get_file_atime, type_string, file_name_params,
   "returns time of last access of file (unix time)"},
  {"sys_get_file_ctime", sys_get_file_ctime, type_string, file_name_params,
   "returns time of creation of file (unix time)"},
  {"sys_get_file_mtime", sys_get_file_mtime, type_string, file_name_params,
   "returns time of last modification of file (unix time)"},
  {"sys_get_file_size", sys_get_file_size, type_string, file_name_params,
   "returns size of the specified file in bytes (32-bit value)"},
  {"sys_remove", sys_remove, type_string, remove_params,
   "removes specified file. Returns 'empty' on success"},
  {"sys_run", sys_run, type_string, cmd_params,
   "runs specified command (programm). Returns string representation of command return code"},
};
// clang-format on
static_assert(std::size(sys_records) == 12);

}  // namespace

// The span refers to a table with static storage, so it can be kept for as long as the process
// runs.
std::span<const builtin_func_t> sys_functions() { return sys_records; }

}  // namespace zelkc
