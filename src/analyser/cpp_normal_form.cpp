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

// Whether the folders (ending with a separator) hold an empty part, "." or "..", past the
// root: every such part but a leading one begins right after a separator, so one pass from
// separator to separator sees them all. The doubled separator that begins a network name on
// Windows is its root (skipped with it), not an empty part.
bool may_drop(std::string_view folders, size_t root) {
  constexpr char sep = path_separator;
  const char lead_dot[] = {'.', sep, 0}, lead_dots[] = {'.', '.', sep, 0};
  if (root == 0 && (folders.starts_with(lead_dot) || folders.starts_with(lead_dots))) return true;
  const char* end = folders.data() + folders.size();
  const char* from = folders.data() + (root > 0 ? root - 1 : 0);
  const void* found = std::memchr(from, sep, static_cast<size_t>(end - from));
  while (found != nullptr) {
    const char* slash = static_cast<const char*>(found);
    size_t rest = static_cast<size_t>(end - slash - 1);
    if (rest == 0) return false;
    if (slash[1] == sep) return true;
    if (slash[1] == '.' && rest >= 2 &&
        (slash[2] == sep || (slash[2] == '.' && rest >= 3 && slash[3] == sep))) {
      return true;
    }
    found = std::memchr(slash + 1, sep, rest);
  }
  return false;
}

// The length of the part of a name in normal form that ".." cannot climb out of: "/" on POSIX;
// "\\", "x:\\" or the "\\\\" of a network name on Windows; 0 for a relative name.
size_t root_length(std::string_view name) {
  constexpr char sep = path_separator;
  if (name.starts_with(sep)) return sep == '\\' && name.size() > 1 && name[1] == sep ? 2 : 1;
  if (sep == '\\' && name.size() > 2 && name[1] == ':' && name[2] == sep) return 3;
  return 0;
}

}  // namespace

void cpp_drop_redundant_parts(string_t& candidate) {
  constexpr char sep = path_separator;
  const char lead_dots[] = {'.', '.', sep, 0};
  const std::string_view name = candidate.view();
  const size_t last = name.rfind(sep);
  if (last == std::string_view::npos) return;
  // Most names have nothing to drop: the folders are looked at only when they may.
  const size_t root = root_length(name);
  if (!may_drop(name.substr(0, last + 1), root)) return;
  std::string kept(name.substr(0, root));
  std::vector<size_t> starts;  // where each kept folder begins in kept
  for (size_t begin = root; begin <= last;) {
    const size_t end = name.find(sep, begin);
    const std::string_view part = name.substr(begin, end - begin);
    begin = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !starts.empty() &&
        std::string_view(kept).substr(starts.back()) != lead_dots) {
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
    kept.push_back(sep);
  }
  kept.append(name.substr(last + 1));
  if (!kept.empty() && kept.size() < name.size()) {
    candidate.assign_bytes(kept.data(), to_u32(kept.size()));
  }
}

}  // namespace zelkc
