// Tests of the recorded command line, parsed from real option sources as the driver does.
// With -c the script never runs, so only here can the final "-c" be seen.
#include "driver/recorded_cmd_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diag.h"

namespace zelkc {
namespace {

class ignoring_pair_t : public pair_option_t {
 public:
  using pair_option_t::pair_option_t;
  void apply(const char*, const char*) override {}
};

// The command line's options and the shared ones, registered in the driver's order; a
// "response file" is a text parsed with its own -u/-d/-i and the shared options.
struct run_options_t {
  list_option_t u{"-u"}, d{"-d"}, i{"-i"};
  value_option_t f{"-f"}, sf{"-sf"};
  flag_option_t api{"-api"}, pre{"-pre"}, c{"-c"};
  ignoring_pair_t a{"-a"}, aa{"-aa"};
  response_option_t at;

  int32_t parse_command_line(std::vector<const char*> args) {
    args.insert(args.begin(), "zelkc");
    option_set_t set;
    set.register_options({&u, &d, &i, &f, &sf, &api, &pre, &c, &a, &aa, &at});
    argv_source_t source(static_cast<int>(args.size()), args.data());
    return set.parse(source);
  }
  int32_t parse_response_text(const char* text) {
    list_option_t own_u{"-u"}, own_d{"-d"}, own_i{"-i"};
    option_set_t set;
    set.register_options({&own_u, &own_d, &own_i, &f, &sf, &api, &pre, &c, &a, &aa});
    text_source_t source(text);
    return set.parse(source);
  }
  std::vector<std::string> recorded() const {
    string_list_t out;
    collect_recorded_cmd_line(u, d, i, at, c.is_present(), out);
    std::vector<std::string> v;
    for (const string_t& s : out) v.emplace_back(s.c_str());
    return v;
  }
};

TEST(RecordedCmdLine, KeepsPreprocessorOptionsResponseFilesAndCompileOnly) {
  using v = std::vector<std::string>;
  struct case_t {
    const char* label;
    std::vector<const char*> args;
    const char* response_text;  // null: no response file is parsed
    v expected;
  };
  const case_t cases[] = {
      {"-u, -d, -i, @ and -c, whatever order they came in",
       {"-d", "A=1", "-u", "B", "-i", "inc", "-f", "x.4zk", "@r.rsp", "-c"},
       "-d C",
       v{"-u B", "-d A=1", "-i inc", "@r.rsp", "-c"}},
      {"-c given only inside a response file",
       {"-i", "inc/", "@one.rsp", "@\"two words.rsp\" ignored"},
       "-d C -c -a k v",
       v{"-i inc/", "@one.rsp", "@two words.rsp", "-c"}},
      {"empty values skipped; -f, -sf, -api, -pre, -a, -aa never recorded",
       {"-i", "", "-d", "", "-u", "", "-sf", "s", "-api", "-pre", "-a", "k", "v", "-aa", "k", "w",
        "-d", "X"},
       nullptr,
       v{"-d X"}},
      {"nothing to record", {"-f", "x.4zk"}, nullptr, v{}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.label);
    run_options_t run;
    scoped_diag_capture_t capture;
    ASSERT_EQ(run.parse_command_line(c.args), arg_ok);
    if (c.response_text != nullptr) {
      ASSERT_EQ(run.parse_response_text(c.response_text), arg_ok);
    }
    EXPECT_STREQ(capture.text(), "");
    EXPECT_EQ(run.recorded(), c.expected);
  }
}

}  // namespace
}  // namespace zelkc
