// Fuzz target of the wildcard masks and the path-name helpers. The input's first part is a
// mask, the second a list of names (one a line), the third a list of exclusion masks. Each
// name is matched, with and without case folding, against a plain reference matcher of the
// same rules ('*' any run of bytes, '?' one byte, everything else itself), taken apart by the
// path helpers (whose pieces must put the name back together), and created as a file of the
// fake platform, where the four sys_find_ searches run with the masks.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "builtin_call.h"
#include "builtins/families.h"
#include "builtins/path_names.h"
#include "builtins/wildcard_mask.h"
#include "fuzz_support.h"

using namespace zelkc;

namespace {

std::string cut_at_nul(std::string_view text) {
  return std::string(text.substr(0, text.find('\0')));
}

std::string folded(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The mask as a set of pattern positions stepped over the text, one byte at a time.
bool reference_match(std::string_view pattern, std::string_view text) {
  const size_t m = pattern.size();
  std::vector<char> now(m + 1, 0), next(m + 1, 0);
  auto close_over_stars = [&pattern, m](std::vector<char>& s) {
    for (size_t j = 0; j < m; ++j) {
      if (s[j] && pattern[j] == '*') s[j + 1] = 1;
    }
  };
  now[0] = 1;
  close_over_stars(now);
  for (char c : text) {
    std::fill(next.begin(), next.end(), 0);
    for (size_t j = 0; j < m; ++j) {
      if (!now[j]) continue;
      if (pattern[j] == '*') {
        next[j] = 1;
      } else if (pattern[j] == '?' || pattern[j] == c) {
        next[j + 1] = 1;
      }
    }
    close_over_stars(next);
    now.swap(next);
  }
  return now[m] != 0;
}

[[noreturn]] void fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "masks: %s: \"%s\" \"%s\"\n", what, a.c_str(), b.c_str());
  std::abort();
}

void check_match(const std::string& mask, const std::string& name) {
  // The reference costs the product of the lengths; long pairs only run the real matcher.
  const bool checked = mask.size() * name.size() <= 1u << 18;
  for (bool fold : {false, true}) {
    wildcard_mask_t compiled;
    compiled.compile(mask.c_str(), fold);
    bool got = compiled.match(name.c_str());
    if (checked) {
      bool want = fold ? reference_match(folded(mask), folded(name)) : reference_match(mask, name);
      if (got != want) fail(fold ? "folded match differs" : "match differs", mask, name);
    }
  }
}

bool is_separator(char c) { return c == '/' || c == '\\' || c == ':'; }

void check_path_helpers(const std::string& name) {
  const string_t full(std::string_view(name.c_str()));
  const std::string ext(extract_file_ext(full).view());
  const std::string before_ext(exclude_file_ext(full).view());
  if (before_ext + ext != name) fail("extension split", before_ext, ext);
  const std::string last(exclude_file_path(full).view());
  if (name.size() < last.size() || name.compare(name.size() - last.size(), last.size(), last) != 0)
    fail("name without its path is no tail", name, last);
  for (char c : last) {
    if (is_separator(c)) fail("name without its path holds a separator", name, last);
  }
  (void)extract_file_name(full);
  (void)extract_file_path(full);
  const std::string corrected(correct_path_separators(full).view());
  if (corrected.size() != name.size() || corrected.find('\\') != std::string::npos)
    fail("separators", name, corrected);
  const string_t slashed = with_ending_slash(full);
  if (!ends_with_slash(slashed)) fail("ending slash", name, std::string(slashed.view()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string_view> parts = fuzz::split_parts(data, size, 3);
  const std::string mask = cut_at_nul(parts[0]);
  std::vector<std::string> names;
  if (parts.size() > 1) {
    for (const std::string& n : fuzz::split_words(parts[1], '\n')) names.push_back(cut_at_nul(n));
  }
  std::vector<std::string> exclusions;
  if (parts.size() > 2) {
    for (const std::string& n : fuzz::split_words(parts[2], '\n'))
      exclusions.push_back(cut_at_nul(n));
  }

  check_match(mask, "");
  for (const std::string& name : names) {
    check_match(mask, name);
    check_path_helpers(name);
  }
  for (const std::string& exclusion : exclusions) check_path_helpers(exclusion);

  // The searches list only the fake platform's folders. A tree search lists a level of more
  // than one folder on helper threads, which cost more than the rest of an input together:
  // only names with a folder part make such a level.
  fuzz::files_t files;
  files.fake().add_file("t/a.c");
  files.fake().add_file("t/sub/b.h");
  files.fake().add_file("t/sub/deep/c.x.y");
  for (const std::string& name : names) {
    if (!name.empty()) files.fake().add_file("t/" + name);
  }
  const std::vector<std::string> masks{mask};
  const std::vector<fuzz::arg_t> two{std::string("t"), masks, exclusions};
  const std::vector<fuzz::arg_t> three{std::string("t"), masks, exclusions, exclusions};
  fuzz::call(file_search_functions(), "sys_find_files", two);
  fuzz::call(file_search_functions(), "sys_find_files_subdir", three);
  fuzz::call(file_search_functions(), "sys_find_directories", two);
  fuzz::call(file_search_functions(), "sys_find_directories_subdir", three);
  return 0;
}
