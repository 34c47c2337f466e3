// Tests of the option kinds and the option-set parse loop.
#include "driver/option.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diag.h"

namespace zelkc {
namespace {

// Keeps each applied pair as "name=value" in call order, so a test sees both that apply ran and
// what it was given.
class recording_pair_t : public pair_option_t {
 public:
  using pair_option_t::pair_option_t;
  void apply(const char* name, const char* value) override {
    applied.push_back(std::string(name) + "=" + value);
  }
  std::vector<std::string> applied;
};

// Copies the list into a standard vector, which EXPECT_EQ can compare and print.
std::vector<std::string> to_vector(const string_list_t& l) {
  std::vector<std::string> v;
  for (const string_t& s : l) v.emplace_back(s.c_str());
  return v;
}

// The command line's set of options, in the driver's order.
struct command_line_t {
  list_option_t u{"-u"}, d{"-d"}, i{"-i"};
  value_option_t f{"-f"}, sf{"-sf"};
  flag_option_t api{"-api"}, pre{"-pre"}, c{"-c"};
  recording_pair_t a{"-a"}, aa{"-aa"};
  response_option_t at;
  option_set_t set;
  int32_t code = 0;
  std::string messages;

  // The set keeps pointers to the sibling members. They stay valid because the options cannot be
  // copied, which keeps the whole struct from being copied or moved.
  command_line_t() { set.register_options({&u, &d, &i, &f, &sf, &api, &pre, &c, &a, &aa, &at}); }

