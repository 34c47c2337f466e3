// name_index_t: a lookup index over records that start with `string_t name` and never move,
// used by the tables that are searched by name on every step of a build.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>


namespace zelkc {

// Hash of a name, sixteen bytes at a step, each step one 64 x 64 -> 128-bit multiply whose
// halves are folded together (names are paths of a few dozen bytes, so most take one or two
// steps). The last bytes are read with fixed-size loads that overlap what came before when
// the name is long enough: a copy of a variable length would be a call, and reading its
// result back stalls. Equal names hash alike; the value has no meaning beyond this process.
inline uint64_t name_hash(std::string_view s) {
  __extension__ typedef unsigned __int128 wide_t;
  constexpr uint64_t k0 = 0xA0761D6478BD642Full;
  constexpr uint64_t k1 = 0xE7037ED1A0B428DBull;
  auto fold = [](uint64_t a, uint64_t b) {
    wide_t product = static_cast<wide_t>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
  };
  auto load8 = [](const char* at) {
    uint64_t w;
    std::memcpy(&w, at, 8);
    return w;
  };
  auto load4 = [](const char* at) {
    uint32_t w;
    std::memcpy(&w, at, 4);
    return uint64_t{w};
  };
  const char* p = s.data();
  size_t n = s.size();
  uint64_t seed = k0 ^ n;
  uint64_t a = 0, b = 0;
  if (n <= 16) {
    if (n >= 8) {
      a = load8(p);
      b = load8(p + n - 8);
    } else if (n >= 4) {
      a = load4(p);
      b = load4(p + n - 4);
    } else if (n != 0) {
      a = uint64_t{static_cast<unsigned char>(p[0])} << 16 |
          uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 | static_cast<unsigned char>(p[n - 1]);
    }
  } else {
    for (; n > 16; n -= 16, p += 16) seed = fold(load8(p) ^ k1, load8(p + 8) ^ seed);
    a = load8(p + n - 16);
    b = load8(p + n - 8);
  }
  return fold(k1 ^ s.size(), fold(a ^ k1, b ^ seed));
}

// Open addressing with linear probing. Each slot keeps its record's hash, so a probe compares
// names only when the hashes agree: no visit to a record's bytes on a mismatch. The index
// never owns the records; the caller inserts a name only after a find has missed it.
template <typename Record>
class name_index_t {
 public:
  Record* find(std::string_view name) const { return find(name, name_hash(name)); }

  Record* find(std::string_view name, uint64_t hash) const {
    if (count_ == 0) return nullptr;
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const slot_t& slot = slots_[i];
      if (slot.record == nullptr) return nullptr;
      if (slot.hash == hash && slot.record->name.view() == name) return slot.record;
    }
  }

  void insert(Record* record) { insert(record, name_hash(record->name.view())); }

  void insert(Record* record, uint64_t hash) {
    if ((count_ + 1) * 2 > capacity_) grow(capacity_ == 0 ? 1024 : capacity_ * 2);
    place(record, hash);
    ++count_;
  }

  void clear() {
    slots_.reset();
    capacity_ = 0;
    mask_ = 0;
    count_ = 0;
  }

  size_t size() const { return count_; }

  template <typename F>
  void for_each(F&& f) const {
    for (size_t i = 0; i < capacity_; ++i)
      if (slots_[i].record != nullptr) f(*slots_[i].record);
  }

 private:
  struct slot_t {
    uint64_t hash = 0;
    Record* record = nullptr;
  };

  void place(Record* record, uint64_t hash) {
    size_t i = hash & mask_;
    while (slots_[i].record != nullptr) i = (i + 1) & mask_;
    slots_[i] = slot_t{hash, record};
  }

  void grow(size_t capacity) {
    std::unique_ptr<slot_t[]> old = std::move(slots_);
    size_t old_capacity = capacity_;
    slots_ = std::make_unique<slot_t[]>(capacity);
    capacity_ = capacity;
    mask_ = capacity - 1;
    for (size_t i = 0; i < old_capacity; ++i)
      if (old[i].record != nullptr) place(old[i].record, old[i].hash);
  }

  std::unique_ptr<slot_t[]> slots_;
  size_t capacity_ = 0;  // a power of two, or 0
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace zelkc
