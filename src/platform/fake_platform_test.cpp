// Tests of fake_platform_t: other subsystems' tests rely on it behaving like the real layer.
#include "platform/fake_platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

namespace zelkc {
namespace {

// Renders each entry as its name, then "/" if is_dir is set and "@" if is_link is set, so a link
// to a directory reads "to_sub/@". One comparison then checks order and both bits.
std::vector<std::string> names(const std::vector<dir_entry_t>& entries) {
  std::vector<std::string> out;
  for (const dir_entry_t& e : entries)
    out.push_back(e.name + (e.is_dir ? "/" : "") + (e.is_link ? "@" : ""));
  return out;
}

TEST(FakePlatform, ListsChildrenSortedWithLinkBitsLikeTheRealLayer) {
  fake_platform_t fake;
  fake.add_file("src/b.c");
  fake.add_file("src/a.c");
  fake.add_file("src/sub/deep.c");
  // The byte 0xE9 must sort after the ASCII names, which holds only when bytes compare as
  // unsigned.
  fake.add_file("src/\xE9.c");
  fake.add_link("src/to_sub", "sub");
  fake.add_link("src/dangling", "nowhere");
  fake.add_link("src/loop", "loop");
  // Shares the prefix "src" but lies outside the folder, so a listing that matched the prefix
  // without its slash would wrongly show it.
  fake.add_file("srcx/other.c");

  std::vector<dir_entry_t> entries;
  ASSERT_EQ(fake.list_dir("src", entries), 0);
  EXPECT_EQ(names(entries), (std::vector<std::string>{"a.c", "b.c", "dangling@", "loop@", "sub/",
                                                      "to_sub/@", "\xE9.c"}));
  // The same vector is passed again: a listing replaces what it held, and a path that ends in a
  // link lists the link's target.
  ASSERT_EQ(fake.list_dir("/work/src/to_sub", entries), 0);
  EXPECT_EQ(names(entries), std::vector<std::string>{"deep.c"});
  EXPECT_EQ(fake.list_dir("src/a.c", entries), ENOTDIR);
  EXPECT_EQ(fake.list_dir("missing", entries), ENOENT);
  // A failed listing leaves the vector empty, although the last successful one had put "deep.c" in
  // it.
  EXPECT_TRUE(entries.empty());
}

TEST(FakePlatform, StatFollowsLinksAndReportsMissingAndLoops) {
  fake_platform_t fake;
  fake.add_file("f", "12345", {50, 7});
  fake.add_link("to_f", "./f");
  fake.add_link("dangling", "missing");
  fake.add_link("loop", "loop");

  file_info_t info;
  ASSERT_EQ(fake.stat("to_f", info), 0);
  // Five bytes is the size of "12345"; the link's own target text "./f" has three.
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(info.mtime, (file_time_t{50, 7}));
  EXPECT_FALSE(info.is_link);
  ASSERT_EQ(fake.lstat("to_f", info), 0);
  EXPECT_TRUE(info.is_link);
  EXPECT_EQ(fake.stat("dangling", info), ENOENT);
  // lstat looks at the link itself, so a missing target is no error, and is_dir stays false
  // because there is nothing to lead to.
  ASSERT_EQ(fake.lstat("dangling", info), 0);
  EXPECT_TRUE(info.is_link);
  EXPECT_FALSE(info.is_dir);
  EXPECT_EQ(fake.stat("loop", info), ELOOP);
  // A file used as a folder gives ENOTDIR, not the ENOENT of a missing name.
  EXPECT_EQ(fake.stat("f/x", info), ENOTDIR);
  EXPECT_EQ(fake.stat("/work/../work/./f", info), 0);
}

TEST(FakePlatform, TickMakesLaterFilesNewerAndTouchUsesTheClock) {
  fake_platform_t fake;
  fake.add_file("a.c");
  // Files added without a time take the clock's, so a.c has 1000000000 s and a.o 1000000001 s.
  // Without this tick the two would be equal and the strict comparison would fail.
  const file_time_t later = fake.tick();
  fake.add_file("a.o");
  EXPECT_LT(fake.mtime("a.c"), fake.mtime("a.o"));
  EXPECT_EQ(fake.mtime("a.o"), later);

  fake.tick();
  ASSERT_EQ(fake.touch("a.c"), 0);
  EXPECT_EQ(fake.mtime("a.c"), fake.now());
  ASSERT_EQ(fake.touch("new.txt"), 0);
  EXPECT_TRUE(fake.is_readable_file("new.txt"));
  EXPECT_EQ(fake.contents("new.txt"), "");
  // touch creates a missing file but not its folder, unlike add_file, which makes the parents.
  EXPECT_EQ(fake.touch("nodir/x"), ENOENT);

  // The access time comes first and the modification time second, so distinct values show up a
  // swap.
  ASSERT_EQ(fake.set_times("a.c", {1, 2}, {3, 4}), 0);
  EXPECT_EQ(fake.mtime("a.c"), (file_time_t{3, 4}));
  EXPECT_EQ(fake.set_times("missing", {1, 2}, {3, 4}), ENOENT);
}

TEST(FakePlatform, RecordsCommandsAndAnswersWithScriptedCodes) {
  fake_platform_t fake;
  fake.set_exit_code("cc -c bad.c", 1);
  fake.set_effect("cc -c good.c", [](fake_platform_t& f) { f.add_file("good.o", "obj"); });
  EXPECT_EQ(fake.run_shell("cc -c good.c"), 0);
  EXPECT_EQ(fake.run_shell("cc -c bad.c"), 1);
  // Only commands without a code of their own take the default, and only from now on: "cc -c
  // good.c" already ran and got 0.
  fake.set_default_exit_code(7);
  EXPECT_EQ(fake.run_shell("anything"), 7);
  EXPECT_EQ(fake.commands_run(),
            (std::vector<std::string>{"cc -c good.c", "cc -c bad.c", "anything"}));
  EXPECT_EQ(fake.contents("good.o"), "obj");
}

TEST(FakePlatform, RemoveReadableAndWorkingDirectoryFollowTheRealRules) {
  fake_platform_t fake;
  fake.add_file("d/f", "x");
  // The target "." is resolved from the link's folder, so the link leads to d itself.
  fake.add_link("d/to_d", ".");
  EXPECT_FALSE(fake.is_readable_file("d"));
  EXPECT_FALSE(fake.is_readable_file("d/to_d"));
  EXPECT_TRUE(fake.is_readable_file("d/f"));
  std::string contents;
  bool whole = false;
  file_info_t info;
  // A limit equal to the file's size still counts as the whole file; the limit of 0 below also
  // succeeds, but with whole false and the contents emptied.
  EXPECT_EQ(fake.read_file("d/f", 1, contents, whole, info), 0);
  EXPECT_TRUE(whole);
  EXPECT_EQ(contents, "x");
  EXPECT_EQ(fake.read_file("d/f", 0, contents, whole, info), 0);
  EXPECT_FALSE(whole);
  EXPECT_EQ(contents, "");
  EXPECT_EQ(fake.read_file("d/to_d", 100, contents, whole, info), EISDIR);
  EXPECT_EQ(fake.read_file("d/none", 100, contents, whole, info), ENOENT);
  EXPECT_EQ(fake.remove_file("d"), EISDIR);
  // Removing a link to a directory takes away only the link, where naming the directory itself
  // gives EISDIR.
  EXPECT_EQ(fake.remove_file("d/to_d"), 0);
  EXPECT_TRUE(fake.exists("d"));

  ASSERT_EQ(fake.change_cwd("d"), 0);
  std::string cwd;
  ASSERT_EQ(fake.get_cwd(cwd), 0);
  EXPECT_EQ(cwd, "/work/d");
  EXPECT_EQ(fake.contents("f"), "x");
  // The failed change leaves the working directory alone, so "f" still names /work/d/f in the next
  // line.
  EXPECT_EQ(fake.change_cwd("f"), ENOTDIR);
  EXPECT_EQ(fake.remove_file("f"), 0);
  EXPECT_EQ(fake.remove_file("f"), ENOENT);
  EXPECT_FALSE(fake.is_readable_file("f"));
}

// The system refuses a path too long before it looks anything up, and a part too long when
// it comes to it; the fake answers the same, even for a name it holds.
TEST(FakePlatform, RefusesNamesTooLongLikeTheRealLayer) {
  fake_platform_t fake;
  const std::string part(fake_name_max, 'p');
  fake.add_file(part);
  // Each "d/../" adds five bytes and cancels itself out. With a PATH_MAX of 4096 and a part of
  // 255, 769 rounds give 3845 + 255 = 4100 bytes for a path that normalises to the file just
  // added.
  std::string long_path;
  while (long_path.size() + part.size() < PATH_MAX) long_path += "d/../";
  long_path += part;  // names the file above, in PATH_MAX bytes or more
  fake.add_dir("d");
  // No override is installed in this test, so this is the system's own layer, held to the same
  // expectations as the fake.
  platform_t& real = platform();
  for (const std::string& name : {long_path, part + "x"}) {
    for (platform_t* layer : {static_cast<platform_t*>(&fake), &real}) {
      SCOPED_TRACE(testing::Message() << (layer == &real ? "real " : "fake ") << name.size());
      file_info_t info;
      std::vector<dir_entry_t> entries;
      std::string contents;
      bool whole = false;
      EXPECT_EQ(layer->stat(name, info), ENAMETOOLONG);
      EXPECT_EQ(layer->lstat(name, info), ENAMETOOLONG);
      EXPECT_EQ(layer->list_dir(name, entries), ENAMETOOLONG);
      EXPECT_EQ(layer->read_file(name, 100, contents, whole, info), ENAMETOOLONG);
      EXPECT_FALSE(layer->is_readable_file(name));
      EXPECT_EQ(layer->set_times(name, {1, 0}, {1, 0}), ENAMETOOLONG);
      EXPECT_EQ(layer->touch(name), ENAMETOOLONG);
      EXPECT_EQ(layer->remove_file(name), ENAMETOOLONG);
      EXPECT_EQ(layer->change_cwd(name), ENAMETOOLONG);
    }
  }
  file_info_t info;
  // The counterpart: a part of exactly the longest length is accepted, also behind one "d/../", so
  // only the length caused the refusals above.
  EXPECT_EQ(fake.stat(part, info), 0);
  EXPECT_EQ(fake.stat("d/../" + part, info), 0);
}

TEST(FakePlatform, OverrideInstallsTheFakeAndPutsTheRealLayerBack) {
  platform_t* real = &platform();
  {
    // Declared before the override, so it is destroyed after it and is never the installed
    // platform once gone.
    fake_platform_t fake;
    fake.set_env("ZELK4", "-d X");
    scoped_platform_override_t use(fake);
    EXPECT_EQ(&platform(), &fake);
    std::string value;
    EXPECT_TRUE(platform().get_env("ZELK4", value));
    EXPECT_EQ(value, "-d X");
    fake.unset_env("ZELK4");
    EXPECT_FALSE(platform().get_env("ZELK4", value));
  }
  EXPECT_EQ(&platform(), real);
}

}  // namespace
}  // namespace zelkc
