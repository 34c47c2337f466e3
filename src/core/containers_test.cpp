// Tests of the growable arrays, string_list_t and named_table_t: growth, order, ownership and
// the binary search.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/growable_array.h"
#include "core/named_table.h"
#include "core/string_list.h"

namespace zelkc {
namespace {

std::vector<int> values(const ptr_vec_t<int>& v) {
  std::vector<int> out;
  for (int* p : v) out.push_back(*p);
  return out;
}

std::vector<std::string> texts(const string_list_t& list) {
  std::vector<std::string> out;
  for (const string_t& s : list) out.emplace_back(s.view());
  return out;
}

TEST(PtrVector, SeventeenthInsertDoublesTheCapacityAndKeepsTheOrder) {
  int items[40];
  for (int i = 0; i < 40; ++i) items[i] = i;
  ptr_vec_t<int> v;
  EXPECT_EQ(v.capacity(), 16u);
  EXPECT_EQ(v.count(), 0u);
  for (int i = 0; i < 16; ++i) v.append(&items[i]);
  EXPECT_EQ(v.capacity(), 16u);
  EXPECT_EQ(v.append(&items[16]), 17u);
  EXPECT_EQ(v.capacity(), 32u);
  std::vector<int> expected;
  for (int i = 0; i < 17; ++i) expected.push_back(i);
  EXPECT_EQ(values(v), expected);
  EXPECT_EQ(v.at(16), &items[16]);  // the pointers themselves, not copies
}

TEST(PtrVector, InsertAtAnyIndexShiftsTheItemsAboveIt) {
  int items[40];
  for (int i = 0; i < 40; ++i) items[i] = i;
  // Both paths: room in place (count < capacity) and growth (count == capacity).
  for (uint32_t fill : {5u, 16u}) {
    for (uint32_t index : {0u, 2u, fill}) {
      SCOPED_TRACE(testing::Message() << "fill " << fill << ", index " << index);
      ptr_vec_t<int> v;
      std::vector<int> expected;
      for (uint32_t i = 0; i < fill; ++i) {
        v.append(&items[i]);
        expected.push_back(static_cast<int>(i));
      }
      EXPECT_EQ(v.insert_at(index, &items[39]), fill + 1);
      expected.insert(expected.begin() + index, 39);
      EXPECT_EQ(values(v), expected);
    }
  }
}

TEST(PtrVector, AssignSharesThePointersAndAdoptsALargerCapacity) {
  int a = 1, b = 2, c = 3;
  ptr_vec_t<int> big(64);
  big.append(&a);
  big.append(&b);
  ptr_vec_t<int> small;
  small.append(&c);
  small.assign(big);
  EXPECT_EQ(small.capacity(), 64u);
  EXPECT_EQ(small.count(), 2u);
  EXPECT_EQ(small.at(0), &a);
  EXPECT_EQ(small.at(1), &b);

  ptr_vec_t<int> larger(128);
  larger.assign(big);
  EXPECT_EQ(larger.capacity(), 128u);  // never shrinks
  larger.assign(larger);
  EXPECT_EQ(values(larger), (std::vector<int>{1, 2}));
}

TEST(PtrVector, MovedFromArrayCanStillGrow) {
  int a = 1, b = 2;
  ptr_vec_t<int> v;
  v.append(&a);
  ptr_vec_t<int> taken(std::move(v));
  EXPECT_EQ(values(taken), std::vector<int>{1});
  v.append(&b);  // NOLINT(bugprone-use-after-move): a moved-from array is empty and usable
  EXPECT_EQ(values(v), std::vector<int>{2});
}

TEST(StringList, StoresCopiesItOwns) {
  string_list_t list;
  string_t source("first");
  list.append_copy(source);
  list.append_copy("second");
  source.assign("changed");
  list.insert_copy_at(0, source);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"changed", "first", "second"}));
  EXPECT_NE(list.at(0).text(), source.text());

  string_list_t copy(list);
  copy.at(0).assign("edited");
  EXPECT_EQ(list.at(0).view(), "changed");
  copy = copy;
  copy = list;
  EXPECT_EQ(texts(copy), texts(list));
}

TEST(StringList, RemovalsKeepTheOrderOfTheRest) {
  string_list_t list;
  for (const char* s : {"", "a", "", "", "b", "c", ""}) list.append_copy(s);
  list.remove_empty_strings();
  EXPECT_EQ(texts(list), (std::vector<std::string>{"a", "b", "c"}));
  list.remove_at(1);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"a", "c"}));
  list.remove_first();
  list.remove_last();
  EXPECT_EQ(list.count(), 0u);

  list.remove_first();  // on an empty list: nothing
  list.remove_last();
  list.remove_empty_strings();
  EXPECT_EQ(list.count(), 0u);
}

