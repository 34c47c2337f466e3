/* Recursive-descent evaluation over the lexer's tokens. */
#ifndef CALC_PARSER_H
#define CALC_PARSER_H

#include "calc/calc.h"
#include "token.h"

/* Parses and evaluates the whole text; same contract as calc_evaluate. */
int parser_run(const char* text, calc_value_t* result, calc_error_t* error);

#endif
