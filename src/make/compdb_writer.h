// The JSON compilation database of a build plan (-compdb): the file clangd and clang-tidy
// read, one entry per compile command, built from plan_node_t records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "make/build_plan.h"

namespace zelkc {

// True for the names gcc compiles as C or C++ (.c .cc .cp .cxx .cpp .CPP .c++ .C).
bool is_c_or_cpp_source(std::string_view name);

// The words of the command that compiles source within a shell command line: the line is
// split as /bin/sh would (quotes, backslashes, comments), the simple command that has source
// among its words is taken, and its redirections and leading variable assignments are left
// out. False when no simple command names source, or the line does not split (an open
// quote). Variables and substitutions stay as written.
bool compile_arguments(std::string_view command, std::string_view source,
                       std::vector<std::string>& words);

// The text as a JSON string, quotes included. Bytes above 127 pass unchanged (file names are
// taken to be UTF-8, as the tools reading the file take them).
std::string json_quoted(std::string_view text);

// The whole database: an array of {"directory", "file", "output", "arguments"} objects, one
// for each node whose first dependence is a C or C++ source and one of whose commands
// compiles it (the first such command), in plan order. "file" is that dependence as the
// script wrote it, "output" the node's name.
std::string compdb_text(const std::vector<plan_node_t>& nodes);

}  // namespace zelkc