TEST(StringList, ClearKeepsTheCapacityAndTheListStaysUsable) {
  string_list_t list;
  for (int i = 0; i < 20; ++i) list.append_copy(std::to_string(i).c_str());
  EXPECT_EQ(list.capacity(), 32u);
  list.clear();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(list.capacity(), 32u);
  list.append_copy("again");
  list.append_all(list);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"again", "again"}));

  string_list_t moved(std::move(list));
  list.append_copy("after move");  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(texts(list), std::vector<std::string>{"after move"});
  EXPECT_EQ(moved.count(), 2u);
}

TEST(PtrVector, ReserveExactGivesThatManySlotsAndKeepsTheItems) {
  int x = 0;
  ptr_vec_t<int> v;
  v.reserve_exact(3);
  EXPECT_EQ(v.capacity(), 16u);  // never below the capacity the array was made with
  v.append(&x);
  v.reserve_exact(73);
  EXPECT_EQ(v.capacity(), 73u);
  EXPECT_EQ(values(v), std::vector<int>{0});
  v.reserve_exact(20);
  EXPECT_EQ(v.capacity(), 73u);
  for (int i = 1; i < 74; ++i) v.append(&x);
  EXPECT_EQ(v.capacity(), 146u);
  EXPECT_EQ(v.count(), 74u);
}

TEST(PtrVector, ReserveForReachesTheCapacityDoublingWouldReach) {
  int x = 0;
  ptr_vec_t<int> v;
  v.append(&x);
  v.reserve_for(51);
  EXPECT_EQ(v.capacity(), 64u);
  EXPECT_EQ(values(v), std::vector<int>{0});
  v.reserve_for(10);
  EXPECT_EQ(v.capacity(), 64u);
  ptr_vec_t<int> moved(std::move(v));
  v.reserve_for(3);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(v.capacity(), 16u);
}

TEST(StringList, RefillFromAPoolReusesTheStringsInOrderUnderTheCapacityRule) {
  string_list_t list;
  list.append_copy("short");
  list.append_copy(std::string(100, 'x').c_str());
  list.append_copy("dropped");
  const string_t* first = &list.at(0);
  const string_t* second = &list.at(1);

  string_pool_t pool;
  list.move_items_to(pool);
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(pool.count(), 3u);
  // Same step: the object and its buffer stay. A text of another step gets a fresh buffer of
  // its own size, as a new copy would; the bytes are taken only up to the given length.
  list.append_copy("other", 5, pool);
  list.append_copy("tiny!!", 4, pool);
  EXPECT_EQ(&list.at(0), first);
  EXPECT_EQ(&list.at(1), second);
  EXPECT_EQ(list.at(0).capacity(), 64u);
  EXPECT_EQ(list.at(1).capacity(), 64u);
  EXPECT_EQ(pool.count(), 1u);
  pool.clear();  // deletes "dropped"
  list.append_copy("new", 3, pool);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"other", "tiny", "new"}));
  EXPECT_EQ(list.at(1).length(), 4u);

  // A second round with nothing handed out yet starts the pool afresh.
  list.move_items_to(pool);
  list.append_copy("", 0, pool);
  EXPECT_EQ(texts(list), std::vector<std::string>{""});
  EXPECT_EQ(&list.at(0), first);
  EXPECT_EQ(pool.count(), 2u);
}

// A refill shorter than the last one leaves strings in the pool; the next refill takes the
// list's own strings first, then those.
TEST(StringList, PoolKeepsWhatARefillLeftBehindTheNextListsStrings) {
  string_list_t list;
  for (const char* t : {"a", "b", "c"}) list.append_copy(t);
  std::vector<const string_t*> made;
  for (const string_t& item : list) made.push_back(&item);
  string_pool_t pool;
  list.move_items_to(pool);
  list.append_copy("x", 1, pool);
  EXPECT_EQ(pool.count(), 2u);  // b and c are left
  list.move_items_to(pool);
  EXPECT_EQ(pool.count(), 3u);
  for (const char* t : {"p", "q", "r", "s"}) list.append_copy(t, 1, pool);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"p", "q", "r", "s"}));
  EXPECT_EQ(&list.at(0), made[0]);
  EXPECT_EQ(&list.at(1), made[1]);
  EXPECT_EQ(&list.at(2), made[2]);
  EXPECT_EQ(pool.count(), 0u);
}

