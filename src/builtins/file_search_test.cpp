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
#include "platform/test_paths.h"

namespace zelkc {
namespace {

using list_t = std::vector<std::string>;
using test::n;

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

// Paths below are written with '/' and compared in the separator the build writes (n()). The
// file masks fold case where file names do (Windows): both answers are written down.
TEST_F(FileSearchTest, FilesInOneDirectory) {
  EXPECT_EQ(find("sys_find_files", {"t", {"*.c"}, {}}),
            file_names_fold_case ? n({"t/B.C", "t/a.c"}) : n({"t/a.c"}));
  EXPECT_EQ(find("sys_find_files", {"t/", {"*.C"}, {}}),
            (file_names_fold_case ? list_t{"t/B.C", "t/a.c"} : list_t{"t/B.C"}));
  // "*.*" is every name, exclusions match the whole path case-sensitively.
  EXPECT_EQ(find("sys_find_files", {"t", {"*.*"}, test::arg_t::list(n({"*.bak", "*/X.TXT"}))}),
            n({"t/B.C", "t/a.c", "t/x.txt"}));
  EXPECT_EQ(find("sys_find_files", {"t", {"*.bak"}, {"old.bak"}}), n({"t/b.bak", "t/old.bak"}));
  EXPECT_EQ(find("sys_find_files", {"t", {"*.c", "a*"}, {}}),
            file_names_fold_case ? n({"t/B.C", "t/a.c", "t/a.c"}) : n({"t/a.c", "t/a.c"}));
  // A mask's folder is written in the build's separator whichever the mask used.
  EXPECT_EQ(find("sys_find_files", {"t", {"sub/*.c"}, {}}), n({"t/sub/f.c"}));
  EXPECT_EQ(find("sys_find_files", {"t", test::arg_t::list(n({"sub/*.c"})), {}}), n({"t/sub/f.c"}));
  EXPECT_EQ(find("sys_find_files", {"t", {}, {}}), list_t{});
  EXPECT_EQ(find("sys_find_files", {"nowhere", {"*"}, {}}), list_t{});
}

TEST_F(FileSearchTest, FileTreeListsSubtreesFirstAndSkipsLinks) {
  // The *.c files of a tree whose top ends in t/a.c; t/B.C comes before it where masks fold
  // case.
  auto c_files = [](list_t ending_in_a) {
    if (file_names_fold_case) ending_in_a.insert(ending_in_a.end() - 1, "t/B.C");
    return n(ending_in_a);
  };
  EXPECT_EQ(find("sys_find_files_subdir", {"t", {"*.c"}, {}, {}}),
            c_files({"t/OLD/i.c", "t/Sub2.d/h.c", "t/sub/deep/g.c", "t/sub/f.c", "t/a.c"}));
  EXPECT_EQ(find("sys_find_files_subdir", {"t", {"*.bak"}, {}, {"*.bak"}}), list_t{});
  EXPECT_EQ(
      find("sys_find_files_subdir", {"t", {"*.c"}, test::arg_t::list(n({"*/deep", "t/old"})), {}}),
      c_files({"t/OLD/i.c", "t/Sub2.d/h.c", "t/sub/f.c", "t/a.c"}));
  EXPECT_EQ(
      find("sys_find_files_subdir",
           {"t", {"*.c"}, test::arg_t::list(n({"t/sub/"})), test::arg_t::list(n({"*/OLD/*"}))}),
      c_files({"t/Sub2.d/h.c", "t/a.c"}));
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
          const std::string sub = dir + test::sep() + "d" + two(d);
          if (d != 3)
            build(sub, depth + 1, files, dirs);
          else
            fake.add_file(sub + "/f00.c");  // in an excluded subtree
        }
        for (int d = 0; depth < 3 && d < 6; ++d) {
          if (d != 3) dirs.push_back(dir + test::sep() + "d" + two(d));
        }
        for (int f = 0; f < 3; ++f) {
          fake.add_file(dir + "/f" + two(f) + ".c");
          files.push_back(dir + test::sep() + "f" + two(f) + ".c");
        }
      };
  list_t files, dirs;
  build("w", 0, files, dirs);
  test::outcome_t found = test::call(file_search_functions(), "sys_find_files_subdir",
                                     {"w", {"*.c"}, test::arg_t::list(n({"*/d03"})), {}});
  EXPECT_EQ(found.err, "");
  EXPECT_EQ(found.list, files);
  found =
      test::call(file_search_functions(), "sys_find_directories_subdir",
                 {"w", {"*"}, test::arg_t::list(n({"*/d03"})), test::arg_t::list(n({"*/d03"}))});
  EXPECT_EQ(found.err, "");
  EXPECT_EQ(found.list, dirs);
}

TEST_F(FileSearchTest, DirectoriesIgnoreCase) {
  EXPECT_EQ(find("sys_find_directories", {"t", {"*"}, {}}),
            n({"t/OLD", "t/Sub2.d", "t/loop", "t/sub"}));
  EXPECT_EQ(find("sys_find_directories", {"t", {"*.*"}, {}}), n({"t/Sub2.d"}));
  EXPECT_EQ(
      find("sys_find_directories", {"t", {"old", "SUB*"}, test::arg_t::list(n({"T/SUB2.D"}))}),
      n({"t/OLD", "t/sub"}));
  EXPECT_EQ(find("sys_find_directories", {"t", {}, {}}), list_t{});
  EXPECT_EQ(find("sys_find_directories", {"nowhere", {"*"}, {}}), list_t{});
  EXPECT_EQ(find("sys_find_directories", {"", {"w*"}, {}}), n({"/work"}));
}

TEST_F(FileSearchTest, DirectoryTreeReportsAndDescendsSeparately) {
  EXPECT_EQ(find("sys_find_directories_subdir", {"t", {"*"}, {}, {}}),
            n({"t/sub/deep", "t/OLD", "t/Sub2.d", "t/loop", "t/sub"}));
  // A directory exclude_dirs names is reported but not searched...
  EXPECT_EQ(find("sys_find_directories_subdir", {"t", {"*"}, test::arg_t::list(n({"T/SUB"})), {}}),
            n({"t/OLD", "t/Sub2.d", "t/loop", "t/sub"}));
  // ...and one exclude_items removes is searched but not reported.
  EXPECT_EQ(find("sys_find_directories_subdir", {"t", {"*"}, {}, test::arg_t::list(n({"*/sub"}))}),
            n({"t/sub/deep", "t/OLD", "t/Sub2.d", "t/loop"}));
  EXPECT_EQ(find("sys_find_directories_subdir", {"t", {"DEEP"}, {}, {}}), n({"t/sub/deep"}));
  EXPECT_EQ(find("sys_find_directories_subdir",
                 {test::native("t/"), {"*"}, test::arg_t::list(n({"t/"})), {}}),
            list_t{});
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
  std::error_code refused;
  fs::create_directory_symlink("..", root / "top" / "sub" / "up", refused);
  if (refused || !fs::is_symlink(fs::symlink_status(root / "top" / "sub" / "up"))) {
    fs::remove_all(root);
    GTEST_SKIP() << "this system makes no symbolic links for its programs";
  }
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
