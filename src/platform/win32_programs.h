// What the Windows files of the layer share beyond the system's interfaces: where a program
// that is named without the interpreter is found.
#pragma once

#include <string>

namespace zelkc::win32 {

// The file the C runtime's spawn-with-path functions would start for name: the name itself,
// then each directory of PATH in order; where the name has no extension, each candidate is
// also tried with .com, .exe, .bat and .cmd. False when there is none.
bool find_program(const std::string& name, std::string& found);

}  // namespace zelkc::win32
