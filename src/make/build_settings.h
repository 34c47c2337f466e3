// The build options of one run (-j, -k, -n, -explain) as the driver read them, handed to the
// make engine. Without any of them the engine behaves as it always has.
#pragma once

namespace zelkc {

struct build_settings_t {
  // How many build commands may run at once; 0 when -j was not given, which keeps the
  // sequential engine. "-j 0" has already been turned into the processor count here.
  unsigned jobs = 0;
  bool keep_going = false;  // -k: still build what does not depend on a failed command
  bool dry_run = false;     // -n: print the commands, run none, change no file
  bool explain = false;     // -explain: say on standard error why each node is rebuilt
};

}  // namespace zelkc
