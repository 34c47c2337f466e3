/* Parser: precedence climbing for + - (lowest), * / %, unary minus, ^ (right-assoc). */
#include "parser.h"

#include <math.h>

#include "lexer.h"

/* Evaluates an expression while reading it, without building a tree. parser_run loads the first
   token, then parse_sum calls down through parse_product, parse_unary and parse_power to
   parse_primary, which returns to parse_sum for parentheses. On success each level leaves current
   at the first token it did not use. After an error the levels still return numbers, and the
   failed flag makes parser_run discard them. */
typedef struct {
  lexer_t lexer;
  token_t current;
  calc_error_t* error;
  int failed;
} parser_t;

static void advance(parser_t* parser) { parser->current = lexer_next(&parser->lexer); }

static void fail(parser_t* parser, int column, const char* message) {
  if (parser->failed) return; /* keep the first problem, it explains the rest */
  parser->failed = 1;
  parser->error->column = column;
  parser->error->message = message;
}

static calc_value_t parse_sum(parser_t* parser);

static calc_value_t parse_primary(parser_t* parser) {
  token_t token = parser->current;
  if (token.kind == token_number) {
    advance(parser);
    return token.number;
  }
  if (token.kind == token_open) {
    calc_value_t value;
    advance(parser);
    value = parse_sum(parser);
    if (parser->current.kind != token_close) {
      fail(parser, parser->current.column, "')' expected");
      return 0;
    }
    advance(parser);
    return value;
  }
  fail(parser, token.column, token.kind == token_bad ? "unexpected character" : "number expected");
  return 0;
}

static calc_value_t parse_unary(parser_t* parser);

/* The base is a primary, so -2 ^ 2 is -(2 ^ 2) = -4. The exponent goes through parse_unary, which
   comes back here: 2 ^ 3 ^ 2 is 2 ^ 9 = 512. */
static calc_value_t parse_power(parser_t* parser) {
  calc_value_t base = parse_primary(parser);
  if (parser->current.kind == token_caret) {
    advance(parser);
    /* the exponent may carry its own sign: 2 ^ -1 */
    return pow(base, parse_unary(parser));
  }
  return base;
}

static calc_value_t parse_unary(parser_t* parser) {
  if (parser->current.kind == token_minus) {
    advance(parser);
    return -parse_unary(parser);
  }
  if (parser->current.kind == token_plus) {
    advance(parser);
    return parse_unary(parser);
  }
  return parse_power(parser);
}

static calc_value_t parse_product(parser_t* parser) {
  calc_value_t value = parse_unary(parser);
  for (;;) {
    /* Copied because advance overwrites current, while the kind and column are still needed. */
    token_t op = parser->current;
    calc_value_t right;
    if (op.kind != token_star && op.kind != token_slash && op.kind != token_percent) return value;
    advance(parser);
    right = parse_unary(parser);
    if (op.kind == token_star) {
      value *= right;
    } else if (right == 0) {
      /* A failed operand also arrives as 0, as in "4 / )", but fail keeps the earlier message. */
      fail(parser, op.column, "division by zero");
      return 0;
    } else if (op.kind == token_slash) {
      value /= right;
    } else {
      value = fmod(value, right);
    }
  }
}

static calc_value_t parse_sum(parser_t* parser) {
  calc_value_t value = parse_product(parser);
  for (;;) {
    token_kind_t kind = parser->current.kind;
    if (kind != token_plus && kind != token_minus) return value;
    advance(parser);
    if (kind == token_plus)
      value += parse_product(parser);
    else
      value -= parse_product(parser);
  }
}

int parser_run(const char* text, calc_value_t* result, calc_error_t* error) {
  parser_t parser;
  calc_value_t value;
  lexer_init(&parser.lexer, text);
  parser.error = error;
  parser.failed = 0;
  advance(&parser);
  value = parse_sum(&parser);
  /* parse_sum stops at a token it cannot use: "2 3" ends at the 3, column 3. */
  if (!parser.failed && parser.current.kind != token_end)
    fail(&parser, parser.current.column,
         parser.current.kind == token_bad ? "unexpected character" : "operator expected");
  if (parser.failed) return -1;
  *result = value;
  return 0;
}
