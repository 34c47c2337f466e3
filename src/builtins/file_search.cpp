// The four sys_find_ built-ins: names from platform().list_dir (sorted by name), selected and
// excluded with wildcard_mask_t. Tree searches list a directory's subtrees before its own
// entries and never descend through a symbolic link below the start path, so link cycles
// cannot loop.
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "builtins/families.h"
#include "builtins/path_names.h"
#include "builtins/wildcard_mask.h"
#include "core/parallel.h"
#include "engine/builtin.h"
#include "platform/platform.h"

namespace zelkc {

namespace {

using mask_list_t = std::vector<wildcard_mask_t>;
using entries_t = std::vector<dir_entry_t>;

constexpr const char* every_name = "*.*";

// The directory prefix of a search: the start path ending with a separator (the separator
// alone for none).
std::string directory_prefix(const string_t& start_path) {
  return std::string(with_ending_slash(start_path).view());
}

mask_list_t compile_all(const string_list_t& patterns, bool fold_case, bool add_slash) {
  mask_list_t masks(patterns.count());
  for (uint32_t i = 0; i < patterns.count(); ++i) {
    const string_t& p = patterns.at(i);
    masks[i].compile((add_slash ? with_ending_slash(p) : p).c_str(), fold_case);
  }
  return masks;
}

bool any_matches(const mask_list_t& masks, const char* text) {
  for (const wildcard_mask_t& m : masks) {
    if (m.match(text)) return true;
  }
  return false;
}

// A directory that cannot be listed contributes nothing, without a message.
entries_t list_or_nothing(const std::string& dir) {
  entries_t entries;
  if (platform().list_dir(dir, entries) != 0) entries.clear();
  return entries;
}

// Subdirectories to descend into: links are reported like any directory but never entered.
bool descends_into(const dir_entry_t& e) { return e.is_dir && !e.is_link; }

// The listings of every directory a tree search will visit. A tree of a large project is
// hundreds of directories, each a wait on the kernel, and the search's order (subtrees before
// a directory's own names) is sequential; but which directories it visits depends only on
// their listings and the excluded masks. So the tree is listed level by level on helper
// threads first, and the search then takes each listing from here. Nothing changes the files
// within one search. The listings wait in memory up to a bound; the directories beyond it are
// listed when the search comes to them.
class tree_listings_t {
 public:
  tree_listings_t(const std::string& root, const mask_list_t& exclude_dirs) {
    std::vector<std::string> level{root};
    size_t kept_entries = 0;
    while (!level.empty() && kept_entries < keep_limit) {
      std::erase_if(level, [&exclude_dirs](const std::string& dir) {
        return any_matches(exclude_dirs, dir.c_str());
      });
      std::vector<entries_t> listed(level.size());
      parallel_for(
          level.size(), helper_thread_count(machine_share()),
          [&level, &listed](size_t i) { listed[i] = list_or_nothing(level[i]); }, 1);
      std::vector<std::string> next;
      for (size_t i = 0; i < level.size(); ++i) {
        for (const dir_entry_t& e : listed[i]) {
          if (descends_into(e)) next.push_back(level[i] + e.name + path_separator);
        }
        kept_entries += listed[i].size();
        listings_.emplace(std::move(level[i]), std::move(listed[i]));
      }
      level = std::move(next);
    }
  }

  // The listing of a directory the search visits (handed over once).
  entries_t take(const std::string& dir) {
    auto found = listings_.find(dir);
    if (found == listings_.end()) return list_or_nothing(dir);
    return std::move(found->second);
  }

 private:
  static constexpr size_t keep_limit = 1u << 18;  // entries, some tens of megabytes at most

