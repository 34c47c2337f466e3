// The help check and the help screen of the process entry.
#pragma once

#include <cstdio>

namespace zelkc {

// True when one of the arguments after the program name is a help word (-? -h -help --help,
// or the same after '/'), wherever it stands.
bool asks_for_help(int argc, const char* const* argv);

void print_help_screen(FILE* out);

}  // namespace zelkc
