/* Help text for the calc command. */
#include "usage.h"

void print_usage(FILE* stream) {
  fputs("usage: calc EXPRESSION...\n"
        "       calc            (reads one expression per line from standard input)\n"
        "operators: + - * / % ^ and parentheses; ^ binds tightest and to the right\n",
        stream);
}
