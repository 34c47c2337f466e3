/* Splits an expression into tokens, one at a time. */
#ifndef CALC_LEXER_H
#define CALC_LEXER_H

#include "token.h"

typedef struct {
  const char* text;
  int position;
} lexer_t;

void lexer_init(lexer_t* lexer, const char* text);

/* The next token; token_end at the end of the text, token_bad for a character that
   starts no token. */
token_t lexer_next(lexer_t* lexer);

#endif
