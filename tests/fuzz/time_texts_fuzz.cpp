// Fuzz target of the time texts: each part of the input is a text given to the readers, and
// its first eight bytes are also a number of seconds given to the writer. What is read must
// be written back as the same seconds; utime_is_later_than must agree with the seconds read;
// utime_to_str must give a text or a message; and a time set on a file of the fake platform
// with sys_change_file_mtime must come back from sys_get_file_mtime.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "builtin_call.h"
#include "builtins/families.h"
#include "builtins/time_text.h"
#include "core/diag.h"
#include "fuzz_support.h"

using namespace zelkc;

namespace {

[[noreturn]] void fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "time texts: %s: \"%s\" \"%s\"\n", what, a.c_str(), b.c_str());
  std::abort();
}

// Writes the seconds and reads them back.
void check_round_trip(int64_t seconds) {
  const std::string text(format_time_text(seconds).view());
  int64_t back = 0;
  if (!read_time_text(text.c_str(), back) || back != seconds) fail("round trip", text, "");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // ctime gives local time: the same zone everywhere.
  setenv("TZ", "UTC", 1);
  fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> texts;
  for (std::string_view part : fuzz::split_parts(data, size, 4)) {
    texts.emplace_back(part.substr(0, part.find('\0')));
    int64_t seconds = 0;
    std::memcpy(&seconds, part.data(), std::min(part.size(), sizeof seconds));
    check_round_trip(seconds);
  }
  while (texts.size() < 2) texts.push_back(texts.back());

  fuzz::files_t files;
  files.fake().add_file("f.txt", "x");
  scoped_diag_capture_t messages;
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    int64_t seconds = 0;
    const bool readable = read_time_text(text.c_str(), seconds);
    if (readable) check_round_trip(seconds);

    const std::string shown = fuzz::call(utime_functions(), "utime_to_str", {text}).text;
    if (!readable && !shown.empty()) fail("an unreadable time shown", text, shown);

    const std::string& other = texts[(i + 1) % texts.size()];
    int64_t other_seconds = 0;
    const bool both = readable && read_time_text(other.c_str(), other_seconds);
    const std::string later =
        fuzz::call(utime_functions(), "utime_is_later_than", {text, other}).text;
    if (later != (both && seconds > other_seconds ? "true" : "")) fail("later", text, other);

    const std::string changed =
        fuzz::call(sys_functions(), "sys_change_file_mtime", {std::string("f.txt"), text}).text;
    if (changed.empty() != readable) fail("change of mtime", text, changed);
    if (readable) {
      const std::string got =
          fuzz::call(sys_functions(), "sys_get_file_mtime", {std::string("f.txt")}).text;
      if (got != std::string(format_time_text(seconds).view()))
        fail("mtime set and read", text, got);
    }
    (void)fuzz::call(sys_functions(), "sys_change_file_mtime", {std::string("missing"), text});
    (void)fuzz::call(sys_functions(), "sys_get_file_atime", {std::string("f.txt")});
  }
  return 0;
}
