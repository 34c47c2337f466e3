/* Numbers as calc computes them, and the one way they are printed. */
#ifndef CALC_VALUE_H
#define CALC_VALUE_H

#include <stddef.h>

typedef double calc_value_t;

/* Writes the shortest exact-looking text for the value ("7", "1.5", "-0.25") into
   buffer, always NUL-terminated. */
void calc_format_value(calc_value_t value, char* buffer, size_t size);

#endif
