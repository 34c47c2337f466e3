// Tests of name_index_t: lookups by name across growth, equal hashes and the wrap at the end
// of the slot array.
#include "core/name_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>

#include "core/string.h"

namespace zelkc {
namespace {

struct record_t {
  string_t name;
};

TEST(NameIndex, FindsEveryInsertedRecordAcrossGrowthAndNothingElse) {
  std::deque<record_t> records;
  name_index_t<record_t> index;
  EXPECT_EQ(index.find("a"), nullptr);
  for (int i = 0; i < 5000; ++i) {
    record_t& r = records.emplace_back();
    r.name = string_t(("src/m03/p07/s" + std::to_string(i) + ".h").c_str());
    ASSERT_EQ(index.find(r.name.view()), nullptr);
    index.insert(&r);
  }
  EXPECT_EQ(index.size(), 5000u);
  for (record_t& r : records) ASSERT_EQ(index.find(r.name.view()), &r);
  EXPECT_EQ(index.find("src/m03/p07/s5000.h"), nullptr);
  EXPECT_EQ(index.find("src/m03/p07/s1.h2"), nullptr);
  EXPECT_EQ(index.find(""), nullptr);
  size_t visited = 0;
  index.for_each([&](record_t&) { ++visited; });
  EXPECT_EQ(visited, 5000u);
  index.clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.find(records[0].name.view()), nullptr);
}

TEST(NameIndex, EqualHashesAreToldApartByNameIncludingAcrossTheWrap) {
  record_t a{string_t("a")}, b{string_t("b")}, empty{string_t("")};
  name_index_t<record_t> index;
  const uint64_t last_slot = ~uint64_t{0};
  index.insert(&a, last_slot);
  index.insert(&b, last_slot);
  index.insert(&empty, last_slot);
  EXPECT_EQ(index.find("a", last_slot), &a);
  EXPECT_EQ(index.find("b", last_slot), &b);
  EXPECT_EQ(index.find("", last_slot), &empty);
  EXPECT_EQ(index.find("c", last_slot), nullptr);
  EXPECT_EQ(index.find("a", 0), nullptr);
}

// Every step of the hash is one-to-one, so two names of one length that differ in a single
// byte never share a hash: a tail read from the wrong place would leave some byte unread.
TEST(NameIndex, HashReadsEveryByteOfTheName) {
  for (size_t length = 1; length <= 24; ++length) {
    std::string base(length, 'a');
    for (size_t i = 0; i < length; ++i) base[i] = static_cast<char>('a' + i);
    uint64_t base_hash = name_hash(base);
    EXPECT_EQ(name_hash(std::string(base)), base_hash);
    for (size_t at = 0; at < length; ++at) {
      std::string changed = base;
      changed[at] = 'Z';
      EXPECT_NE(name_hash(changed), base_hash) << length << " " << at;
    }
  }
}

}  // namespace
}  // namespace zelkc
