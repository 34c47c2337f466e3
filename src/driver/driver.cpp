// Process entry: help check, version check, then options from ZELK4, the command line and the
// response files (each source applied on its own: -u, then -i, then -d), then the run step.
#include "driver/driver.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/diag.h"
#include "driver/help_screen.h"
#include "driver/option.h"
#include "driver/recorded_cmd_line.h"
#include "driver/run_step.h"
#include "platform/platform.h"
#include "preprocessor/pp_symbol_table.h"

namespace zelkc {

namespace {

constexpr const char* label_initial = "<ZELK4 initialization>";
constexpr const char* label_env = "<ZELK4 environment variable>";
constexpr const char* label_cmd_line = "<ZELK4 command-line arguments>";

// -a and -aa keep their order across every source, so they share one list.
class script_arg_option_t : public pair_option_t {
 public:
  script_arg_option_t(const char* name, bool append, script_inputs_t& inputs)
      : pair_option_t(name), append_(append), inputs_(inputs) {}
  void apply(const char* name, const char* value) override {
    inputs_.args.push_back({append_, string_t(name), string_t(value)});
  }

 private:
  bool append_;
  script_inputs_t& inputs_;
};

// The -u, -d and -i values of one source.
struct symbol_options_t {
  list_option_t undefine{"-u"};
  list_option_t define{"-d"};
  list_option_t include{"-i"};
};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Defines a symbol from "NAME", "NAME=" or "NAME=value". False after printing why not.
bool define_symbol(pp_symbol_table_t& symbols, const char* text, const char* label) {
  size_t n = 0;
  while (text[n] == '_' || is_ascii_letter(text[n]) || (n > 0 && is_ascii_digit(text[n]))) ++n;
  const char* value = nullptr;
  if ((text[n] != '\0' && text[n] != '=') || (text[n] == '=' && n == 0)) {
    diag("invalid preprocessor symbol: %s\n", text);
    return false;
  }
  if (text[n] == '=') value = text + n + 1;
  std::string name(text, n);
  if (const pp_symbol_t* existing = symbols.define(name.c_str(), value, label, 0)) {
    diag("preprocessor symbol \"%s\" is already defined in %s\n", name.c_str(),
         existing->source_label.c_str());
    return false;
  }
  return true;
}

// Removals first, so that a source can redefine what an earlier source defined.
bool apply_symbol_options(const symbol_options_t& o, pp_symbol_table_t& symbols,
                          const char* label) {
  for (const string_t& name : o.undefine.values()) symbols.remove(name.c_str());
  for (const string_t& path : o.include.values()) symbols.add_include_path(path.c_str());
  for (const string_t& text : o.define.values()) {
    if (!define_symbol(symbols, text.c_str(), label)) return false;
  }
  return true;
}

// -C: every folder in turn, each taken from the one before. False after the
// message.
bool change_directories(const list_option_t& dirs) {
  for (const string_t& dir : dirs.values()) {
    int error = platform().change_cwd(dir.c_str());
    if (error != 0) {
      diag("-C: %s: %s\n", dir.c_str(), std::strerror(error));
      return false;
    }
  }
  return true;
}

bool apply_environment(pp_symbol_table_t& symbols) {
  std::string value;
  if (!platform().get_env("ZELK4", value)) return true;
  symbol_options_t own;
  option_set_t set;
  set.register_options({&own.undefine, &own.define, &own.include});
  text_source_t source(value.c_str());
  return set.parse(source) == arg_ok && apply_symbol_options(own, symbols, label_env);
}

struct pair_options_t {
  explicit pair_options_t(script_inputs_t& inputs)
      : set("-a", false, inputs), append("-aa", true, inputs) {}
  script_arg_option_t set;
  script_arg_option_t append;
};

// The options the command line and every response file take, in their order; the command line
// adds `@` after them.
void register_common_options(option_set_t& set, symbol_options_t& own, driver_options_t& shared,
                             pair_options_t& pairs) {
  set.register_options({&own.undefine, &own.define, &own.include, &shared.file, &shared.search_file,
                        &shared.api, &shared.pre, &shared.compile_only, &pairs.set, &pairs.append,
                        &shared.compdb, &shared.graph, &shared.jobs, &shared.keep_going,
                        &shared.dry_run, &shared.explain, &shared.scan_cache});
}

bool apply_response_file(const char* path, driver_options_t& shared, pair_options_t& pairs,
                         pp_symbol_table_t& symbols) {
  symbol_options_t own;
  option_set_t set;
  register_common_options(set, own, shared, pairs);
  response_file_source_t source(path);
  int32_t code = set.parse(source);
  if (code == arg_ok && apply_symbol_options(own, symbols, path)) return true;
  if (code == arg_unreadable) diag("%s: %s\n", path, std::strerror(source.saved_errno()));
  diag("error in ZELK4 response file: %s\n", path);
  return false;
}

}  // namespace

int32_t driver_read_options(int argc, const char* const* argv, pp_symbol_table_t& symbols,
                            driver_options_t& shared, script_inputs_t& inputs) {
  (void)symbols.define(predefined_symbol, nullptr, label_initial, 0);

  if (!apply_environment(symbols)) {
    diag("error in ZELK4 environment variable\n");
    return status_env_error;
  }

  symbol_options_t own;
  pair_options_t pairs(inputs);
  response_option_t responses;
  // Only the command line may change the folder: it must happen before any response file is
  // read (their names are taken from the new folder), and one -C inside a response file would
  // change where the next one is found.
  list_option_t change_dir{"-C"};
  option_set_t set;
  register_common_options(set, own, shared, pairs);
  set.register_options({&responses, &change_dir});
  argv_source_t source(argc, argv);
  bool ok = set.parse(source) == arg_ok && change_directories(change_dir) &&
            apply_symbol_options(own, symbols, label_cmd_line);
  if (ok) {
    for (const string_t& path : responses.values()) {
      if (!apply_response_file(path.c_str(), shared, pairs, symbols)) {
        ok = false;
        break;
      }
    }
  }
  if (!ok) {
    diag("error in ZELK4 command-line arguments\n");
    return status_cmd_line_error;
  }
  collect_recorded_cmd_line(own.undefine, own.define, own.include, responses,
                            shared.compile_only.is_present(), inputs.recorded_cmd_line);
  return 0;
}

namespace {

int32_t run(int argc, const char* const* argv, run_remains_ptr_t* keep) {
  pp_symbol_table_t symbols;
  driver_options_t shared;
  script_inputs_t inputs;
  int32_t status = driver_read_options(argc, argv, symbols, shared, inputs);
  return status != 0 ? status : run_step(shared, symbols, inputs, keep);
}

}  // namespace

int process_status(int32_t code) {
  int low = static_cast<int>(static_cast<uint32_t>(code) & 255u);
  return code != 0 && low == 0 ? 1 : low;
}

int32_t driver_main(int argc, const char* const* argv, run_remains_ptr_t* keep) {
  if (asks_for_help(argc, argv) ||
      (argc <= 1 && !platform().is_readable_file(default_input_file))) {
    print_help_screen(stdout);
    return status_help;
  }
  if (asks_for_version(argc, argv)) {
    print_version(stdout);
    return 0;
  }
  return run(argc, argv, keep);
}

}  // namespace zelkc
