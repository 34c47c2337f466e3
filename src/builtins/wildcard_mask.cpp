// wildcard_mask_t: compiling a pattern into its node chain, and the single left-to-right
// walk that matches a text, going back only to the most recent star.
#include "builtins/wildcard_mask.h"

#include <cctype>
#include <cstddef>

namespace zelkc {

namespace {
// Nodes are linked by index: next and step say how the walk goes on, back and back_step where it
// resumes when the next node rejects a byte. compile closes the chain with a literal NUL node, and
// match only follows the links, so one compiled mask serves many texts. The folding choice is
// stored with the chain because pattern and text must be folded alike.
char fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

wildcard_mask_t::wildcard_mask_t() { nodes_.push_back(node_t{kind_t::head, '\0'}); }

void wildcard_mask_t::compile(const char* pattern, bool fold_case) {
  fold_case_ = fold_case;
  nodes_.clear();
  nodes_.push_back(node_t{kind_t::head, '\0'});
  if (pattern == nullptr) pattern = "";
  int32_t last = 0;
  int32_t star = none;
  int32_t counter = 0;
  for (const char* p = pattern;; ++p) {
    const char c = fold_case ? fold(*p) : *p;
    const int32_t index = static_cast<int32_t>(nodes_.size());
    if (c == '*') {
      node_t s{kind_t::star, '\0'};
      s.back = index;
      // A star whose next node rejects takes one more byte and stays current.
      s.back_step = 1;
      nodes_.push_back(s);
      nodes_[static_cast<std::size_t>(last)].next = index;
      nodes_[static_cast<std::size_t>(last)].step = 0;
      star = index;
      counter = 0;
    } else {
      node_t n{c == '?' ? kind_t::one_char : kind_t::literal, c == '?' ? '\0' : c};
      if (star != none) {
        n.back = star;
        // The k-th node after a star gets 1 - k, so the retry starts one byte past the previous
        // attempt. With "*abc" on "ababc", c rejects at position 2 while b is current; its -1
        // resumes the star at position 1.
        n.back_step = counter--;
      }
      nodes_.push_back(n);
      nodes_[static_cast<std::size_t>(last)].next = index;
      nodes_[static_cast<std::size_t>(last)].step = c == '\0' ? 0 : 1;
    }
    last = index;
    if (c == '\0') break;
  }
}

bool wildcard_mask_t::accepts(const node_t& n, char c) {
  switch (n.kind) {
    case kind_t::star:
      return true;
    case kind_t::one_char:
      return c != '\0';
    case kind_t::literal:
      return c == n.c;
    case kind_t::head:
      break;
  }
  return false;
}

bool wildcard_mask_t::match(const char* text) const {
  // A chain without its end node was never compiled.
  bool matched = text != nullptr && nodes_.size() > 1;
  std::size_t position = 0;
  int32_t current = 0;
  while (matched) {
    const node_t& n = nodes_[static_cast<std::size_t>(current)];
    const char c = fold_case_ ? fold(text[position]) : text[position];
    if (n.next == none) {
      matched = c == '\0';
      break;
    }
    if (accepts(nodes_[static_cast<std::size_t>(n.next)], c)) {
      if (c == '\0' && n.step != 0) {
        matched = false;
      } else {
        current = n.next;
        position += static_cast<std::size_t>(n.step);
      }
    } else if (n.back == none || (c == '\0' && n.back_step > 0)) {
      // At the NUL a star has no byte left to take, and a step forward would leave the text.
      matched = false;
    } else {
      current = n.back;
      position = static_cast<std::size_t>(static_cast<int64_t>(position) + n.back_step);
    }
  }
  return matched;
}

}  // namespace zelkc