// Taking a list's items trades string objects instead of copying texts; an item with a NUL
// inside is copied up to it, as every copy into a list is.
TEST(StringList, TakingItemsTradesStringsAndCopiesThoseWithANul) {
  string_list_t out;
  for (const char* t : {"p", "q"}) out.append_copy(t);
  string_list_t from;
  for (const char* t : {"a", "b", "d"}) from.append_copy(t);
  from.at(1) = string_t("b\0c", 3);
  const string_t* a = &from.at(0);
  const string_t* with_nul = &from.at(1);
  const string_t* d = &from.at(2);
  const string_t* q = &out.at(1);
  uint32_t next = 1;
  out.take_items_from(from, next);
  EXPECT_EQ(next, 4u);
  EXPECT_EQ(texts(out), (std::vector<std::string>{"p", "a", "b", "d"}));
  EXPECT_EQ(&out.at(1), a);
  EXPECT_EQ(&out.at(3), d);
  EXPECT_EQ(out.at(2).length(), 1u);
  // from holds what it got back: q for a, its own string with the NUL.
  ASSERT_EQ(from.count(), 2u);
  EXPECT_EQ(&from.at(0), q);
  EXPECT_EQ(&from.at(1), with_nul);

  string_list_t tail;
  out.move_tail_to(2, tail);
  EXPECT_EQ(texts(out), (std::vector<std::string>{"p", "a"}));
  EXPECT_EQ(texts(tail), (std::vector<std::string>{"b", "d"}));
  EXPECT_EQ(&tail.at(1), d);
}

// A record that counts its live copies, so the tests see every delete the table does.
struct counted_record_t {
  static int live;
  string_t name;
  int value = 0;
  counted_record_t(const char* n, int v) : name(n), value(v) { ++live; }
  counted_record_t(const counted_record_t& o) : name(o.name), value(o.value) { ++live; }
  ~counted_record_t() { --live; }
};
int counted_record_t::live = 0;

std::vector<std::string> names(const named_table_t<counted_record_t>& t) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < t.count(); ++i) out.emplace_back(t.at(i).name.view());
  return out;
}

TEST(NamedTable, KeepsRecordsSortedAndFindsThemByHalving) {
  counted_record_t::live = 0;
  {
    named_table_t<counted_record_t> table(4);
    EXPECT_EQ(table.find("anything"), 0u);  // empty: count
    std::vector<std::string> keys;
    for (int i = 0; i < 100; ++i) keys.push_back("k" + std::to_string(i * 7 % 100));
    keys.push_back("\xE9t\xE9");
    keys.push_back("Zed");
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    for (const std::string& k : keys) table.insert_if_absent(counted_record_t(k.c_str(), 1));
    EXPECT_EQ(counted_record_t::live, 102);

    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());  // char_traits<char>: unsigned byte order
    EXPECT_EQ(names(table), sorted);
    for (uint32_t i = 0; i < sorted.size(); ++i) {
      SCOPED_TRACE(sorted[i]);
      EXPECT_EQ(table.find(sorted[i].c_str()), i);
    }
    EXPECT_EQ(table.find("k"), table.count());
    EXPECT_EQ(table.find("k100"), table.count());
    EXPECT_EQ(table.find("\xFF"), table.count());
    EXPECT_EQ(table.find_record("nope"), nullptr);
  }
  EXPECT_EQ(counted_record_t::live, 0);  // destroying the table deleted every record
}

TEST(NamedTable, InsertingAnExistingNameKeepsTheOldRecord) {
  counted_record_t::live = 0;
  named_table_t<counted_record_t> table(64);
  table.insert_if_absent(counted_record_t("sym", 1));
  counted_record_t& again = table.insert_if_absent(counted_record_t("sym", 2));
  EXPECT_EQ(again.value, 1);
  EXPECT_EQ(table.count(), 1u);
  EXPECT_EQ(counted_record_t::live, 1);

  counted_record_t& fresh = table.find_or_insert(counted_record_t("abc", 3));
  EXPECT_EQ(fresh.value, 3);
  EXPECT_EQ(table.find_or_insert(counted_record_t("sym", 9)).value, 1);
  EXPECT_EQ(names(table), (std::vector<std::string>{"abc", "sym"}));
}

TEST(NamedTable, RemoveDeletesOnlyAnEqualRecord) {
  counted_record_t::live = 0;
  named_table_t<counted_record_t> table(32);
  for (const char* n : {"b", "a", "c", "d"}) table.insert_if_absent(counted_record_t(n, 0));
  table.remove("bb");
  table.remove("");
  EXPECT_EQ(counted_record_t::live, 4);
  table.remove("b");
  EXPECT_EQ(names(table), (std::vector<std::string>{"a", "c", "d"}));
  table.remove_at(0);
  EXPECT_EQ(names(table), (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(counted_record_t::live, 2);
  table.clear();
  EXPECT_EQ(table.count(), 0u);
  EXPECT_EQ(counted_record_t::live, 0);
  table.remove("c");
  EXPECT_EQ(table.find("c"), 0u);
}

}  // namespace
}  // namespace zelkc
