/* Tokens shared by the lexer and the parser. */
#ifndef CALC_TOKEN_H
#define CALC_TOKEN_H

typedef enum {
  token_number,
  token_plus,
  token_minus,
  token_star,
  token_slash,
  token_percent,
  token_caret,
  token_open,
  token_close,
  token_end,
  token_bad
} token_kind_t;

typedef struct {
  token_kind_t kind;
  double number; /* for token_number */
  int column;    /* 1-based column of the token's first character */
} token_t;

#endif
