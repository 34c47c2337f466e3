// The help check and the help screen of the process entry.
#pragma once

#include <cstdio>

namespace zelkc {

// True when one of the arguments after the program name is a help word (-? -h -help --help,
// or the same after '/'), wherever it stands.
bool asks_for_help(int argc, const char* const* argv);

void print_help_screen(FILE* out);

// True when one of the arguments after the program name is exactly --version, wherever it
// stands (the same rule as the help words, so a broken ZELK4 cannot hide the version).
bool asks_for_version(int argc, const char* const* argv);

// "zelkc X.Y.Z": the version of the CMake project, the same that heads the help screen.
void print_version(FILE* out);

}  // namespace zelkc
