// string_list_t: an ordered list of texts that owns its strings (every add stores a copy).
#pragma once

#include <cstdint>

#include "core/growable_array.h"
#include "core/string.h"

namespace zelkc {

class string_list_t;

// Strings taken from a list that is about to be refilled, handed back to it in their old order
// by the pooled append_copy, so a list refilled with items of much the same lengths on every
// evaluation keeps its string objects and buffers. Owns what it holds until handed out; what a
// refill did not use stays for the next one (behind the strings the list gives it then), so a
// list that is shorter one time and longer the next makes and frees no strings.
class string_pool_t {
 public:
  string_pool_t() : items_(16) {}
  string_pool_t(const string_pool_t&) = delete;
  string_pool_t& operator=(const string_pool_t&) = delete;
  ~string_pool_t() { clear(); }

  uint32_t count() const { return items_.count(); }
  // Deletes the strings not handed out.
  void clear();

 private:
  friend class string_list_t;
  // A stack: the next string handed out is the last one. A list's strings go on in reverse
  // order, on top of those left from before, so no string moves but the ones that come.
  ptr_vec_t<string_t> items_;
};

class string_list_t {
 public:
  string_list_t() : items_(16) {}
  // A list that starts with room for fewer items, for a record that keeps a list of its own
  // and is made by the ten thousand (the slots still come with the first item).
  explicit string_list_t(uint32_t initial_capacity) : items_(initial_capacity) {}
  string_list_t(const string_list_t& other) : items_(16) { assign(other); }
  string_list_t& operator=(const string_list_t& other) {
    assign(other);
    return *this;
  }
  string_list_t(string_list_t&& other) noexcept = default;
  string_list_t& operator=(string_list_t&&) = delete;
  ~string_list_t();

  uint32_t count() const { return items_.count(); }
  bool empty() const { return items_.count() == 0; }
  uint32_t capacity() const { return items_.capacity(); }
  const string_t& at(uint32_t index) const { return *items_.at(index); }
  string_t& at(uint32_t index) { return *items_.slot(index); }
  const string_t& operator[](uint32_t index) const { return *items_.at(index); }

  void insert_copy_at(uint32_t index, const string_t& s);
  void append_copy(const string_t& s) { insert_copy_at(items_.count(), s); }
  void append_copy(const char* s);
  // As append_copy(text) for a text of length bytes with no NUL among them, reusing the
  // pool's next string; its buffer is kept only when the capacity rule gives the same size.
  void append_copy(const char* text, uint32_t length, string_pool_t& pool) {
    // The common case in place: a query's list refilled with names of much the same lengths.
    uint32_t left = pool.items_.count();
    if (left != 0) {
      string_t* s = pool.items_.at(left - 1);
      if (s->capacity() == string_t::capacity_for(uint64_t{length} + 1)) {
        pool.items_.drop_slots_from(left - 1);
        items_.append(s);
        s->assign_bytes(text, length);
        return;
      }
    }
    append_new_copy(text, length, pool);
  }
  // Empties the list, moving its strings in order into the pool, ahead of those it still holds.
  void move_items_to(string_pool_t& pool);
  // Fills the list from position next on with from's items, as copying them would (each up to
  // its first NUL), but by taking the string objects themselves: an item for a position this
  // list already has trades places with the string there, the others move over. from is left
  // holding the strings it got in exchange (any texts), and next is past the items taken. For
  // lists that nothing reads again (a call's result): no text is copied, no string made.
  void take_items_from(string_list_t& from, uint32_t& next);
  // Moves the strings from position index on to the end of other (as they are).
  void move_tail_to(uint32_t index, string_list_t& other);
  void swap(string_list_t& other) noexcept { items_.swap(other.items_); }
  void append_all(const string_list_t& other);
  void remove_at(uint32_t index);
  void remove_first() {
    if (!empty()) remove_at(0);
  }
  void remove_last() {
    if (!empty()) remove_at(count() - 1);
  }
  void remove_empty_strings();
  void clear();
  void assign(const string_list_t& other);

  bool operator==(const string_list_t& other) const;

  class iterator_t {
   public:
    explicit iterator_t(string_t* const* p) : p_(p) {}
    const string_t& operator*() const { return **p_; }
    iterator_t& operator++() {
      ++p_;
      return *this;
    }
    bool operator!=(const iterator_t& o) const { return p_ != o.p_; }

   private:
    string_t* const* p_;
  };
  iterator_t begin() const { return iterator_t(items_.begin()); }
  iterator_t end() const { return iterator_t(items_.end()); }

 private:
  // append_copy from the pool when its next string's buffer has another size.
  void append_new_copy(const char* text, uint32_t length, string_pool_t& pool);

  ptr_vec_t<string_t> items_;
};

}  // namespace zelkc
