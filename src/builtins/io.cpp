// The io_ built-ins and the process-wide table of open output files, flushed and closed by
// io_reset when the registry is torn down.
#include "builtins/io.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "builtins/families.h"
#include "core/diag.h"
#include "core/named_table.h"
#include "platform/platform.h"

namespace zelkc {

namespace {

// One open file; the record that holds the stream closes it.
struct io_file_t {
  string_t name;  // the descriptor, io_file:N
  FILE* stream = nullptr;

  io_file_t(const string_t& descriptor, FILE* f) : name(descriptor), stream(f) {}
  io_file_t(io_file_t&& other) noexcept : name(other.name), stream(other.stream) {
    other.stream = nullptr;
  }
  io_file_t(const io_file_t&) = delete;
  io_file_t& operator=(const io_file_t&) = delete;
  ~io_file_t() {
    if (stream != nullptr) std::fclose(stream);  // fclose flushes first
  }
  // Flushes and closes; 0, or the errno of the failure (fclose reports a failed flush).
  int close() {
    int error = std::fclose(stream) != 0 ? errno : 0;
    stream = nullptr;
    return error;
  }
};

named_table_t<io_file_t>& open_files() {
  static named_table_t<io_file_t> table(32);
  return table;
}

// Never lowered, so a descriptor is never handed out twice in a run.
int32_t descriptor_counter = 0;

void open_with_mode(const builtin_args_t& args, builtin_result_t& result, const char* mode,
                    bool create) {
  // Opening for writing may create or truncate the file, even when it then fails.
  fs_changed();
  string_t name = arg_string(args, 0);
  FILE* f = std::fopen(name.c_str(), mode);
  if (f == nullptr) {
    const char* error = std::strerror(errno);
    if (create) {
      diag("io_file_create: cannot create file '%s': %s\n", name.c_str(), error);
    } else {
      diag("io_file_open: cannot open file '%s': %s\n", name.c_str(), error);
    }
    result.text->clear();
    return;
  }
  ++descriptor_counter;
  char descriptor[32];
  std::snprintf(descriptor, sizeof descriptor, "io_file:%d", descriptor_counter);
  open_files().insert_if_absent(io_file_t(descriptor, f));
  result.text->assign(descriptor);
}

void write_text(FILE* stream, const string_t& s) { std::fwrite(s.text(), 1, s.length(), stream); }

}  // namespace

void io_print(const builtin_args_t& args, builtin_result_t& result) {
  write_text(stdout, arg_string(args, 0));
  std::fflush(stdout);
  // The standard streams may lead to files too.
  fs_changed();
  result.text->clear();
}

void io_print_err(const builtin_args_t& args, builtin_result_t& result) {
  string_t s = arg_string(args, 0);
  diag_write(s.text(), s.length());
  fs_changed();
  result.text->clear();
}

void io_print_file(const builtin_args_t& args, builtin_result_t& result) {
  string_t descriptor = arg_string(args, 0);
  io_file_t* file = open_files().find_record(descriptor);
  if (file == nullptr) {
    result.text->assign("invalid file descriptor");
    diag("io_print: %s: '%s'\n", result.text->c_str(), descriptor.c_str());
    return;
  }
  string_t s = arg_string(args, 1);
  // Each call reports its own write: an earlier failure must not fail a later write.
  std::clearerr(file->stream);
  errno = 0;
  size_t written = std::fwrite(s.text(), 1, s.length(), file->stream);
  // A full buffer goes out to the file during the call.
  fs_changed();
  if (written != s.length() || std::ferror(file->stream)) {
    int error = errno != 0 ? errno : EIO;
    result.text->assign("io_print: ");
    result.text->append(std::strerror(error));
    return;
  }
  result.text->clear();
}

void io_file_open(const builtin_args_t& args, builtin_result_t& result) {
  open_with_mode(args, result, "a", false);
}

void io_file_create(const builtin_args_t& args, builtin_result_t& result) {
  open_with_mode(args, result, "w", true);
}

void io_file_close(const builtin_args_t& args, builtin_result_t& result) {
  string_t descriptor = arg_string(args, 0);
  named_table_t<io_file_t>& table = open_files();
  uint32_t index = table.find(descriptor);
  if (index == table.count()) {
    result.text->assign("invalid file descriptor");
    diag("io_file_close: %s: '%s'\n", result.text->c_str(), descriptor.c_str());
    return;
  }
  // Text still buffered is written now; if that fails the data is lost, so say so rather
  // than report success.
  int error = table.at(index).close();
  fs_changed();
  table.remove_at(index);
  if (error != 0) {
    result.text->assign("io_file_close: ");
    result.text->append(std::strerror(error));
    return;
  }
  result.text->clear();
}

unsigned io_open_file_count() { return open_files().count(); }

void io_reset() {
  named_table_t<io_file_t>& table = open_files();
  for (uint32_t i = 0; i < table.count(); ++i) (void)table.at(i).close();
  table.clear();
  fs_changed();
}

namespace {

constexpr builtin_param_t io_params_s[] = {{"s", type_string, nullptr}, {nullptr, 0, nullptr}};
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
