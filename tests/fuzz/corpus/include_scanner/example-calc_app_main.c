/* calc: evaluates the expressions given as arguments, or one per line of standard input. */
#include <stdio.h>
#include <string.h>

#include "calc/calc.h"
#include "usage.h"

/* Prints the value, or the error, for one expression; returns 0 on success. */
static int evaluate_and_print(const char* text) {
  calc_value_t value;
  calc_error_t error;
  char buffer[64];
  if (calc_evaluate(text, &value, &error) != 0) {
    fprintf(stderr, "calc: %s: column %d: %s\n", text, error.column, error.message);
    return 1;
  }
  calc_format_value(value, buffer, sizeof buffer);
  printf("%s\n", buffer);
  return 0;
}

int main(int argc, char** argv) {
  int status = 0;
  if (argc > 1) {
    int i;
    if (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0) {
      print_usage(stdout);
      return 0;
    }
    for (i = 1; i < argc; i++) status |= evaluate_and_print(argv[i]);
  } else {
    char line[4096];
    while (fgets(line, sizeof line, stdin) != NULL) {
      line[strcspn(line, "\r\n")] = '\0';
      if (line[0] != '\0') status |= evaluate_and_print(line);
    }
  }
  return status;
}
