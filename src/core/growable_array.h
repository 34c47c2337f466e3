// growable_array_t: the array shape shared by ptr_vector_t, string_list_t, named_table_t and
// the other growable arrays of zelkc (capacity doubles when full). It owns only its slots.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/alloc.h"

namespace zelkc {

template <typename T>
class growable_array_t {
  static_assert(std::is_trivially_copyable_v<T>, "slots are moved with memcpy");

 public:
  // The slots come with the first item: most records of a large build never hold one.
  explicit growable_array_t(uint32_t initial_capacity = 16)
      : capacity_(initial_capacity == 0 ? 1 : initial_capacity), count_(0), items_(nullptr) {}
  growable_array_t(const growable_array_t& other) : growable_array_t(other.capacity_) {
    assign(other);
  }
  growable_array_t& operator=(const growable_array_t& other) {
    assign(other);
    return *this;
  }
  growable_array_t(growable_array_t&& other) noexcept
      : capacity_(other.capacity_), count_(other.count_), items_(other.items_) {
    other.capacity_ = 0;
    other.count_ = 0;
    other.items_ = nullptr;
  }
  growable_array_t& operator=(growable_array_t&&) = delete;
  ~growable_array_t() { std::free(items_); }

  uint32_t count() const { return count_; }
  uint32_t capacity() const { return capacity_; }
  bool empty() const { return count_ == 0; }
  const T& at(uint32_t index) const { return items_[index]; }
  T& slot(uint32_t index) { return items_[index]; }
  const T& operator[](uint32_t index) const { return items_[index]; }
  T& operator[](uint32_t index) { return items_[index]; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + count_; }
  T* begin() { return items_; }
  T* end() { return items_ + count_; }

  // index may be 0 .. count; returns the new count.
  uint32_t insert_at(uint32_t index, T item) {
    if (items_ == nullptr && capacity_ != 0) items_ = allocate(capacity_);
    if (count_ == capacity_) {
      // A moved-from array has no slots at all; doubling zero would stay zero.
      uint32_t new_capacity = capacity_ == 0 ? 16 : to_u32(uint64_t{capacity_} * 2);
      T* fresh = allocate(new_capacity);
      if (index != 0) std::memcpy(fresh, items_, sizeof(T) * index);
      fresh[index] = item;
      if (count_ != index)
        std::memcpy(fresh + index + 1, items_ + index, sizeof(T) * (count_ - index));
      std::free(items_);
      items_ = fresh;
      capacity_ = new_capacity;
    } else {
      if (count_ != index)
        std::memmove(items_ + index + 1, items_ + index, sizeof(T) * (count_ - index));
      items_[index] = item;
    }
    return ++count_;
  }
  uint32_t append(T item) { return insert_at(count_, item); }

  // Takes the slot out and returns what it held; items above it move down one slot.
  T take_at(uint32_t index) {
    T item = items_[index];
    std::memmove(items_ + index, items_ + index + 1, sizeof(T) * (count_ - index - 1));
    --count_;
    return item;
  }
  // Drops every slot; the capacity is kept.
  void clear_slots() { count_ = 0; }
  void swap(growable_array_t& other) noexcept {
    std::swap(capacity_, other.capacity_);
    std::swap(count_, other.count_);
    std::swap(items_, other.items_);
  }
  // Drops the slots from n on (n at most count); the capacity is kept.
  void drop_slots_from(uint32_t n) { count_ = n; }
  // Grows at once to the capacity that appending up to n items would reach by doubling, so a
  // caller that knows how many come skips the steps between.
  void reserve_for(uint32_t n) {
    if (n <= capacity_) return;
    uint64_t new_capacity = capacity_ == 0 ? 16 : capacity_;
    while (new_capacity < n) new_capacity *= 2;
    T* fresh = allocate(to_u32(new_capacity));
    if (count_ != 0) std::memcpy(fresh, items_, sizeof(T) * count_);
    std::free(items_);
    items_ = fresh;
    capacity_ = to_u32(new_capacity);
  }

  // Grows at once to exactly n slots (when it has fewer), for a caller that fills them all and
  // then appends rarely, if ever.
  void reserve_exact(uint32_t n) {
    if (n <= capacity_ && (items_ != nullptr || n == 0)) return;
    if (n < capacity_) n = capacity_;
    T* fresh = allocate(n);
    if (count_ != 0) std::memcpy(fresh, items_, sizeof(T) * count_);
    std::free(items_);
    items_ = fresh;
    capacity_ = n;
  }

  void assign(const growable_array_t& other) {
    if (&other == this) return;
    if (capacity_ < other.capacity_) {
      std::free(items_);
      items_ = allocate(other.capacity_);
      capacity_ = other.capacity_;
    } else if (items_ == nullptr && other.count_ != 0) {
      items_ = allocate(capacity_);
    }
    count_ = other.count_;
    if (count_ != 0) std::memcpy(items_, other.items_, sizeof(T) * count_);
  }

 private:
  static T* allocate(uint32_t n) {
    return static_cast<T*>(checked_malloc(sizeof(T) * uint64_t{n}));
  }

  uint32_t capacity_;
  uint32_t count_;
  T* items_;  // null until the first item, and in a moved-from array
};

// The pointer vector: owns its slot array, never what the slots point to.
template <typename T>
using ptr_vec_t = growable_array_t<T*>;
using ptr_vector_t = growable_array_t<void*>;

}  // namespace zelkc
