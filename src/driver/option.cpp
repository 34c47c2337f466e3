// Option kinds and the option-set parse loop.
#include "driver/option.h"

#include "core/diag.h"

namespace zelkc {

// Compares text, not pointers: name_ is a std::string.
bool option_t::matches(const char* word) const { return name_ == word; }

int32_t option_t::fetch_value(arg_source_t& source, const char*& value) const {
  int32_t code = arg_ok;
  value = source.next_word(code);
  if (value != nullptr) return arg_ok;
  // Running out of words is a normal end between options but an error here, so arg_end must not
  // reach option_set_t::parse as it is.
  if (code == arg_end) {
    diag("missed value for \"%s\"\n", name());
    return arg_missed_value;
  }
  return code;
}

int32_t value_option_t::parse(arg_source_t& source) {
  // Checked before the value is fetched, so a repeat leaves the first value in place.
  if (present_) {
    diag("\"%s\" is already defined\n", name());
    return arg_already_defined;
  }
  const char* value = nullptr;
  int32_t code = fetch_value(source, value);
  if (code != arg_ok) return code;
  value_ = value;
  present_ = true;
  return arg_ok;
}

int32_t flag_option_t::parse(arg_source_t&) {
  if (present_) {
    diag("\"%s\" is already defined\n", name());
    return arg_already_defined;
  }
  present_ = true;
  return arg_ok;
}

int32_t number_option_t::parse(arg_source_t& source) {
  if (present_) {
    diag("\"%s\" is already defined\n", name());
    return arg_already_defined;
  }
  const char* value = nullptr;
  int32_t code = fetch_value(source, value);
  if (code != arg_ok) return code;
  // Accumulates in 64 bits and stops past max, so no run of digits can overflow.
  uint64_t n = 0;
  // With max 1024, "99999" goes 9, 99, 999, 9999 and stops there, the last digit unread.
  const char* p = value;
  while (*p >= '0' && *p <= '9' && n <= max_) n = n * 10 + static_cast<uint64_t>(*p++ - '0');
  // The three tests refuse, in order, a word with no leading digit (also the empty one), trailing
  // text as in "4x", and a number past the limit such as 1025.
  if (p == value || *p != '\0' || n > max_) {
    diag("invalid value for \"%s\": \"%s\" (a number from 0 to %u)\n", name(), value, max_);
    return arg_bad_number;
  }
  value_ = static_cast<unsigned>(n);
  present_ = true;
  return arg_ok;
}

int32_t list_option_t::parse(arg_source_t& source) {
  const char* value = nullptr;
  int32_t code = fetch_value(source, value);
  if (code != arg_ok) return code;
  values_.append_copy(value);
  return arg_ok;
}

int32_t response_option_t::parse(arg_source_t& source) {
  // The loop has already read the "@..." word; read it again to tokenize what follows '@'.
  source.push_back();
  int32_t code = arg_ok;
  const char* word = source.next_word(code);
  if (word == nullptr) return code;
  // For "@a b" the new source reads "a b" and the list takes "a"; a bare "@" leaves it empty,
  // which reports a missed value.
  text_source_t rest(word + 1);
  return list_option_t::parse(rest);
}

int32_t pair_option_t::parse(arg_source_t& source) {
  const char* word = nullptr;
  int32_t code = fetch_value(source, word);
  if (code != arg_ok) return code;
  // The next fetch may reuse the source's word buffer.
  std::string name = word;
  code = fetch_value(source, word);
  if (code != arg_ok) return code;
  // Reached only with both words in hand: "-a name" alone applies nothing.
  apply(name.c_str(), word);
  return arg_ok;
}

void option_set_t::register_options(std::initializer_list<option_t*> options) {
  for (option_t* o : options) options_.append(o);
}

int32_t option_set_t::parse(arg_source_t& source) {
  for (;;) {
    int32_t code = arg_ok;
    const char* word = source.next_word(code);
    // A null word means either the normal end, turned into arg_ok, or a source error, passed on.
    if (word == nullptr) return code == arg_end ? arg_ok : code;
    option_t* taker = nullptr;
    for (option_t* o : options_) {
      if (o->matches(word)) {
        taker = o;
        // The first registered match wins, so order matters if two options accept the same word.
        break;
      }
    }
    if (taker == nullptr) {
      diag("unknown cmd \"%s\"\n", word);
      return arg_unknown;
    }
    code = taker->parse(source);
    if (code != arg_ok) return code;
  }
}

}  // namespace zelkc