  std::unordered_map<std::string, entries_t> listings_;
};

// A mask of the file searches, compiled once per call. A mask with a directory part
// ("sub/*.c") looks into that directory below each directory searched, as the Windows
// directory search does with such a pattern, and its names are reported under that
// directory, where they are, so every path returned opens. The masks are the platform's
// rule: they fold case where file names do (Windows), and "*.*" is every name.
struct file_mask_t {
  std::string folder;  // the directory part with its trailing separator, or empty
  wildcard_mask_t name;
  bool select_all = false;  // "*.*" selects every name, with or without a dot
};
using file_mask_list_t = std::vector<file_mask_t>;

file_mask_list_t compile_file_masks(const string_list_t& masks) {
  file_mask_list_t out(masks.count());
  for (uint32_t i = 0; i < masks.count(); ++i) {
    const std::string mask(masks.at(i).view());
    size_t slash = std::string::npos;
    for (size_t j = 0; j < mask.size(); ++j) {
      if (is_path_separator(mask[j])) slash = j;
    }
    const std::string name = slash == std::string::npos ? mask : mask.substr(slash + 1);
    if (slash != std::string::npos) {
      // Written in the platform's separator, as the levels of the search are.
      out[i].folder = mask.substr(0, slash + 1);
      for (char& c : out[i].folder) {
        if (is_path_separator(c)) c = path_separator;
      }
    }
    out[i].name.compile(name.c_str(), file_names_fold_case);
    out[i].select_all = name == every_name;
  }
  return out;
}

// Appends the plain files of the directory prefix dir that each mask selects, mask by mask
// (a file two masks select is listed twice).
void collect_files(const std::string& dir, const entries_t& listing, const file_mask_list_t& masks,
                   const mask_list_t& exclude_files, string_list_t& out) {
  for (const file_mask_t& mask : masks) {
    const std::string where = dir + mask.folder;
    entries_t sub_listing;
    if (!mask.folder.empty()) sub_listing = list_or_nothing(where);
    const entries_t& entries = mask.folder.empty() ? listing : sub_listing;
    for (const dir_entry_t& e : entries) {
      if (e.is_dir || (!mask.select_all && !mask.name.match(e.name.c_str()))) continue;
      const std::string candidate = where + e.name;
      if (!any_matches(exclude_files, candidate.c_str())) out.append_copy(candidate.c_str());
    }
  }
}

void visit_files(const std::string& dir, const file_mask_list_t& masks,
                 const mask_list_t& exclude_dirs, const mask_list_t& exclude_files,
                 tree_listings_t& tree, string_list_t& out) {
  if (any_matches(exclude_dirs, dir.c_str())) return;
  const entries_t listing = tree.take(dir);
  for (const dir_entry_t& e : listing) {
    if (descends_into(e))
      visit_files(dir + e.name + path_separator, masks, exclude_dirs, exclude_files, tree, out);
  }
  collect_files(dir, listing, masks, exclude_files, out);
}

// Whether the search reports the listed directory e, whose full name is path.
bool directory_selected(const dir_entry_t& e, const std::string& path, const mask_list_t& masks,
                        const mask_list_t& exclude_items) {
  return any_matches(masks, e.name.c_str()) && !any_matches(exclude_items, path.c_str());
}

void visit_directories(const std::string& dir, const mask_list_t& masks,
                       const mask_list_t& exclude_dirs, const mask_list_t& exclude_items,
                       tree_listings_t& tree, string_list_t& out) {
  if (any_matches(exclude_dirs, dir.c_str())) return;
  const entries_t listing = tree.take(dir);
  string_list_t found;
  for (const dir_entry_t& e : listing) {
    if (!e.is_dir) continue;
    const std::string path = dir + e.name;
    if (directory_selected(e, path, masks, exclude_items)) found.append_copy(path.c_str());
    if (descends_into(e))
      visit_directories(path + path_separator, masks, exclude_dirs, exclude_items, tree, out);
  }
  out.append_all(found);
}

builtin_done_t sys_find_files(run_context_t&, const builtin_args_t& args,
                              builtin_result_t& result) {
  const std::string dir = directory_prefix(arg_string(args, 0));
  const file_mask_list_t masks = compile_file_masks(arg_list(args, 1));
  if (masks.empty()) return result.done();
  const mask_list_t exclude_files = compile_all(arg_list(args, 2), false, false);
  collect_files(dir, list_or_nothing(dir), masks, exclude_files, result.list());
  return result.done();
}

builtin_done_t sys_find_files_subdir(run_context_t&, const builtin_args_t& args,
                                     builtin_result_t& result) {
  const std::string dir = directory_prefix(arg_string(args, 0));
  const file_mask_list_t masks = compile_file_masks(arg_list(args, 1));
  if (masks.empty()) return result.done();
  const mask_list_t exclude_dirs = compile_all(arg_list(args, 2), false, true);
  const mask_list_t exclude_files = compile_all(arg_list(args, 3), false, false);
  tree_listings_t tree(dir, exclude_dirs);
  visit_files(dir, masks, exclude_dirs, exclude_files, tree, result.list());
  return result.done();
}

// The directory searches match their masks against the bare name, lower-cased (their masks
// fold the case of every text they match), so "*.*" selects only names that hold a dot there.
builtin_done_t sys_find_directories(run_context_t&, const builtin_args_t& args,
                                    builtin_result_t& result) {
  const std::string dir = directory_prefix(arg_string(args, 0));
  const string_list_t mask_texts = arg_list(args, 1);
  if (mask_texts.empty()) return result.done();
  const mask_list_t masks = compile_all(mask_texts, true, false);
  const mask_list_t exclude_items = compile_all(arg_list(args, 2), true, false);
  for (const dir_entry_t& e : list_or_nothing(dir)) {
    if (!e.is_dir) continue;
    const std::string path = dir + e.name;
    if (directory_selected(e, path, masks, exclude_items)) result.list().append_copy(path.c_str());
  }
  return result.done();
}

builtin_done_t sys_find_directories_subdir(run_context_t&, const builtin_args_t& args,
                                           builtin_result_t& result) {
  const std::string dir = directory_prefix(arg_string(args, 0));
  const string_list_t mask_texts = arg_list(args, 1);
  if (mask_texts.empty()) return result.done();
  const mask_list_t masks = compile_all(mask_texts, true, false);
  const mask_list_t exclude_dirs = compile_all(arg_list(args, 2), true, true);
  const mask_list_t exclude_items = compile_all(arg_list(args, 3), true, false);
  tree_listings_t tree(dir, exclude_dirs);
  visit_directories(dir, masks, exclude_dirs, exclude_items, tree, result.list());
  return result.done();
}

// clang-format off
constexpr const char* masks_text =
  "list of mask for searching. Only wildcard characters '?' and '*' allowed";
constexpr const char* exclude_files_text =
  "list of files to be excluded from result list (only wildcard characters '?' and '*' allowed)";
constexpr const char* exclude_items_text =
  "list of directories to be excluded from result list (only wildcard characters '?' and '*' "
  "allowed)";
constexpr const char* exclude_dirs_text = "list of directories to be excluded from searching";

constexpr builtin_param_t find_directories_params[] = {
  {"start_path", type_string, "path to search in"},
  {"masks", type_string_list, masks_text},
  {"exclude_items", type_string_list, exclude_items_text}, {}};
constexpr builtin_param_t find_directories_subdir_params[] = {
  {"start_path", type_string, "path for start search from"},
  {"masks", type_string_list, masks_text},
  {"exclude_dirs", type_string_list, exclude_dirs_text},
  {"exclude_items", type_string_list, exclude_items_text}, {}};
constexpr builtin_param_t find_files_params[] = {
  {"start_path", type_string, "path to search in"},
  {"masks", type_string_list, masks_text},
  {"exclude_files", type_string_list, exclude_files_text}, {}};
constexpr builtin_param_t find_files_subdir_params[] = {
  {"start_path", type_string, "path for start search from"},
  {"masks", type_string_list, masks_text},
  {"exclude_dirs", type_string_list, exclude_dirs_text},
  {"exclude_files", type_string_list, exclude_files_text}, {}};

constexpr builtin_func_t file_search_records[] = {
  {"sys_find_directories", sys_find_directories, type_string_list, find_directories_params,
   "performs search for directories by specified mask in specified directory (wihtout its "
   "subdirectories). Returns list of names found"},
  {"sys_find_directories_subdir", sys_find_directories_subdir, type_string_list,
   find_directories_subdir_params,
   "performs search for directories by specified mask from specified directory and all its "
   "subdirectories. Returns list of names found"},
  {"sys_find_files", sys_find_files, type_string_list, find_files_params,
   "performs search for files by specified mask in specified directory (wihtout its "
   "subdirectories). Returns list of names found"},
  {"sys_find_files_subdir", sys_find_files_subdir, type_string_list, find_files_subdir_params,
   "performs search for files by specified mask from specified directory and all its "
   "subdirectories. Returns list of names found"},
};
// clang-format on
static_assert(std::size(file_search_records) == 4);

}  // namespace

std::span<const builtin_func_t> file_search_functions() { return file_search_records; }

}  // namespace zelkc
