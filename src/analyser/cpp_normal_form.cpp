// The analyser's normal form: the parts of a candidate name that change nothing.
#include "analyser/cpp_normal_form.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/alloc.h"
#include "platform/platform.h"

namespace zelkc {

void cpp_drop_redundant_parts(string_t& candidate) {
  const std::string_view name = candidate.view();
  const size_t last = name.rfind('/');
  if (last == std::string_view::npos) return;
  // Most names have nothing to drop: the folders are looked at only when they may.
  const std::string_view folders = name.substr(0, last + 1);
  constexpr auto none = std::string_view::npos;
  if (folders.find("//") == none && folders.find("/./") == none && folders.find("/../") == none &&
      !folders.starts_with("./") && !folders.starts_with("../")) {
    return;
  }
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
