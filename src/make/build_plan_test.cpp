// Tests of the build plan: what a node reached twice keeps, the folder each node is given,
// and the files -compdb and -graph write.
#include "make/build_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/diag.h"
#include "make/compdb_writer.h"
#include "make/graph_writer.h"
#include "platform/fake_platform.h"

namespace zelkc {
namespace {

// Feeds hand-made records to a plan and checks how they merge, then checks the files produced from
// a plan against the output of the two text writers. The recording tests stay in memory, and the
// second of them switches in a fake platform so that the current folder can change without
// touching the real one. The file tests share a temporary folder that a fixture clears, creates
// and removes. They call open before write, because open takes the paths and write takes the plan.
// Failures are compared as exact diagnostic text.
TEST(BuildPlan, KeepsFirstPlaceNewestListsAndAnyRebuild) {
  build_plan_t plan;
  plan.record({"app", {"a.o"}, {"link"}, false, "/p"});
  plan.record({"a.o", {"a.c"}, {"cc a.c"}, true, "/p"});
  // This second app record replaces the lists and the directory but leaves the node at index 0.
  // The later false for a.o does not clear its earlier true.
  plan.record({"app", {"a.o", "b.o"}, {"link2"}, false, "/q"});
  plan.record({"a.o", {"a.c"}, {"cc a.c"}, false, "/p"});
  ASSERT_EQ(plan.nodes().size(), 2u);
  const plan_node_t& app = plan.nodes()[0];
  EXPECT_EQ(app.name, "app");
  EXPECT_EQ(app.deps, (std::vector<std::string>{"a.o", "b.o"}));
  EXPECT_EQ(app.cmds, (std::vector<std::string>{"link2"}));
  EXPECT_EQ(app.directory, "/q");
  EXPECT_FALSE(app.needs_rebuild);
  EXPECT_EQ(plan.nodes()[1].name, "a.o");
  EXPECT_TRUE(plan.nodes()[1].needs_rebuild);
}

TEST(BuildPlan, GivesEachNodeTheFolderItWasReachedIn) {
  fake_platform_t fake;
  scoped_platform_override_t override(fake);
  fake.add_dir("/work/sub");
  build_plan_t plan;
  plan.record({"a", {}, {}, false, ""});
  // An empty directory field takes the platform's current folder at the moment of the call: a was
  // recorded in /work, and b, recorded after this change, gets /work/sub.
  ASSERT_EQ(fake.change_cwd("sub"), 0);
  plan.record({"b", {}, {}, false, ""});
  plan.record({"c", {}, {}, false, "/given"});
  ASSERT_EQ(plan.nodes().size(), 3u);
  EXPECT_EQ(plan.nodes()[0].directory, "/work");
  EXPECT_EQ(plan.nodes()[1].directory, "/work/sub");
  EXPECT_EQ(plan.nodes()[2].directory, "/given");
}

std::string contents(const std::string& path) {
  std::stringstream s;
  // An empty or unreadable file inserts nothing and only sets the fail state of s, so the result
  // is an empty string.
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

class PlanFilesTest : public ::testing::Test {
 protected:
  PlanFilesTest() : dir_(std::filesystem::path(::testing::TempDir()) / "plan_files_test") {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~PlanFilesTest() override { std::filesystem::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  build_plan_t sample() const {
    build_plan_t plan;
    plan.record({"a.o", {"a.c"}, {"cc -c a.c -o a.o"}, true, "/src"});
    plan.record({"a.c", {}, {}, false, "/src"});
    return plan;
  }

  std::filesystem::path dir_;
};

TEST_F(PlanFilesTest, WritesEachRequestedFileFromThePlan) {
  build_plan_t plan = sample();
  plan_files_t files;
  ASSERT_TRUE(files.open(path("db.json").c_str(), path("g.dot").c_str()));
  ASSERT_TRUE(files.write(plan));
  // The file is read back while files is still in scope, so the text must have reached the disk by
  // the time write returns.
  EXPECT_EQ(contents(path("db.json")), compdb_text(plan.nodes()));
  EXPECT_EQ(contents(path("g.dot")), graph_text(plan.nodes()));

  plan_files_t graph_only;
  ASSERT_TRUE(graph_only.open(nullptr, path("only.dot").c_str()));
  ASSERT_TRUE(graph_only.write(plan));
  EXPECT_EQ(contents(path("only.dot")), graph_text(plan.nodes()));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "only.json"));
}

// The files exist (empty) from the moment they are opened, and an old file is replaced.
TEST_F(PlanFilesTest, OpeningTruncates) {
  std::ofstream(path("db.json")) << "old contents";
  plan_files_t files;
  ASSERT_TRUE(files.open(path("db.json").c_str(), nullptr));
  EXPECT_EQ(contents(path("db.json")), "");
}

TEST_F(PlanFilesTest, ReportsAFileThatCannotBeOpened) {
  // These strings must outlive the table below, whose compdb and graph members point into them.
  std::string missing = path("no/such/folder/db.json");
  std::string folder = dir_.string();
  std::string writable = path("ok.json");
  struct case_t {
    const char* compdb;
    const char* graph;
    std::string message;
  } cases[] = {
      {missing.c_str(), nullptr, "-compdb: " + missing + ": No such file or directory\n"},
      {nullptr, folder.c_str(), "-graph: " + folder + ": Is a directory\n"},
      {writable.c_str(), missing.c_str(), "-graph: " + missing + ": No such file or directory\n"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.message);
    // A fresh capture for each case keeps one case's message out of the next comparison.
    scoped_diag_capture_t capture;
    plan_files_t files;
    EXPECT_FALSE(files.open(c.compdb, c.graph));
    EXPECT_EQ(capture.text(), c.message);
  }
}

TEST_F(PlanFilesTest, ReportsAFailedWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  build_plan_t plan = sample();
  scoped_diag_capture_t capture;
  plan_files_t files;
  // /dev/full opens normally and refuses the data with a no-space error, so the failure shows up
  // in write and not in open.
  ASSERT_TRUE(files.open(nullptr, "/dev/full"));
  EXPECT_FALSE(files.write(plan));
  EXPECT_STREQ(capture.text(), "-graph: /dev/full: No space left on device\n");
}

}  // namespace
}  // namespace zelkc
