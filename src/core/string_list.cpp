// string_list_t: copies in, deletes on the way out.
#include "core/string_list.h"

#include <cstring>

#include "core/alloc.h"

namespace zelkc {

// Holds strings through pointers and deletes them itself: texts come in as copies, and removing or
// clearing frees them. Between lists, and between a list and a pool, mostly the pointers move, and
// the slots left behind are dropped without a delete, so each string keeps one owner. A pool
// filled by move_items_to feeds append_new_copy with string objects to reuse.
string_list_t::~string_list_t() { clear(); }

void string_list_t::insert_copy_at(uint32_t index, const string_t& s) {
  // The same string as an empty one assigned the text (capacity for its length, not the
  // source's), made with one allocation instead of two.
  auto* copy = new string_t(s.text());
  items_.insert_at(index, copy);
}

void string_list_t::append_copy(const char* s) {
  auto* copy = new string_t(s);
  items_.append(copy);
}

void string_list_t::append_new_copy(const char* text, uint32_t length, string_pool_t& pool) {
  if (pool.items_.count() == 0) {
    items_.append(new string_t(text, length));
    return;
  }
  // Only the string object is reused: the move assignment below swaps buffers, and the temporary
  // frees the old one.
  string_t* s = pool.items_.take_at(pool.items_.count() - 1);
  items_.append(s);
  *s = string_t(text, length);
}

// Goes backwards because the pool is drawn from its end: a, b, c is stored as c, b, a, so a is
// reused first.
void string_list_t::move_items_to(string_pool_t& pool) {
  for (uint32_t i = items_.count(); i > 0; --i) pool.items_.append(items_.slot(i - 1));
  items_.clear_slots();
}

void string_pool_t::clear() {
  for (string_t* s : items_) delete s;
  items_.clear_slots();
}

// Fills this list from position next on; displaced strings stay in from. With x, y, z here, next 1
// and a, b, c in from, this becomes x, a, b, c, from keeps y, z, and next ends at 4.
void string_list_t::take_items_from(string_list_t& from, uint32_t& next) {
  uint32_t kept = 0;  // from's slots that hold a string afterwards
  for (uint32_t i = 0; i < from.items_.count(); ++i) {
    string_t* s = from.items_.slot(i);
    if (std::memchr(s->text(), '\0', s->length()) != nullptr) {
      // A copy would end at the NUL: copy, as put into a list.
      const char* text = s->text();
      if (next < items_.count()) {
        items_.slot(next)->assign_part(text, 0, to_u32(std::strlen(text)));
      } else {
        items_.append(new string_t(text));
      }
      from.items_.slot(kept++) = s;
    } else if (next < items_.count()) {
      from.items_.slot(kept++) = items_.slot(next);
      items_.slot(next) = s;
    } else {
      items_.append(s);
    }
    ++next;
  }
  from.items_.drop_slots_from(kept);
}

void string_list_t::move_tail_to(uint32_t index, string_list_t& other) {
  for (uint32_t i = index; i < items_.count(); ++i) other.items_.append(items_.slot(i));
  items_.drop_slots_from(index);
}

void string_list_t::append_all(const string_list_t& other) {
  if (&other == this) {
    string_list_t copy(other);
    append_all(copy);
    return;
  }
  for (const string_t& s : other) append_copy(s);
}

void string_list_t::remove_at(uint32_t index) { delete items_.take_at(index); }

// Compacts in order; the leftover end slots hold pointers already moved down or deleted, so they
// are taken off without a delete.
void string_list_t::remove_empty_strings() {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < items_.count(); ++i) {
    string_t* s = items_.slot(i);
    if (s->length() == 0)
      delete s;
    else
      items_.slot(kept++) = s;
  }
  while (items_.count() > kept) items_.take_at(items_.count() - 1);
}

void string_list_t::clear() {
  for (string_t* s : items_) delete s;
  items_.clear_slots();
}

void string_list_t::assign(const string_list_t& other) {
  // Clearing first would delete the very strings to be copied.
  if (&other == this) return;
  clear();
  for (const string_t& s : other) append_copy(s);
}

bool string_list_t::operator==(const string_list_t& other) const {
  if (count() != other.count()) return false;
  for (uint32_t i = 0; i < count(); ++i)
    if (at(i).compare(other.at(i)) != 0) return false;
  return true;
}

}  // namespace zelkc
