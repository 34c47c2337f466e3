// wildcard_mask_t: a pattern of '*', '?' and ordinary bytes compiled into a chain of nodes,
// matched against whole texts. Used by the file searches for their masks and exclusions.
#pragma once

#include <cstdint>
#include <vector>

namespace zelkc {

class wildcard_mask_t {
 public:
  // A mask that was never compiled holds only its head and matches nothing.
  wildcard_mask_t();

  // Replaces the chain with one built from pattern. With fold_case, the pattern and every
  // text matched later are passed through tolower.
  void compile(const char* pattern, bool fold_case = false);

  // True when the whole text matches the whole pattern: '*' stands for any run of bytes
  // (separators included, possibly none), '?' for exactly one byte. Null never matches.
  bool match(const char* text) const;

 private:
  enum class kind_t : uint8_t { head, star, one_char, literal };
  static constexpr int32_t none = -1;

  struct node_t {
    kind_t kind;
    char c;                 // the byte a literal accepts (NUL for the end node)
    int32_t next = none;    // index in nodes_
    int32_t step = 0;       // position advance when next accepts
    int32_t back = none;    // the star to return to when next rejects
    int32_t back_step = 0;  // added to the position when going back
  };

  static bool accepts(const node_t& n, char c);

  std::vector<node_t> nodes_;  // nodes_[0] is the head
  bool fold_case_ = false;
};

}  // namespace zelkc
