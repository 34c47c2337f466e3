/* The calculator library's public interface: evaluate one expression. */
#ifndef CALC_CALC_H
#define CALC_CALC_H

#include "calc/value.h"

typedef struct {
  int column;          /* 1-based column of the offending character */
  const char* message; /* static text, never freed */
} calc_error_t;

/* Evaluates text such as "2 * (3 + 4) ^ 2". Returns 0 and stores the value in *result,
   or returns -1 and describes the first problem in *error. */
int calc_evaluate(const char* text, calc_value_t* result, calc_error_t* error);

#endif
