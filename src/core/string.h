// string_t: the one text type of zelkc, with its own capacity rule (64-byte steps below
// 1024 bytes, 10240-byte steps from there on). Used by every other unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zelkc {

class string_t {
 public:
  // Buffer size for a text of n bytes including its NUL.
  static constexpr uint32_t capacity_for(uint64_t n) {
    return n < 1024 ? static_cast<uint32_t>((n + 63) / 64 * 64)
                    : static_cast<uint32_t>((n + 10239) / 10240 * 10240);
  }

  string_t();
  string_t(const char* text);  // NOLINT: implicit on purpose, texts are strings
  string_t(const char* text, uint32_t count);
  explicit string_t(std::string_view text);
  string_t(const string_t& other);
  string_t(string_t&& other) noexcept;
  string_t& operator=(const string_t& other);
  string_t& operator=(string_t&& other) noexcept;
  string_t& operator=(const char* text);
  virtual ~string_t();

  uint32_t length() const { return length_; }
  uint32_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }
  const char* text() const { return text_; }
  const char* c_str() const { return text_; }
  std::string_view view() const { return {text_, length_}; }

  void assign(const char* text);
  void assign(const string_t& other) { assign(other.text_); }
  // Copies count bytes from source + offset; the caller keeps them within the source. A short
  // text into a buffer with room for it, as most names are copied, goes in place.
  void assign_part(const char* source, uint32_t offset, uint32_t count) {
    if (count - 1 < short_text && count < capacity_) {
      copy_short(text_, source + offset, count);
      length_ = count;
      text_[count] = '\0';
      return;
    }
    assign_part_other(source, offset, count);
  }
  void assign_part(const string_t& source, uint32_t offset, uint32_t count) {
    assign_part(source.text_, offset, count);
  }
  // Copies exactly count bytes (which may be followed by anything in the source).
  void assign_bytes(const char* bytes, uint32_t count) { assign_part(bytes, 0, count); }

  void append(const char* text);
  void append(const string_t& other);
  void append_bytes(const char* bytes, uint32_t count);
  void append(char c);

  char at(uint32_t position) const { return text_[position]; }
  // Storing NUL cuts the string at that position.
  void set_at(uint32_t position, char c);
  void clear() { assign_part(text_, 0, 0); }
  void to_lower();

  // -1, 0 or 1 by unsigned bytes; a prefix sorts first.
  int compare(const char* other) const;
  int compare(const string_t& other) const;
  static bool less(const string_t& a, const string_t& b) { return a.compare(b) < 0; }

  bool operator==(const string_t& other) const { return compare(other) == 0; }
  bool operator==(const char* other) const { return compare(other) == 0; }
  bool operator<(const string_t& other) const { return compare(other) < 0; }

 private:
  static constexpr uint32_t short_text = 32;
  // Copies n bytes, 1 to short_text, in a few word-sized moves (overlapping each other when n
  // is no multiple of one): every load comes before every store, so from and to may overlap
  // as for memmove.
  static void copy_short(char* to, const char* from, uint32_t n) {
    if (n >= 16) {
      uint64_t a, b, c, d;
      std::memcpy(&a, from, 8);
      std::memcpy(&b, from + 8, 8);
      std::memcpy(&c, from + n - 16, 8);
      std::memcpy(&d, from + n - 8, 8);
      std::memcpy(to, &a, 8);
      std::memcpy(to + 8, &b, 8);
      std::memcpy(to + n - 16, &c, 8);
      std::memcpy(to + n - 8, &d, 8);
    } else if (n >= 8) {
      uint64_t a, b;
      std::memcpy(&a, from, 8);
      std::memcpy(&b, from + n - 8, 8);
      std::memcpy(to, &a, 8);
      std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
      uint32_t a, b;
      std::memcpy(&a, from, 4);
      std::memcpy(&b, from + n - 4, 4);
      std::memcpy(to, &a, 4);
      std::memcpy(to + n - 4, &b, 4);
    } else {
      char a = from[0], b = from[n / 2], c = from[n - 1];
      to[0] = a;
      to[n / 2] = b;
      to[n - 1] = c;
    }
  }
  // assign_part for an empty text, a long one, or one that needs a new buffer.
  void assign_part_other(const char* source, uint32_t offset, uint32_t count);
  void grow_to(uint32_t new_capacity);

  char* text_;
  uint32_t length_;
  uint32_t capacity_;
};

// How many blocks of short string buffers the process has made so far (0 where every buffer
// is malloc's): for tests of their reuse.
size_t string_buffer_blocks();

}  // namespace zelkc
