// The io_ built-ins and the run's table of open output files, flushed and closed at the end of
// the run.
#include "builtins/io.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "builtins/families.h"
#include "builtins/run_context.h"
#include "core/diag.h"
#include "core/named_table.h"
#include "platform/platform.h"

namespace zelkc {

namespace {

// Shared by io_file_open and io_file_create, which differ in the fopen mode and, through create,
// in the wording of the failure message. Success answers the new descriptor; failure answers the
// empty text, and the reason goes to diag alone.
builtin_done_t open_with_mode(io_files_t& files, const builtin_args_t& args,
                              builtin_result_t& result, const char* mode, bool create) {
  // Opening for writing may create or truncate the file, even when it then fails.
  fs_changed();
  string_t name = arg_string(args, 0);
  FILE* f = std::fopen(name.c_str(), mode);
  if (f == nullptr) {
    // The error text is taken before diag runs, since later library calls may change errno.
    const char* error = std::strerror(errno);
    if (create) {
      diag("io_file_create: cannot create file '%s': %s\n", name.c_str(), error);
    } else {
      diag("io_file_open: cannot open file '%s': %s\n", name.c_str(), error);
    }
    return result.set_empty();
  }
  // Counted up after fopen has succeeded, so a failed open uses up no number; the first file of a
  // run becomes "io_file:1".
  ++files.descriptor_counter;
  char descriptor[32];
  std::snprintf(descriptor, sizeof descriptor, "io_file:%d", files.descriptor_counter);
  // io_file_t cannot be copied, only moved, and the move nulls the temporary's stream. Its
  // destructor therefore does not close the file the table now holds.
  files.table.insert_if_absent(io_file_t(descriptor, f, name));
  return result.set(descriptor);
}

// Written by length and not as a format, so percent signs and zero bytes go out unchanged.
void write_text(FILE* stream, const string_t& s) { std::fwrite(s.text(), 1, s.length(), stream); }

}  // namespace

// The stream must still be open. It is nulled after a failure too: fclose ends the stream either
// way, and the destructor would otherwise close it a second time.
int io_file_t::close() {
  int error = std::fclose(stream) != 0 ? errno : 0;
  stream = nullptr;
  return error;
}

bool io_files_t::close_all() {
  bool all_written = true;
  for (uint32_t i = 0; i < table.count(); ++i) {
    io_file_t& file = table.at(i);
    // A failure is reported and the loop goes on, so one full device does not keep the remaining
    // files from being closed.
    if (int error = file.close(); error != 0) {
      diag("io_file_close: cannot write file '%s': %s\n", file.path.c_str(), std::strerror(error));
      all_written = false;
    }
  }
  // Each stream is null by now, so dropping the records closes nothing again. The descriptor
  // counter is left as it is.
  table.clear();
  fs_changed();
  return all_written;
}

builtin_done_t io_print(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  write_text(stdout, arg_string(args, 0));
  // The flush comes before fs_changed because it is what can carry the text into a file behind
  // stdout.
  flush_stdout();
  // The standard streams may lead to files too.
  fs_changed();
  return result.set_empty();
}

builtin_done_t io_print_err(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  string_t s = arg_string(args, 0);
  diag_write(s.text(), s.length());
  fs_changed();
  return result.set_empty();
}

builtin_done_t io_print_file(run_context_t& run, const builtin_args_t& args,
                             builtin_result_t& result) {
  string_t descriptor = arg_string(args, 0);
  io_file_t* file = run.io_files.table.find_record(descriptor);
  if (file == nullptr) {
    diag("io_print: %s: '%s'\n", "invalid file descriptor", descriptor.c_str());
    return result.set("invalid file descriptor");
  }
  string_t s = arg_string(args, 1);
  // Each call reports its own write: an earlier failure must not fail a later write.
  std::clearerr(file->stream);
  // A successful call need not reset errno, so an old value could be reported as this write's
  // error. Zero also lets the code below tell that no reason was given and fall back to EIO.
  errno = 0;
  size_t written = std::fwrite(s.text(), 1, s.length(), file->stream);
  // A full buffer goes out to the file during the call.
  fs_changed();
  // An empty text writes 0 of 0 bytes and passes. After a failure the file stays open and its
  // descriptor stays valid.
  if (written != s.length() || std::ferror(file->stream)) {
    int error = errno != 0 ? errno : EIO;
    string_t& text = result.text();
    text.assign("io_print: ");
    text.append(std::strerror(error));
    return result.done();
  }
  return result.set_empty();
}

builtin_done_t io_file_open(run_context_t& run, const builtin_args_t& args,
                            builtin_result_t& result) {
  // Mode "a" keeps existing text, puts each write at the end and creates the file if it is absent.
  return open_with_mode(run.io_files, args, result, "a", false);
}

builtin_done_t io_file_create(run_context_t& run, const builtin_args_t& args,
                              builtin_result_t& result) {
  // Mode "w" empties an existing file at the open, before anything is printed.
  return open_with_mode(run.io_files, args, result, "w", true);
}

builtin_done_t io_file_close(run_context_t& run, const builtin_args_t& args,
                             builtin_result_t& result) {
  string_t descriptor = arg_string(args, 0);
  named_table_t<io_file_t>& table = run.io_files.table;
  uint32_t index = table.find(descriptor);
  // find answers count() for an unknown name: with two files open, that is 2.
  if (index == table.count()) {
    diag("io_file_close: %s: '%s'\n", "invalid file descriptor", descriptor.c_str());
    return result.set("invalid file descriptor");
  }
  // Text still buffered is written now; if that fails the data is lost, so say so rather
  // than report success.
  int error = table.at(index).close();
  fs_changed();
  // The record goes even when the close failed, because its stream is gone. Using the descriptor
  // again gives "invalid file descriptor".
  table.remove_at(index);
  if (error != 0) {
    string_t& text = result.text();
    text.assign("io_file_close: ");
    text.append(std::strerror(error));
    return result.done();
  }
  return result.set_empty();
}

namespace {

constexpr builtin_param_t io_params_s[] = {{"s", type_string, nullptr}, {nullptr, 0, nullptr}};
// Also registered as io_print; the extra leading parameter tells the two forms apart.
constexpr builtin_param_t io_params_file_s[] = {
    {"file_descriptor", type_string, nullptr},
    {"s", type_string, nullptr},
    {nullptr, 0, nullptr},
};
constexpr builtin_param_t io_params_name[] = {{"name", type_string, nullptr},
                                              {nullptr, 0, nullptr}};
constexpr builtin_param_t io_params_descriptor[] = {{"descriptor", type_string, nullptr},
                                                    {nullptr, 0, nullptr}};

// clang-format off
constexpr builtin_func_t io_table[] = {
  {"io_file_close",  io_file_close,  type_string, io_params_descriptor, "closes opened file. Returns 'empty' on success"},
  {"io_file_create", io_file_create, type_string, io_params_name,       "creates file (or overwrites one). Returns file descriptor or 'empty' on error"},
  {"io_file_open",   io_file_open,   type_string, io_params_name,       "opens existed file without creating or overwritting. Returns file descriptor or 'empty' on error"},
  {"io_print",       io_print,       type_string, io_params_s,          "prints specified string to the standard output stream"},
  {"io_print",       io_print_file,  type_string, io_params_file_s,     "prints specified string to the specified file. Returns 'empty' on success"},
  {"io_print_err",   io_print_err,   type_string, io_params_s,          "prints specified string to the standard error stream"},
};
// clang-format on
static_assert(std::size(io_table) == 6);

}  // namespace

std::span<const builtin_func_t> io_functions() { return io_table; }

}  // namespace zelkc
