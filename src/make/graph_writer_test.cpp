// Tests of the DOT writer: label quoting, the graph's shape, and what Graphviz makes of it.
#include "make/graph_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zelkc {
namespace {

// Checks the DOT output first as exact text and then through the dot program itself. The label and
// graph tests compare strings in memory and need no tool. The last test writes a graph to the
// temporary folder, runs dot on it and reads the drawn labels back with drawn_texts; it is skipped
// where dot cannot be run. Expected strings carry two layers of escapes, those of C++ around those
// of DOT.
TEST(GraphWriter, QuotesLabels) {
  // In the malformed rows each rejected byte becomes an entity of its own: the cut sequence
  // \xe2\x82 gives &#226;&#130;. The well-formed sequences of two, three and four bytes pass
  // through unchanged.
  struct case_t {
    std::string text;
    std::string label;
  } cases[] = {
      {"", "\"\""},
      {"out/a.o", "\"out/a.o\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\", "\"a&#92;&#92;\""},
      {"C:\\new\\N", "\"C:&#92;&#92;new&#92;&#92;N\""},
      {"a&b &#65;", "\"a&amp;b &amp;#65;\""},
      {"two\nlines", "\"two\\nlines\""},
      {"tab\tcr\r\x7f", "\"tab&#9;cr&#13;&#127;\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82\""},
      {"latin1 caf\xe9", "\"latin1 caf&#233;\""},
      {"cut \xe2\x82", "\"cut &#226;&#130;\""},
      {"overlong \xc0\xaf \xe0\x80\xaf", "\"overlong &#192;&#175; &#224;&#128;&#175;\""},
      {"surrogate \xed\xa0\x80", "\"surrogate &#237;&#160;&#128;\""},
      {"too high \xf4\x90\x80\x80", "\"too high &#244;&#144;&#128;&#128;\""},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dot_label(c.text), c.label);
  }
}

TEST(GraphWriter, DrawsNodesDependencesAndRebuilds) {
  // The four nodes take n0 to n3 in plan order. util.h and util.c have no record, so they get n4
  // and n5 in the order they are first named. The second main.o under app adds no edge.
  std::vector<plan_node_t> nodes = {
      {"app", {"main.o", "util.o", "main.o"}, {"cc -o app main.o util.o"}, true, "/p"},
      {"main.o", {"main.c", "util.h"}, {"cc -c main.c"}, true, "/p"},
      {"main.c", {}, {}, false, "/p"},
      {"util.o", {"util.c", "util.h"}, {"cc -c util.c"}, false, "/p"},
  };
  EXPECT_EQ(graph_text(nodes),
            "// Build graph written by zelkc -graph; filled nodes would be rebuilt.\n"
            "// Render it with: dot -Tsvg FILE -o FILE.svg\n"
            "digraph build {\n"
            "  rankdir=LR;\n"
            "  node [shape=box, fontname=\"Helvetica\"];\n"
            "  n0 [label=\"app\", style=filled, fillcolor=\"#f4a582\"];\n"
            "  n1 [label=\"main.o\", style=filled, fillcolor=\"#f4a582\"];\n"
            "  n2 [label=\"main.c\", shape=ellipse];\n"
            "  n3 [label=\"util.o\"];\n"
            "  n4 [label=\"util.h\", shape=ellipse];\n"
            "  n5 [label=\"util.c\", shape=ellipse];\n"
            "  n0 -> n1;\n"
            "  n0 -> n3;\n"
            "  n1 -> n2;\n"
            "  n1 -> n4;\n"
            "  n3 -> n5;\n"
            "  n3 -> n4;\n"
            "}\n");
}

TEST(GraphWriter, DrawsAnEmptyPlanAndASelfDependence) {
  // Cutting at digraph keeps the comment lines at the top out of this comparison.
  EXPECT_EQ(graph_text({}).substr(graph_text({}).find("digraph")),
            "digraph build {\n"
            "  rankdir=LR;\n"
            "  node [shape=box, fontname=\"Helvetica\"];\n"
            "}\n");
  // The dependence already has an id as a node, so no second ellipse is drawn for it, only the
  // edge back to itself.
  std::string self = graph_text({{"a", {"a"}, {"x"}, false, "/"}});
  EXPECT_NE(self.find("  n0 [label=\"a\"];\n  n0 -> n0;\n}\n"), std::string::npos) << self;
}

// The texts Graphviz draws for the node labels (xdot "T" operations: the byte count, then
// the text after a dash; the operations sit in a DOT string, where a quote is \").
std::vector<std::string> drawn_texts(const std::string& xdot) {
  std::vector<std::string> texts;
  // The single group is the byte count. The match ends right after the dash, so its position plus
  // its length is where the text begins.
  std::regex op(R"(T [0-9.]+ [0-9.]+ -?[0-9]+ [0-9.]+ ([0-9]+) -)");
  for (std::sregex_iterator it(xdot.begin(), xdot.end(), op), end; it != end; ++it) {
    size_t count = std::stoul((*it)[1].str());
    size_t pos = static_cast<size_t>(it->position() + it->length());
    std::string text;
    // The count refers to the text without DOT escapes. For say "hi".c it is 10, though the two
    // escaped quotes make the loop read 12 characters. The test on pos stops it at the end of the
    // input.
    while (text.size() < count && pos < xdot.size()) {
      if (xdot[pos] == '\\' && pos + 1 < xdot.size() && xdot[pos + 1] == '"') ++pos;
      text.push_back(xdot[pos++]);
    }
    texts.push_back(text);
  }
  return texts;
}

// Graphviz reads the file without a warning and draws every name as it was written (a byte
// that is not UTF-8 as the Latin-1 letter it most likely is).
TEST(GraphWriter, GraphvizDrawsEveryNameAsWritten) {
  if (std::system("dot -V 2>/dev/null") != 0) GTEST_SKIP() << "dot (graphviz) is not available";
  std::vector<std::string> names = {"out/a.o",           "say \"hi\".c",  "C:\\new\\N.c",
                                    "a&b &#65;.h",       "caf\xc3\xa9.c", "caf\xe9.h",
                                    "\\G\\E\\T\\H\\L.c", "back\\",        "n0"};
  // One node has all the other names as dependences, so the labels come out in the order of names
  // and the two lists can be compared directly. The dependence called n0 shares its name with the
  // first node's id and must still get a node of its own.
  std::vector<plan_node_t> nodes = {{names[0], {}, {"cc"}, true, "/"}};
  for (size_t i = 1; i < names.size(); ++i) nodes[0].deps.push_back(names[i]);
  std::string dir = ::testing::TempDir();
  std::string dot_path = dir + "graph_names.dot";
  std::string out_path = dir + "graph_names.xdot";
  std::string err_path = dir + "graph_names.err";
  std::ofstream(dot_path, std::ios::binary) << graph_text(nodes);
  std::string command = "dot -Txdot " + dot_path + " > " + out_path + " 2> " + err_path;
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::stringstream out, err;
  out << std::ifstream(out_path, std::ios::binary).rdbuf();
  err << std::ifstream(err_path, std::ios::binary).rdbuf();
  // dot can print a warning and still exit with 0, so the status checked above is not enough.
  EXPECT_EQ(err.str(), "");
  // The lone byte \xe9 is written as &#233;, which dot draws as the two-byte UTF-8 letter. This is
  // the one name expected to come back changed.
  names[5] = "caf\xc3\xa9.h";
  EXPECT_EQ(drawn_texts(out.str()), names);
  for (const std::string& path : {dot_path, out_path, err_path}) std::remove(path.c_str());
}

}  // namespace
}  // namespace zelkc
