/* The command's help text. */
#ifndef CALC_USAGE_H
#define CALC_USAGE_H

#include <stdio.h>

void print_usage(FILE* stream);

#endif
