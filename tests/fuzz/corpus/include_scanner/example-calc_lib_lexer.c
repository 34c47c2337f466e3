/* Lexer: numbers (with optional fraction and exponent), operators and parentheses. */
#include "lexer.h"

#include <ctype.h>
#include <stdlib.h>

/* Cuts expression text into tokens on demand. lexer_init sets the cursor to the start; each
   lexer_next call skips white space and returns one token. The end and an unknown character don't
   move the cursor, so calling again gives the same token. */
void lexer_init(lexer_t* lexer, const char* text) {
  lexer->text = text;
  lexer->position = 0;
}

token_t lexer_next(lexer_t* lexer) {
  token_t token;
  const char* p;
  while (isspace((unsigned char)lexer->text[lexer->position])) lexer->position++;
  p = lexer->text + lexer->position;
  token.column = lexer->position + 1;
  token.number = 0;
  if (*p == '\0') {
    token.kind = token_end;
    return token;
  }
  /* ".5" starts a number but a lone "." is token_bad. strtod decides where the number ends. */
  if (isdigit((unsigned char)*p) || (*p == '.' && isdigit((unsigned char)p[1]))) {
    char* end;
    token.kind = token_number;
    token.number = strtod(p, &end);
    lexer->position += (int)(end - p);
    return token;
  }
  switch (*p) {
    case '+': token.kind = token_plus; break;
    case '-': token.kind = token_minus; break;
    case '*': token.kind = token_star; break;
    case '/': token.kind = token_slash; break;
    case '%': token.kind = token_percent; break;
    case '^': token.kind = token_caret; break;
    case '(': token.kind = token_open; break;
    case ')': token.kind = token_close; break;
    default: token.kind = token_bad; return token;
  }
  lexer->position++;
  return token;
}
