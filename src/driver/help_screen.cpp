// The help check and the help screen.
#include "driver/help_screen.h"

#include <cstring>

namespace zelkc {

// The scan looks at raw arguments and does not know which ones are option values, so "-f -h" asks
// for help just as a lone "-h" does. Words match whole and by case: "-H" and "-helpme" are not
// taken.
bool asks_for_help(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // An empty argument has only its terminator at a[0] and is skipped here, so a + 1 below always
    // points inside the string.
    if (a[0] != '-' && a[0] != '/') continue;
    const char* rest = a + 1;
    // One prefix character is already dropped, so "--help" is compared as "-help".
    if (std::strcmp(rest, "?") == 0 || std::strcmp(rest, "h") == 0 ||
        std::strcmp(rest, "help") == 0 || std::strcmp(rest, "-help") == 0) {
      return true;
    }
  }
  return false;
}

// Unlike the help words, this one has no '/' form and no short form.
bool asks_for_version(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) return true;
  }
  return false;
}

void print_version(FILE* out) {
  std::fprintf(out, "zelkc %s\n", ZELKC_VERSION);
  std::fflush(out);
}

// The option list is plain text, not derived from the registered options, so a new option needs
// its line added here by hand. Only the version line goes through a format string; fputs prints
// the rest as it stands, so a percent sign there would need no escaping.
void print_help_screen(FILE* out) {
  std::fprintf(out, "zelkc %s: build tool for zelk scripts\n", ZELKC_VERSION);
  std::fputs(
      "\n"
      "zelkc [options] [options] [@<response file>]\n"
      "\n"
      "where 'options' are:\n"
      "\t-f <file.4zk>\tfile to process\n"
      "\t-sf <file.4zk>\tfile to process\n"
      "\t\twill be search in standard include paths\n"
      "\t-c\tcompile only\n"
      "\t-d <id>[=[<value>]]\tdefine preprocessor symbol\n"
      "\t-u <id>\tundefine preprocessor symbol\n"
      "\t-i <path>\tdefine standard include path\n"
      "\t-api\tonly show Zelk API to the standard output\n"
      "\t-pre\tonly preprocess file and dump result to the standard output\n"
      "\t-a <name> <value>\tset value of script argument\n"
      "\t-aa <name> <value>\tappend value of script array argument\n"
      "\t-j <n>\trun up to n build commands at once (0: one per processor)\n"
      "\t-k\tkeep going: build what does not depend on a failed command\n"
      "\t-n\tdry run: print the commands, run none\n"
      "\t-explain\tsay why each node is rebuilt\n"
      "\t-C <dir>\tchange to folder <dir> before anything else\n"
      "\t-compdb <file>\twrite compilation database to <file> instead of running build commands\n"
      "\t-graph <file>\twrite build graph in DOT format to <file> instead of running build "
      "commands\n"
      "\t--version\tshow the version of zelkc and exit\n"
      "\t-scan-cache <file>\tkeep the include lines of scanned files in <file>, so that an "
      "unchanged file is not read again\n"
      "\t-? -h -help --help\tshow this screen\n"
      "Examples:\n"
      "zelkc -f myfile.4zk\n"
      "zelkc -api\n"
      "zelkc -d WIN98=no -i /usr/lib/zelk -i /usr/lib/zelk/lib/cpp -f myfile.4zk\n"
      "\n"
      "Environment variable ZELK4 may contains only options -d, -u and -i\n"
      "Options -u processed before options -d\n"
      "\n"
      "If -f and -sf is not specified and 'default.4zk' in current dir exists then\n"
      "'default.4zk' will be used as input file\n",
      out);
  std::fflush(out);
}

}  // namespace zelkc
