// Option kinds (value, flag, list, response file, pair) and option_set_t, whose parse loop
// matches each word of an arg_source_t against its options in registration order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/growable_array.h"
#include "core/string_list.h"
#include "driver/arg_source.h"

namespace zelkc {

class option_t {
 public:
  explicit option_t(const char* name) : name_(name) {}
  virtual ~option_t() = default;
  option_t(const option_t&) = delete;
  option_t& operator=(const option_t&) = delete;

  // By default the word must equal the name exactly.
  virtual bool matches(const char* word) const;
  // Consumes the option's values; arg_ok or an error code (its message printed).
  [[nodiscard]] virtual int32_t parse(arg_source_t& source) = 0;
  virtual bool is_present() const = 0;
  const char* name() const { return name_.c_str(); }

 protected:
  // The next word as this option's value, whatever it looks like. At the end of the input
  // prints "missed value" and gives arg_missed_value; other codes are passed on.
  [[nodiscard]] int32_t fetch_value(arg_source_t& source, const char*& value) const;

 private:
  std::string name_;
};

// One value, given at most once (-f, -sf).
class value_option_t : public option_t {
 public:
  using option_t::option_t;
  int32_t parse(arg_source_t& source) override;
  bool is_present() const override { return present_; }
  const char* value() const { return value_.c_str(); }

 private:
  bool present_ = false;
  std::string value_;
};

// A switch, given at most once (-api, -pre, -c).
class flag_option_t : public option_t {
 public:
  using option_t::option_t;
  int32_t parse(arg_source_t& source) override;
  bool is_present() const override { return present_; }

 private:
  bool present_ = false;
};

// A decimal number from 0 to max, given at most once (-j). Only digits count: no sign, no
// blank, no other base, so every value that is not plainly a count is refused with its text.
class number_option_t : public option_t {
 public:
  number_option_t(const char* name, unsigned max) : option_t(name), max_(max) {}
  int32_t parse(arg_source_t& source) override;
  bool is_present() const override { return present_; }
  unsigned value() const { return value_; }

 private:
  unsigned max_;
  bool present_ = false;
  unsigned value_ = 0;
};

// Any number of values, kept in the order given (-d, -u, -i).
class list_option_t : public option_t {
 public:
  using option_t::option_t;
  int32_t parse(arg_source_t& source) override;
  bool is_present() const override { return values_.count() > 0; }
  const string_list_t& values() const { return values_; }

 protected:
  string_list_t values_;
};

// "@path": takes every word starting with '@' and keeps the first word of the rest of it
// (tokenized, so it may be quoted); anything after that word is ignored.
class response_option_t : public list_option_t {
 public:
  response_option_t() : list_option_t("@") {}
  bool matches(const char* word) const override { return word[0] == '@'; }
  int32_t parse(arg_source_t& source) override;
};

// A name and a value handed to apply at once, while the source is still being parsed
// (-a, -aa). Stores nothing.
class pair_option_t : public option_t {
 public:
  using option_t::option_t;
  int32_t parse(arg_source_t& source) override;
  bool is_present() const override { return true; }
  virtual void apply(const char* name, const char* value) = 0;
};

class option_set_t {
 public:
  option_set_t() : options_(8) {}
  // The set does not own the options; they must outlive it.
  void register_options(std::initializer_list<option_t*> options);
  // arg_ok when the source ended normally, otherwise the first error code.
  [[nodiscard]] int32_t parse(arg_source_t& source);

 private:
  ptr_vec_t<option_t> options_;
};

}  // namespace zelkc
