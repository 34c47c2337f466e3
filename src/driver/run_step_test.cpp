// Two runs in one process: nothing one run leaves behind (nodes, script arguments, open output
// files, the exit code) reaches the next, and the first run's output file is complete when it
// ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"

namespace zelkc {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RunStep, ASecondRunSeesNothingOfTheFirst) {
  fs::path dir =
      fs::temp_directory_path() / ("zelkc_two_runs_" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  const std::string script = (dir / "build.4zk").string();
  std::ofstream(script)
      << "string d;\n"
         "if (zelkc_arg(\"first\")) {\n"
         "  make_define_node(\"a\", [\"b\"], []);\n"
         "  d = io_file_create(zelkc_arg(\"dir\") + \"/left_open.txt\");\n"
         "  io_print(d, \"kept\");\n"
         "  zelkc_set_exit_code(\"7\");\n"
         "}\n"
         "io_print(\"node:\" + make_is_node_exists(\"a\") + \" arg:\" + zelkc_arg(\"first\")"
         " + \" file:\" + io_file_create(zelkc_arg(\"dir\") + \"/other.txt\") + \"\\n\");\n";
  auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> words = {"zelkc", "-f", script, "-a", "dir", dir.string()};
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    ::testing::internal::CaptureStdout();
    int32_t status = driver_main(static_cast<int>(argv.size()), argv.data());
    return std::make_pair(status, ::testing::internal::GetCapturedStdout());
  };
  auto first = run({"-a", "first", "yes"});
  EXPECT_EQ(first.first, 7);
  EXPECT_EQ(first.second, "node:true arg:yes file:io_file:2\n");
  // The file the script never closed was flushed and closed at the end of its run.
  EXPECT_EQ(read_all(dir / "left_open.txt"), "kept");
  auto second = run({});
  EXPECT_EQ(second.first, 0);
  EXPECT_EQ(second.second, "node: arg: file:io_file:1\n");
  fs::remove_all(dir);
}

// The process's own way (main.cpp): the run's tables are handed over instead of freed, but the
// output file the script left open is complete as soon as the run ends, and a second run, kept
// too, starts afresh all the same.
TEST(RunStep, KeptRunStillClosesItsOutputFiles) {
  fs::path dir =
      fs::temp_directory_path() / ("zelkc_kept_run_" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  const std::string script = (dir / "build.4zk").string();
  std::ofstream(script) << "string d;\n"
                           "io_print(\"node:\" + make_is_node_exists(\"a\") + \"\\n\");\n"
                           "make_define_node(\"a\", [], []);\n"
                           "d = io_file_create(zelkc_arg(\"dir\") + \"/left_open.txt\");\n"
                           "io_print(d, \"kept\");\n";
  std::vector<std::string> words = {"zelkc", "-f", script, "-a", "dir", dir.string()};
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  for (int i = 0; i < 2; ++i) {
    run_remains_ptr_t remains;
    ::testing::internal::CaptureStdout();
    int32_t status = driver_main(static_cast<int>(argv.size()), argv.data(), &remains);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "node:\n");
    EXPECT_EQ(status, 0);
    EXPECT_NE(remains, nullptr);
    EXPECT_EQ(read_all(dir / "left_open.txt"), "kept");
    fs::remove(dir / "left_open.txt");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zelkc
