// The analyser's normal form: the parts of a candidate name that change nothing.
#include "analyser/cpp_normal_form.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/alloc.h"
#include "platform/platform.h"

namespace zelkc {

namespace {

// Whether the folders (ending with '/') begin with "./" or "../" or hold "//", "/./" or
// "/../": every one of those but the first two begins at a slash, so one pass from slash to
// slash sees them all.
bool may_drop(std::string_view folders) {
  if (folders.starts_with("./") || folders.starts_with("../")) return true;
  const char* end = folders.data() + folders.size();
  const void* found = std::memchr(folders.data(), '/', folders.size());
  while (found != nullptr) {
    const char* slash = static_cast<const char*>(found);
    size_t rest = static_cast<size_t>(end - slash - 1);
    if (rest == 0) return false;
    if (slash[1] == '/') return true;
    if (slash[1] == '.' && rest >= 2 &&
        (slash[2] == '/' || (slash[2] == '.' && rest >= 3 && slash[3] == '/'))) {
      return true;
    }
    found = std::memchr(slash + 1, '/', rest);
  }
  return false;
}

}  // namespace

void cpp_drop_redundant_parts(string_t& candidate) {
  const std::string_view name = candidate.view();
  const size_t last = name.rfind('/');
  if (last == std::string_view::npos) return;
  // Most names have nothing to drop: the folders are looked at only when they may.
  if (!may_drop(name.substr(0, last + 1))) return;
  std::string kept(name.starts_with('/') ? "/" : "");
  std::vector<size_t> starts;  // where each kept folder begins in kept
  for (size_t begin = 0; begin <= last;) {
    const size_t end = name.find('/', begin);
    const std::string_view part = name.substr(begin, end - begin);
    begin = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !starts.empty() && std::string_view(kept).substr(starts.back()) != "../") {
      file_info_t info;
      std::string folder = kept.substr(0, kept.size() - 1);
      if (platform().lstat(folder, info) == 0 && info.is_dir && !info.is_link) {
        kept.resize(starts.back());
        starts.pop_back();
        continue;
      }
    }
    starts.push_back(kept.size());
    kept.append(part);
    kept.push_back('/');
  }
  kept.append(name.substr(last + 1));
  if (!kept.empty() && kept.size() < name.size()) {
    candidate.assign_bytes(kept.data(), to_u32(kept.size()));
  }
}

}  // namespace zelkc
