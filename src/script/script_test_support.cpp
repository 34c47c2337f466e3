// Test support for the script front end: inline texts, the test built-ins and the snippet
// fixture.
#include "script/script_test_support.h"

#include <span>

#include "core/diag.h"
#include "engine/builtin_registry.h"
#include "script/compile_and_run.h"

namespace zelkc {

// The engine only hands the run on; the handlers of these tests need nothing in it.
struct run_context_t {};

// Each block is opened and closed as a file of its own, so two blocks with the same name still
// make two separate entries. The block's line is handed over once, before its characters.
std::unique_ptr<pp_text_t> make_text(std::initializer_list<text_block_t> blocks) {
  auto text = std::make_unique<pp_text_t>();
  for (const text_block_t& b : blocks) {
    text->begin_file(b.file);
    text->begin_block(b.line);
    for (char c : b.text) text->append_char(c);
    text->end_file();
  }
  return text;
}

namespace {

// Shared by the handlers, which only append, and run_snippet, which clears it first and copies it
// last; runs must therefore not nest or overlap.
std::string printed;

// An empty list prints as []. Items are not escaped, so the single item "a,b" looks the same as
// the two items a and b.
void append_list(const string_list_t& items) {
  printed += '[';
  for (uint32_t i = 0; i < items.count(); ++i) {
    if (i != 0) printed += ',';
    printed += items.at(i).c_str();
  }
  printed += ']';
}

builtin_done_t show(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  printed += arg_string(args, 0).c_str();
  printed += '\n';
  return result.set_empty();
}

builtin_done_t show_list(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  append_list(arg_list(args, 0));
  printed += '\n';
  return result.set_empty();
}

// Printing as well as returning makes evaluation visible: show(say("a")) leaves "a;" and then "a"
// with a line feed.
builtin_done_t say(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  string_t s = arg_string(args, 0);
  printed += s.c_str();
  printed += ';';
  return result.set(s);
}

builtin_done_t say_list(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  string_list_t l = arg_list(args, 0);
  append_list(l);
  printed += ';';
  result.list().append_all(l);
  return result.done();
}

// For "a,,b" the commas at 1 and 2 give "a", "" and "b"; an empty text gives one empty piece.
// After the last comma the length passed to substr is huge, and substr cuts it to what remains.
builtin_done_t pieces(run_context_t&, const builtin_args_t& args, builtin_result_t& result) {
  std::string s = arg_string(args, 0).c_str();
  size_t start = 0;
  for (;;) {
    size_t comma = s.find(',', start);
    result.list().append_copy(s.substr(start, comma - start).c_str());
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return result.done();
}

builtin_done_t hush(run_context_t&, const builtin_args_t&, builtin_result_t& result) {
  return result.set_empty();
}

// The rows below carry no parameter count, so the entry with a null name marks the end.
constexpr builtin_param_t one_string[] = {{"s", type_string, nullptr}, {nullptr, 0, nullptr}};
constexpr builtin_param_t one_list[] = {{"l", type_string_list, nullptr}, {nullptr, 0, nullptr}};
constexpr builtin_param_t none[] = {{nullptr, 0, nullptr}};

// Overloads share a name and differ in their parameter table. Each row's types must match what its
// handler reads and returns.
constexpr builtin_func_t test_functions[] = {
    {"show", show, type_string, one_string, "prints a text"},
    {"show", show_list, type_string, one_list, "prints a list"},
    {"say", say, type_string, one_string, "prints and returns a text"},
    {"say", say_list, type_string_list, one_list, "prints and returns a list"},
    {"pieces", pieces, type_string_list, one_string, "cuts at commas"},
    {"hush", hush, type_string, none, "returns empty"},
};

}  // namespace

snippet_result_t run_snippet(std::string_view script, bool compile_only) {
  printed.clear();
  auto text = make_text({{"t.4zk", 1, script}});
  const std::span<const builtin_func_t> families[] = {test_functions};
  snippet_result_t r;
  {
    // The diagnostics are read while the capture is still alive. The registry is declared after
    // run because it is given a pointer to it, and so is destroyed first.
    scoped_diag_capture_t capture;
    run_context_t run;
    builtin_registry_t registry(families, &run, static_cast<uint32_t>(std::size(test_functions)));
    r.status = compile_and_run(*text, registry, compile_only);
    r.err = capture.text();
  }
  r.out = printed;
  return r;
}

}  // namespace zelkc
