// Tests of the four sys_find_ built-ins over a small fake tree: orders, case rules,
// exclusions, links and missing start paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "builtins/builtin_test_util.h"
#include "builtins/families.h"
#include "platform/fake_platform.h"

namespace zelkc {
namespace {

using list_t = std::vector<std::string>;

// t/ holds B.C OLD/ Sub2.d/ a.c b.bak loop -> . old.bak sub/ x.txt, in byte order.
class FileSearchTest : public ::testing::Test {
 protected:
  FileSearchTest() {
    for (const char* f : {"t/a.c", "t/B.C", "t/b.bak", "t/old.bak", "t/x.txt", "t/sub/f.c",
                          "t/sub/deep/g.c", "t/sub/deep/g.bak", "t/Sub2.d/h.c", "t/OLD/i.c"}) {
      fake_.add_file(f);
    }
    fake_.add_link("t/loop", ".");
  }

  list_t find(const char* name, std::initializer_list<test::arg_t> args) {
    test::outcome_t r = test::call(file_search_functions(), name, args);
    EXPECT_EQ(r.err, "");
    return r.list;
  }

  fake_platform_t fake_;
  scoped_platform_override_t use_fake_{fake_};
};

TEST_F(FileSearchTest, FilesInOneDirectory) {
  EXPECT_EQ(find("sys_find_files", {"t", {"*.c"}, {}}), (list_t{"t/a.c"}));
  EXPECT_EQ(find("sys_find_files", {"t/", {"*.C"}, {}}), (list_t{"t/B.C"}));
  // "*.*" is every name, exclusions match the whole path case-sensitively.
  EXPECT_EQ(find("sys_find_files", {"t", {"*.*"}, {"*.bak", "*/X.TXT"}}),
            (list_t{"t/B.C", "t/a.c", "t/x.txt"}));
  EXPECT_EQ(find("sys_find_files", {"t", {"*.bak"}, {"old.bak"}}),
            (list_t{"t/b.bak", "t/old.bak"}));
  EXPECT_EQ(find("sys_find_files", {"t", {"*.c", "a*"}, {}}), (list_t{"t/a.c", "t/a.c"}));
  EXPECT_EQ(find("sys_find_files", {"t", {"sub/*.c"}, {}}), (list_t{"t/sub/f.c"}));
  EXPECT_EQ(find("sys_find_files", {"t", {}, {}}), list_t{});
  EXPECT_EQ(find("sys_find_files", {"nowhere", {"*"}, {}}), list_t{});
}

TEST_F(FileSearchTest, FileTreeListsSubtreesFirstAndSkipsLinks) {
  const list_t all_c{"t/OLD/i.c", "t/Sub2.d/h.c", "t/sub/deep/g.c", "t/sub/f.c", "t/a.c"};
  EXPECT_EQ(find("sys_find_files_subdir", {"t", {"*.c"}, {}, {}}), all_c);
  EXPECT_EQ(find("sys_find_files_subdir", {"t", {"*.bak"}, {}, {"*.bak"}}), list_t{});
  EXPECT_EQ(find("sys_find_files_subdir", {"t", {"*.c"}, {"*/deep", "t/old"}, {}}),
            (list_t{"t/OLD/i.c", "t/Sub2.d/h.c", "t/sub/f.c", "t/a.c"}));
  EXPECT_EQ(find("sys_find_files_subdir", {"t", {"*.c"}, {"t/sub/"}, {"*/OLD/*"}}),
            (list_t{"t/Sub2.d/h.c", "t/a.c"}));
  EXPECT_EQ(find("sys_find_files_subdir", {"t", {"*.c"}, {"t"}, {}}), list_t{});
  EXPECT_EQ(find("sys_find_files_subdir", {"t", {}, {}, {}}), list_t{});
  EXPECT_EQ(find("sys_find_files_subdir", {"nowhere", {"*"}, {}, {}}), list_t{});
}

// A wide tree is listed level by level on helper threads before the search walks it; the
// result keeps the walk's order and its exclusions.
TEST(FileSearchWideTree, ListsInTheWalksOrder) {
  fake_platform_t fake;
  scoped_platform_override_t use_fake(fake);
  auto two = [](int i) {
    return std::string(1, static_cast<char>('0' + i / 10)) +
           std::string(1, static_cast<char>('0' + i % 10));
  };
  // The expected lists, built the way the search must walk: subtrees first, then own files.
  std::function<void(const std::string&, int, list_t&, list_t&)> build =
      [&](const std::string& dir, int depth, list_t& files, list_t& dirs) {
        for (int d = 0; depth < 3 && d < 6; ++d) {
          const std::string sub = dir + "/d" + two(d);
          if (d != 3)
            build(sub, depth + 1, files, dirs);
          else
            fake.add_file(sub + "/f00.c");  // in an excluded subtree
        }
        for (int d = 0; depth < 3 && d < 6; ++d) {
          if (d != 3) dirs.push_back(dir + "/d" + two(d));
        }
        for (int f = 0; f < 3; ++f) {
          fake.add_file(dir + "/f" + two(f) + ".c");
          files.push_back(dir + "/f" + two(f) + ".c");
        }
      };
  list_t files, dirs;
  build("w", 0, files, dirs);
  test::outcome_t found =
      test::call(file_search_functions(), "sys_find_files_subdir", {"w", {"*.c"}, {"*/d03"}, {}});
  EXPECT_EQ(found.err, "");
  EXPECT_EQ(found.list, files);
  found = test::call(file_search_functions(), "sys_find_directories_subdir",
                     {"w", {"*"}, {"*/d03"}, {"*/d03"}});
  EXPECT_EQ(found.err, "");
  EXPECT_EQ(found.list, dirs);
}

TEST_F(FileSearchTest, DirectoriesIgnoreCase) {
  EXPECT_EQ(find("sys_find_directories", {"t", {"*"}, {}}),
            (list_t{"t/OLD", "t/Sub2.d", "t/loop", "t/sub"}));
  EXPECT_EQ(find("sys_find_directories", {"t", {"*.*"}, {}}), (list_t{"t/Sub2.d"}));
  EXPECT_EQ(find("sys_find_directories", {"t", {"old", "SUB*"}, {"T/SUB2.D"}}),
            (list_t{"t/OLD", "t/sub"}));
  EXPECT_EQ(find("sys_find_directories", {"t", {}, {}}), list_t{});
  EXPECT_EQ(find("sys_find_directories", {"nowhere", {"*"}, {}}), list_t{});
  EXPECT_EQ(find("sys_find_directories", {"", {"w*"}, {}}), (list_t{"/work"}));
}

TEST_F(FileSearchTest, DirectoryTreeReportsAndDescendsSeparately) {
  EXPECT_EQ(find("sys_find_directories_subdir", {"t", {"*"}, {}, {}}),
            (list_t{"t/sub/deep", "t/OLD", "t/Sub2.d", "t/loop", "t/sub"}));
  // A directory exclude_dirs names is reported but not searched...
  EXPECT_EQ(find("sys_find_directories_subdir", {"t", {"*"}, {"T/SUB"}, {}}),
            (list_t{"t/OLD", "t/Sub2.d", "t/loop", "t/sub"}));
  // ...and one exclude_items removes is searched but not reported.
  EXPECT_EQ(find("sys_find_directories_subdir", {"t", {"*"}, {}, {"*/sub"}}),
            (list_t{"t/sub/deep", "t/OLD", "t/Sub2.d", "t/loop"}));
  EXPECT_EQ(find("sys_find_directories_subdir", {"t", {"DEEP"}, {}, {}}), (list_t{"t/sub/deep"}));
  EXPECT_EQ(find("sys_find_directories_subdir", {"t/", {"*"}, {"t/"}, {}}), list_t{});
  EXPECT_EQ(find("sys_find_directories_subdir", {"nowhere", {"*"}, {}, {}}), list_t{});
}

// Only the kernel shows a real link cycle: a tree with a link back to its own top, searched
// through the real platform, both from the top and through a link as the start path.
TEST(FileSearchRealTree, LinkCyclesAreNotFollowed) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() /
      ("zelkc_find_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
       std::to_string(reinterpret_cast<uintptr_t>(&root) & 0xffff));
  fs::remove_all(root);
  fs::create_directories(root / "top" / "sub");
  std::ofstream(root / "top" / "a.c").put('x');
  std::ofstream(root / "top" / "sub" / "b.c").put('x');
  fs::create_directory_symlink("..", root / "top" / "sub" / "up");
  fs::create_directory_symlink("top", root / "via");
  fs::create_symlink("missing", root / "top" / "dangling.c");
  const std::string base = root.string() + "/";
  test::outcome_t from_top =
      test::call(file_search_functions(), "sys_find_files_subdir", {base + "top", {"*.c"}, {}, {}});
  EXPECT_EQ(from_top.list,
            (list_t{base + "top/sub/b.c", base + "top/a.c", base + "top/dangling.c"}));
  test::outcome_t via_link = test::call(file_search_functions(), "sys_find_directories_subdir",
                                        {base + "via", {"*"}, {}, {}});
  EXPECT_EQ(via_link.list, (list_t{base + "via/sub/up", base + "via/sub"}));
  EXPECT_EQ(from_top.err + via_link.err, "");
  fs::remove_all(root);
}

}  // namespace
}  // namespace zelkc
