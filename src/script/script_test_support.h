// Test support for the script front end: preprocessed text from inline blocks, a small
// registry of observable built-ins, and a fixture that compiles and runs a snippet.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "preprocessor/pp_text.h"

namespace zelkc {

struct text_block_t {
  const char* file;
  uint32_t line;
  std::string_view text;
};

// A pp_text_t holding the blocks in order.
std::unique_ptr<pp_text_t> make_text(std::initializer_list<text_block_t> blocks);

struct snippet_result_t {
  int32_t status;   // what compile_and_run returned
  std::string out;  // what the test built-ins printed
  std::string err;  // every diagnostic, position prefixes included
};

// Compiles (and unless compile_only, runs) script as file "t.4zk" from line 1, against the
// test built-ins:
//   show(string) / show(string[]): prints the text, or the items as [a,b], and a line feed;
//   say(string): prints the text and returns it; say(string[]): prints and returns the list;
//   pieces(string): the text cut at every ',', empty pieces kept;
//   hush(): returns "".
snippet_result_t run_snippet(std::string_view script, bool compile_only = false);

}  // namespace zelkc