  command_line_t& parse(std::vector<const char*> args) {
    // Stands in for the program name, which argv_source_t passes over; without it the first real
    // argument would be lost.
    args.insert(args.begin(), "zelkc");
    argv_source_t source(static_cast<int>(args.size()), args.data());
    // Must exist before the parse to catch its messages, and its text is copied out before it goes
    // away.
    scoped_diag_capture_t capture;
    code = set.parse(source);
    messages = capture.text();
    return *this;
  }
};

// Each option takes its words before the loop matches again: -f swallows "-c", so the -c flag
// stays unset, and the second -d swallows "-u". The last "-d" and the empty word are the name and
// value of -aa, recorded as "-d=".
TEST(OptionSet, ValuesAreTakenWhateverTheyLookLike) {
  command_line_t cl;
  cl.parse({"-f", "-c", "-d", "A=1", "-d", "-u", "-a", "-d", "x", "-aa", "-d", ""});
  EXPECT_EQ(cl.code, arg_ok);
  EXPECT_EQ(cl.messages, "");
  EXPECT_STREQ(cl.f.value(), "-c");
  EXPECT_FALSE(cl.c.is_present());
  EXPECT_EQ(to_vector(cl.d.values()), (std::vector<std::string>{"A=1", "-u"}));
  EXPECT_EQ(cl.a.applied, (std::vector<std::string>{"-d=x"}));
  EXPECT_EQ(cl.aa.applied, (std::vector<std::string>{"-d="}));
  EXPECT_FALSE(cl.u.is_present());
}

TEST(OptionSet, ErrorsStopTheParseWithTheirMessage) {
  struct case_t {
    std::vector<const char*> args;
    int32_t code;
    const char* messages;
  };
  // The rows cover a value missing at either position of a pair, repeats, unknown words (names are
  // case-sensitive, so "-D" is not "-d") and errors raised while reading the text after '@'.
  const case_t cases[] = {
      {{"-f"}, arg_missed_value, "missed value for \"-f\"\n"},
      {{"-a", "name"}, arg_missed_value, "missed value for \"-a\"\n"},
      {{"-aa"}, arg_missed_value, "missed value for \"-aa\"\n"},
      {{"-c", "-c"}, arg_already_defined, "\"-c\" is already defined\n"},
      {{"-f", "a", "-f", "b"}, arg_already_defined, "\"-f\" is already defined\n"},
      {{"build.4zk"}, arg_unknown, "unknown cmd \"build.4zk\"\n"},
      {{"-D", "x"}, arg_unknown, "unknown cmd \"-D\"\n"},
      {{""}, arg_unknown, "unknown cmd \"\"\n"},
      {{"@"}, arg_missed_value, "missed value for \"@\"\n"},
      {{"@a\"b"}, arg_quote_in_word, "symbol '\"' cannot appears in word\n"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    // A fresh set for each row, since options remember that they were given and would report a
    // repeat in the next one.
    command_line_t cl;
    cl.parse(c.args);
    EXPECT_EQ(cl.code, c.code);
    EXPECT_EQ(cl.messages, c.messages);
  }
}

// "oops" is not a value, because -i has already taken "inc", so it stops the loop. What came
// before stays stored or applied, and "-d B" is never reached.
TEST(OptionSet, OptionsBeforeAnErrorKeepWhatTheyTook) {
  command_line_t cl;
  cl.parse({"-d", "A", "-a", "k", "v", "-i", "inc", "oops", "-d", "B"});
  EXPECT_EQ(cl.code, arg_unknown);
  EXPECT_EQ(to_vector(cl.d.values()), std::vector<std::string>{"A"});
  EXPECT_EQ(to_vector(cl.i.values()), std::vector<std::string>{"inc"});
  EXPECT_EQ(cl.a.applied, std::vector<std::string>{"k=v"});
}

TEST(ResponseOption, KeepsFirstTokenizedWordAfterAt) {
  command_line_t cl;
  // "@a b" is one argument holding a blank: its text splits into "a" and "b", and only "a" is
  // kept. Quotes in the second argument hold both words together. The -c at the end shows that the
  // outer source goes on normally afterwards.
  cl.parse({"@a b", "@\"a b\"", "@plain", "-c"});
  EXPECT_EQ(cl.code, arg_ok);
  EXPECT_EQ(to_vector(cl.at.values()), (std::vector<std::string>{"a", "a b", "plain"}));
  EXPECT_TRUE(cl.c.is_present());
}

// The driver registers its single-use options in the command line's set and in each response
// file's set, so giving one in two sources is an error.
TEST(OptionSet, SharedOptionsSeeEverySource) {
  value_option_t f("-f");
  flag_option_t c("-c");
  list_option_t d1("-d"), d2("-d");
  // Each set has its own -d list but points to the same f and c, so what the first parse marks as
  // given is seen by the second.
  option_set_t first, second;
  first.register_options({&d1, &f, &c});
  second.register_options({&d2, &f, &c});
  text_source_t s1("-d X -c");
  text_source_t s2("-d Y -f a.4zk -c");
  ASSERT_EQ(first.parse(s1), arg_ok);
  // Starts after the first parse, so the text compared below comes from the second alone.
  scoped_diag_capture_t capture;
  EXPECT_EQ(second.parse(s2), arg_already_defined);
  EXPECT_STREQ(capture.text(), "\"-c\" is already defined\n");
  // -f came before the repeated -c in the second text, so its value was already stored when the
  // parse failed.
  EXPECT_STREQ(f.value(), "a.4zk");
  EXPECT_EQ(to_vector(d1.values()), std::vector<std::string>{"X"});
  EXPECT_EQ(to_vector(d2.values()), std::vector<std::string>{"Y"});
}

// Empty quotes are refused by the text source itself, and fetch_value passes that code on instead
// of calling the value missing. An empty argv word, by contrast, is accepted as a value in the
// first test.
TEST(OptionSet, TokenizerErrorEndsTheParse) {
  list_option_t d("-d");
  option_set_t set;
  set.register_options({&d});
  text_source_t source("-d A -d \"\" -d B");
  scoped_diag_capture_t capture;
  EXPECT_EQ(set.parse(source), arg_empty_quotes);
  EXPECT_STREQ(capture.text(), "string cannot be empty\n");
  EXPECT_EQ(to_vector(d.values()), std::vector<std::string>{"A"});
}

TEST(NumberOption, TakesDecimalCountsUpToItsLimit) {
  struct case_t {
    const char* value;
    int32_t code;
    unsigned number;
  };
  // The limit itself is accepted and one more is refused. Leading zeros do not mean octal, and
  // "0x10" stops at the 'x'. The number in refused rows is not checked.
  const case_t cases[] = {
      {"0", arg_ok, 0},
      {"4", arg_ok, 4},
      {"1024", arg_ok, 1024},
      {"007", arg_ok, 7},
      {"1025", arg_bad_number, 0},
      {"-1", arg_bad_number, 0},
      {"+4", arg_bad_number, 0},
      {"abc", arg_bad_number, 0},
      {"4x", arg_bad_number, 0},
      {" 4", arg_bad_number, 0},
      {"", arg_bad_number, 0},
      {"0x10", arg_bad_number, 0},
      {"99999999999999999999999", arg_bad_number, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.value);
    number_option_t j("-j", 1024);
    option_set_t set;
    set.register_options({&j});
    // An argv source hands over " 4" and the empty word unchanged, where a text source would split
    // or refuse them.
    const char* args[] = {"zelkc", "-j", c.value};
    argv_source_t source(3, args);
    scoped_diag_capture_t capture;
    EXPECT_EQ(set.parse(source), c.code);
    // A refused number must leave the option unset, so that it does not pass for a given value of
    // 0.
    EXPECT_EQ(j.is_present(), c.code == arg_ok);
    if (c.code == arg_ok) {
      EXPECT_EQ(j.value(), c.number);
      EXPECT_STREQ(capture.text(), "");
    } else {
      // The message repeats the word as typed, not the part that was read as digits.
      EXPECT_EQ(std::string(capture.text()), std::string("invalid value for \"-j\": \"") + c.value +
                                                 "\" (a number from 0 to 1024)\n");
    }
  }
}

TEST(NumberOption, MissingOrRepeatedValueReportsLikeOtherOptions) {
  {
    number_option_t j("-j", 1024);
    option_set_t set;
    set.register_options({&j});
    text_source_t source("-j");
    scoped_diag_capture_t capture;
    EXPECT_EQ(set.parse(source), arg_missed_value);
    EXPECT_STREQ(capture.text(), "missed value for \"-j\"\n");
  }
  {
    number_option_t j("-j", 1024);
    option_set_t set;
    set.register_options({&j});
    text_source_t source("-j 2 -j 3");
    scoped_diag_capture_t capture;
    EXPECT_EQ(set.parse(source), arg_already_defined);
    EXPECT_STREQ(capture.text(), "\"-j\" is already defined\n");
    // The repeat is refused before "3" is read, so the first number stands.
    EXPECT_EQ(j.value(), 2u);
  }
}

}  // namespace
}  // namespace zelkc
