// The recorded command line, built from the command line's options once every source has
// been applied without error.
#include "driver/recorded_cmd_line.h"

namespace zelkc {

namespace {

void append_values(const list_option_t& option, string_list_t& out) {
  for (const string_t& value : option.values()) {
    if (value.empty()) continue;
    string_t word(option.name());
    word.append(" ");
    word.append(value);
    out.append_copy(word);
  }
}

}  // namespace

void collect_recorded_cmd_line(const list_option_t& undefine, const list_option_t& define,
                               const list_option_t& include, const response_option_t& responses,
                               bool compile_only, string_list_t& out) {
  append_values(undefine, out);
  append_values(define, out);
  append_values(include, out);
  for (const string_t& path : responses.values()) {
    string_t word("@");
    word.append(path);
    out.append_copy(word);
  }
  if (compile_only) out.append_copy("-c");
}

}  // namespace zelkc
