// named_table_t: heap records kept sorted by their leading string_t name, found by halving.
// The table owns its records; each record type defines its own copy and destruction.
#pragma once

#include <cstdint>
#include <utility>

#include "core/growable_array.h"
#include "core/string.h"

namespace zelkc {

// Record must have a public member `string_t name` and be copy-constructible.
template <typename Record>
class named_table_t {
 public:
  explicit named_table_t(uint32_t initial_capacity) : items_(initial_capacity) {}
  named_table_t(const named_table_t&) = delete;
  named_table_t& operator=(const named_table_t&) = delete;
  ~named_table_t() { clear(); }

  uint32_t count() const { return items_.count(); }
  Record& at(uint32_t index) { return *items_.slot(index); }
  const Record& at(uint32_t index) const { return *items_.at(index); }

  // Index of the record with that name, or count() when there is none.
  uint32_t find(const string_t& name) const {
    bool found = false;
    uint32_t at = search(name, found);
    return found ? at : items_.count();
  }
  Record* find_record(const string_t& name) {
    uint32_t i = find(name);
    return i == items_.count() ? nullptr : items_.slot(i);
  }
  const Record* find_record(const string_t& name) const {
    uint32_t i = find(name);
    return i == items_.count() ? nullptr : items_.at(i);
  }
  // A record of that name already there stays unchanged. Returns the record of that name.
  Record& insert_if_absent(const Record& key) {
    bool found = false;
    uint32_t at = search(key.name, found);
    if (!found) items_.insert_at(at, new Record(key));
    return *items_.slot(at);
  }
  // The same for a record that cannot be copied (one that owns a resource): it is moved in.
  Record& insert_if_absent(Record&& key) {
    bool found = false;
    uint32_t at = search(key.name, found);
    if (!found) items_.insert_at(at, new Record(std::move(key)));
    return *items_.slot(at);
  }
  Record& find_or_insert(const Record& key) { return insert_if_absent(key); }
  void remove(const string_t& name) {
    bool found = false;
    uint32_t at = search(name, found);
    if (found) remove_at(at);
  }
  void remove_at(uint32_t index) { delete items_.take_at(index); }
  void clear() {
    for (Record* r : items_) delete r;
    items_.clear_slots();
  }

 private:
  // Ends at the equal item (found) or at the insertion position.
  uint32_t search(const string_t& name, bool& found) const {
    uint32_t lo = 0, hi = items_.count();
    while (lo != hi) {
      uint32_t mid = (lo + hi) / 2;
      const string_t& m = items_.at(mid)->name;
      if (m.compare(name) < 0) {
        lo = mid + 1;
      } else if (name.compare(m) >= 0) {
        found = true;
        return mid;
      } else {
        hi = mid;
      }
    }
    found = false;
    return lo;
  }

  ptr_vec_t<Record> items_;
};

}  // namespace zelkc
