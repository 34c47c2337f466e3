// Fuzz target of the include analyser. The input's parts are a C source main.c and three
// headers (inc/a.h, sub/b.h, inc/sub/c.h, under the include paths "inc" and "sub"); a fifth
// part, laid across every block end of a file past the whole-read limit, becomes big.c, which
// is read block by block.
// big.c is scanned on its own, in blocks and from the same bytes in memory; then the files are
// analysed and queried through the cpp_ built-ins twice, by the walk alone and with read-ahead
// workers (big.c only when a file includes it: a scan of it costs as much as all the rest). A
// difference between two ways of reading the same bytes is a finding too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "builtin_call.h"
#include "core/diag.h"
#include "fuzz_support.h"

// The analyser's interface, used only in this block, so that a move of the analyser is mended
// here alone.
#include "analyser/cpp_reader.h"
#include "builtins/families.h"
namespace {
namespace analyser {
using namespace zelkc;
constexpr uint64_t whole_limit = whole_read_limit;
constexpr uint32_t block_size = cpp_reader_t::buffer_size;
std::span<const builtin_func_t> functions() { return cpp_functions(); }
void reset() { fuzz::fresh_run(); }
void set_workers(int workers) { fuzz::current_run().analyser.set_read_ahead_workers(workers); }

// The include lines of a file or of bytes, each as "<name>" or "\"name\"".
class collector_t final : public cpp_include_sink_t {
 public:
  void on_include(bool angle, std::string_view name) override {
    found.push_back((angle ? "<" : "\"") + std::string(name) + (angle ? ">" : "\""));
  }
  std::vector<std::string> found;
};
std::vector<std::string> scan_file(const char* path) {
  collector_t c;
  if (cpp_scan_file(path, c) != 0) c.found.push_back("cannot open");
  return c.found;
}
std::vector<std::string> scan_bytes(std::string_view bytes) {
  collector_t c;
  cpp_scan_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()), c);
  return c.found;
}
}  // namespace analyser
}  // namespace

using namespace zelkc;

namespace {

[[noreturn]] void differ(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "include scanner: %s differ:\n--- one way\n%s\n--- the other\n%s\n", what,
               a.c_str(), b.c_str());
  std::abort();
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += s + "\n";
  return out;
}

const char* const names[] = {"main.c", "inc/a.h", "sub/b.h", "inc/sub/c.h", "big.c"};

// One analysis of every file, and what it answered: the result, the messages and each query.
std::string analyse(int workers) {
  analyser::reset();
  analyser::set_workers(workers);
  std::string outcome;
  auto call = [&outcome](const char* name, const std::vector<fuzz::arg_t>& args,
                         string_pool_t* pool = nullptr) {
    fuzz::call_result_t r = fuzz::call(analyser::functions(), name, args, pool);
    outcome += std::string(name) + ": " + r.text + "\n" + joined(r.list);
  };
  {
    scoped_diag_capture_t messages;
    call("cpp_add_include_path", {std::string("inc")});
    call("cpp_add_include_path", {std::vector<std::string>{"sub/"}});
    call("cpp_add_file", {std::string("main.c")});
    call("cpp_add_file", {std::vector<std::string>{"inc\\a.h", "sub/b.h"}});
    call("cpp_run_analyzer", {});
    outcome += messages.text();
  }
  string_pool_t pool;
  for (const char* name : names) {
    call("cpp_query_dependences_for", {std::string(name)}, nullptr);
    call("cpp_query_dependences_for", {std::string(name)}, &pool);
  }
  call("cpp_query_dependences_for", {std::string("sub\\b.h")}, nullptr);
  analyser::reset();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string_view> parts = fuzz::split_parts(data, size, std::size(names));
  fuzz::files_t files;
  // A name that grows at every include (inc/a.h including "../inc/a.h") ends when the system
  // refuses it as too long; the instrumented walk up to PATH_MAX would take many seconds.
  files.fake().set_path_max(1024);
  std::string big;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i + 1 < std::size(names)) {
      files.put(names[i], parts[i]);
      continue;
    }
    // Only the block ends tell a block read from a read in memory: a copy of the part lies
    // across each of them, cut at a different place each time, and line ends fill the rest
    // (each byte costs a scan, and a block read needs a file past the whole-read limit).
    const std::string_view unit = parts[i];
    const size_t copies = analyser::whole_limit / analyser::block_size + 1;
    for (size_t j = 1; j <= copies; ++j) {
      const size_t cut = unit.size() * (j - 1) / copies;
      const size_t start = j * analyser::block_size - std::min(cut, j * analyser::block_size);
      if (start > big.size()) big.append(start - big.size(), '\n');
      big += unit;
    }
    big.append(analyser::whole_limit + 1 - std::min<size_t>(big.size(), analyser::whole_limit + 1),
               '\n');
    files.put("big.c", big);
  }
  {
    // A file read whole, one that is missing and a folder take the scan's other ways.
    scoped_diag_capture_t messages;
    std::string whole = joined(analyser::scan_file("main.c"));
    std::string in_memory = joined(analyser::scan_bytes(parts[0]));
    if (whole != in_memory) differ("main.c read whole and in memory", whole, in_memory);
    (void)analyser::scan_file("missing.c");
    (void)analyser::scan_file("inc");
  }
  if (!big.empty()) {
    scoped_diag_capture_t messages;
    std::string in_blocks = joined(analyser::scan_file("big.c"));
    std::string in_memory = joined(analyser::scan_bytes(big));
    if (in_blocks != in_memory) differ("big.c read in blocks and in memory", in_blocks, in_memory);
  }

  std::string alone = analyse(0);
  std::string helped = analyse(3);
  if (alone != helped) differ("the walk alone and with read-ahead workers", alone, helped);
  return 0;
}
