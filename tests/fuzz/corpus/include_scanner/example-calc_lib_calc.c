/* calc_evaluate: the library entry point, a thin guard around the parser. */
#include "calc/calc.h"

#include "parser.h"

int calc_evaluate(const char* text, calc_value_t* result, calc_error_t* error) {
  if (text == NULL) {
    error->column = 1;
    error->message = "no expression";
    return -1;
  }
  return parser_run(text, result, error);
}
