// fake_platform_t: the map of nodes, path normalisation and link resolution.
#include "platform/fake_platform.h"

#include <cerrno>
#include <climits>
#include <utility>

namespace zelkc {

namespace {

// Splits on the platform's separators ('\' too on Windows) and resolves "." and ".."
// textually, the way the tests write paths. The nodes are keyed by '/' paths.
std::string normalise(const std::string& abs) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= abs.size()) {
    size_t j = i;
    while (j < abs.size() && !is_path_separator(abs[j])) ++j;
    std::string part = abs.substr(i, j - i);
    if (part == "..") {
      // A ".." at the root is dropped, so "/../a" gives "/a". Because this happens before any link
      // is looked up, "link/.." means the folder holding the link, not the parent of its target.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::string parent_of(const std::string& abs) {
  size_t slash = abs.rfind('/');
  // Both "/a" and "/" give "/", so repeated calls always reach the root, which ends the loop in
  // make_parents().
  return slash == 0 || slash == std::string::npos ? "/" : abs.substr(0, slash);
}

// The loop in resolve() makes 17 lookups, so a chain of 16 links still reaches its target and a
// chain of 17, or a link to itself, ends in ELOOP.
constexpr int max_link_hops = 16;

// The names the system refuses: a path of path_max (PATH_MAX) bytes or more, or one with a
// part longer than fake_name_max bytes (the system finds that part only when it comes to it; the
// fake refuses it at once). Names that grow at every step (inc/a.h including "../inc/a.h" is
// found as inc/../inc/a.h, which finds inc/../inc/../inc/a.h ...) end there.
int name_error(const std::string& path, size_t path_max) {
  // The length is that of the name as the caller wrote it, before the current folder is put in
  // front or any ".." is resolved.
  if (path.size() >= path_max) return ENAMETOOLONG;
  for (size_t start = 0;;) {
    size_t end = path.find('/', start);
    if ((end == std::string::npos ? path.size() : end) - start > fake_name_max) return ENAMETOOLONG;
    if (end == std::string::npos) return 0;
    start = end + 1;
  }
}

}  // namespace

fake_platform_t::fake_platform_t() {
  // The root is entered directly because make_parents() stops at "/" without creating it, and
  // parent_check() needs it for entries at the top level.
  nodes_["/"].kind = kind_t::dir;
  add_dir(cwd_);
}

std::string fake_platform_t::absolute(const std::string& path) const {
  if (!path.empty() && is_path_separator(path[0])) return normalise(path);
  // An empty path resolves to the current folder itself.
  return normalise(cwd_ + "/" + path);
}

void fake_platform_t::make_parents(const std::string& abs) {
  for (std::string p = parent_of(abs); p != "/"; p = parent_of(p)) {
    auto it = nodes_.find(p);
    // The walk can stop at the first stored ancestor, since whatever added it also created the
    // folders above it. For "/a/b/c.txt" in an empty tree it makes "/a/b", then "/a".
    if (it != nodes_.end()) break;
    node_t& d = nodes_[p];
    d.kind = kind_t::dir;
    d.mtime = d.atime = d.ctime = now_;
    d.inode = ++last_inode_;
  }
}

void fake_platform_t::add_file(const std::string& path, const std::string& contents) {
  add_file(path, contents, now_);
}

void fake_platform_t::add_file(const std::string& path, const std::string& contents,
                               file_time_t time) {
  fs_changed();
  std::string abs = absolute(path);
  make_parents(abs);
  // An entry already at this path is overwritten in place, a link included: the link is replaced,
  // not followed. The fresh inode makes the result look like a new file even when the contents are
  // equal.
  node_t& n = nodes_[abs];
  n.kind = kind_t::file;
  n.contents = contents;
  n.mtime = n.atime = n.ctime = time;
  n.inode = ++last_inode_;
}

void fake_platform_t::add_dir(const std::string& path) {
  fs_changed();
  std::string abs = absolute(path);
  make_parents(abs);
  node_t& n = nodes_[abs];
  n.kind = kind_t::dir;
  // A file or link stored here before would otherwise leave its text behind, and stat() would
  // report its length as the folder's size.
  n.contents.clear();
  n.mtime = n.atime = n.ctime = now_;
  n.inode = ++last_inode_;
}

void fake_platform_t::add_link(const std::string& path, const std::string& target) {
  fs_changed();
  std::string abs = absolute(path);
  make_parents(abs);
  node_t& n = nodes_[abs];
  n.kind = kind_t::link;
  // The target is stored as given and need not exist; it is interpreted at each lookup.
  n.contents = target;
  n.mtime = n.atime = n.ctime = now_;
  n.inode = ++last_inode_;
}

const fake_platform_t::node_t* fake_platform_t::resolve(const std::string& abs, int& err,
                                                        std::string* final_path) const {
  std::string p = abs;
  for (int hops = 0; hops <= max_link_hops; ++hops) {
    // Checking the parent first separates a path below a file, ENOTDIR, from a missing one,
    // ENOENT. It is repeated for each link target.
    int parent_err = parent_check(p);
    if (parent_err != 0) {
      err = parent_err;
      return nullptr;
    }
    auto it = nodes_.find(p);
    if (it == nodes_.end()) {
      err = ENOENT;
      return nullptr;
    }
    if (it->second.kind != kind_t::link) {
      err = 0;
      if (final_path != nullptr) *final_path = p;
      return &it->second;
    }
    const std::string& target = it->second.contents;
    // A relative target starts from the folder of the link: "/a/b/l" pointing to "../x" becomes
    // "/a/b/../x", then "/a/x". An absolute target replaces the path entirely.
    p = !target.empty() && is_path_separator(target[0]) ? normalise(target)
                                                         : normalise(parent_of(p) + "/" + target);
  }
  err = ELOOP;
  return nullptr;
}

fake_platform_t::node_t* fake_platform_t::resolve_mut(const std::string& abs, int& err) {
  std::string final_path;
  if (resolve(abs, err, &final_path) == nullptr) return nullptr;
  // The path was just found, so this second lookup gives mutable access without inserting a node.
  return &nodes_[final_path];
}

// Parent folders are taken as stored; links among them are not followed (tests don't need it).
int fake_platform_t::parent_check(const std::string& abs) const {
  if (abs == "/") return 0;
  auto it = nodes_.find(parent_of(abs));
  if (it == nodes_.end()) return ENOENT;
  if (it->second.kind == kind_t::file) return ENOTDIR;
  return 0;
}

bool fake_platform_t::set_mtime(const std::string& path, file_time_t time) {
  fs_changed();
  int err = 0;
  node_t* n = resolve_mut(absolute(path), err);
  if (n == nullptr) return false;
  n->mtime = time;
  return true;
}

void fake_platform_t::set_env(const std::string& name, const std::string& value) {
  env_[name] = value;
}

void fake_platform_t::unset_env(const std::string& name) { env_.erase(name); }

bool fake_platform_t::exists(const std::string& path) const {
  // This looks at the entry itself, so a dangling link exists here although contents() and stat()
  // cannot resolve it.
  return nodes_.count(absolute(path)) != 0;
}

std::string fake_platform_t::contents(const std::string& path) const {
  int err = 0;
  const node_t* n = resolve(absolute(path), err);
  // A missing path, a folder and an empty file all give an empty string; exists() helps tell the
  // first from the last.
  return n != nullptr && n->kind == kind_t::file ? n->contents : std::string();
}

file_time_t fake_platform_t::mtime(const std::string& path) const {
  int err = 0;
  const node_t* n = resolve(absolute(path), err);
  return n != nullptr ? n->mtime : file_time_t{};
}

file_time_t fake_platform_t::tick() {
  // Only the clock moves. Stored nodes keep their times until a later call stamps them.
  now_.seconds += 1;
  return now_;
}

int fake_platform_t::stat(const std::string& path, file_info_t& out) {
  if (int e = name_error(path, path_max_)) return e;
  int err = 0;
  const node_t* n = resolve(absolute(path), err);
  if (n == nullptr) return err;
  out = file_info_t{};
  out.is_dir = n->kind == kind_t::dir;
  out.is_regular = n->kind == kind_t::file;
  out.mtime = n->mtime;
  out.atime = n->atime;
  out.ctime = n->ctime;
  out.size = n->contents.size();
  out.device = 1;
  out.inode = n->inode;
  return 0;
}

int fake_platform_t::lstat(const std::string& path, file_info_t& out) {
  if (int e = name_error(path, path_max_)) return e;
  std::string abs = absolute(path);
  int err = parent_check(abs);
  if (err != 0) return err;
  auto it = nodes_.find(abs);
  if (it == nodes_.end()) return ENOENT;
  const node_t& n = it->second;
  out = file_info_t{};
  out.is_link = n.kind == kind_t::link;
  out.is_regular = n.kind == kind_t::file;
  out.mtime = n.mtime;
  out.atime = n.atime;
  out.ctime = n.ctime;
  out.size = n.contents.size();
  out.device = 1;
  out.inode = n.inode;
  if (n.kind == kind_t::link) {
    // For a link, is_dir describes the target while is_link and the times describe the link. A
    // dangling link leaves is_dir false, and the error from resolve() is not returned because the
    // link itself was found.
    const node_t* target = resolve(abs, err);
    out.is_dir = target != nullptr && target->kind == kind_t::dir;
  } else {
    out.is_dir = n.kind == kind_t::dir;
  }
  return 0;
}

int fake_platform_t::list_dir(const std::string& dir, std::vector<dir_entry_t>& out) {
  // The list is cleared before the checks, so a failed call returns no stale entries.
  out.clear();
  if (int e = name_error(dir, path_max_)) return e;
  int err = 0;
  std::string final_path;
  const node_t* d = resolve(absolute(dir), err, &final_path);
  if (d == nullptr) return err;
  if (d->kind != kind_t::dir) return ENOTDIR;
  // The closing slash keeps "/ab" out of a listing of "/a". The root already ends in one, and a
  // second would match nothing.
  std::string prefix = final_path == "/" ? "/" : final_path + "/";
  // The map is ordered by byte, so the children come out sorted by name.
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
    const std::string& key = it->first;
    // Keys that share a prefix are adjacent in the ordered map, so the first mismatch ends the
    // folder.
    if (key.compare(0, prefix.size(), prefix) != 0) break;
    std::string name = key.substr(prefix.size());
    // The empty name is the root meeting its own key. Names with a slash lie deeper: listing "/a"
    // returns "b" for "/a/b" and skips "/a/b/c".
    if (name.empty() || name.find('/') != std::string::npos) continue;
    dir_entry_t e;
    e.name = name;
    e.is_link = it->second.kind == kind_t::link;
    if (e.is_link) {
      int link_err = 0;
      const node_t* target = resolve(key, link_err);
      e.is_dir = target != nullptr && target->kind == kind_t::dir;
    } else {
      e.is_dir = it->second.kind == kind_t::dir;
    }
    out.push_back(std::move(e));
  }
  return 0;
}

int fake_platform_t::set_times(const std::string& path, file_time_t atime, file_time_t mtime) {
  fs_changed();
  if (int e = name_error(path, path_max_)) return e;
  int err = 0;
  node_t* n = resolve_mut(absolute(path), err);
  if (n == nullptr) return err;
  // Links are followed, so the target's times change; its ctime is left alone.
  n->atime = atime;
  n->mtime = mtime;
  return 0;
}

int fake_platform_t::touch(const std::string& path) {
  fs_changed();
  if (int e = name_error(path, path_max_)) return e;
  std::string abs = absolute(path);
  int err = 0;
  node_t* n = resolve_mut(abs, err);
  if (n == nullptr) {
    // ENOENT may mean a missing file, a missing parent folder or a dangling link. Only the first
    // may create a node, so the next two checks rule out the others.
    if (err != ENOENT) return err;
    int parent_err = parent_check(abs);
    if (parent_err != 0) return parent_err;
    auto it = nodes_.find(abs);
    if (it != nodes_.end()) return ENOENT;  // a dangling link: the real call fails too
    n = &nodes_[abs];
    n->kind = kind_t::file;
    n->ctime = now_;
  }
  n->atime = n->mtime = now_;
  return 0;
}

int fake_platform_t::remove_file(const std::string& path) {
  fs_changed();
  if (int e = name_error(path, path_max_)) return e;
  std::string abs = absolute(path);
  int err = parent_check(abs);
  if (err != 0) return err;
  // The entry is looked up directly, not through resolve(), so removing a link leaves its target
  // in place.
  auto it = nodes_.find(abs);
  if (it == nodes_.end()) return ENOENT;
  if (it->second.kind == kind_t::dir) return EISDIR;
  nodes_.erase(it);
  return 0;
}

bool fake_platform_t::is_readable_file(const std::string& path) {
  if (name_error(path, path_max_) != 0) return false;
  int err = 0;
  const node_t* n = resolve(absolute(path), err);
  return n != nullptr && n->kind == kind_t::file;
}

int fake_platform_t::read_file(const std::string& path, uint64_t limit, std::string& contents,
                               bool& whole, file_info_t& info) {
  contents.clear();
  whole = false;
  if (int e = name_error(path, path_max_)) return e;
  int err = 0;
  const node_t* n = resolve(absolute(path), err);
  if (n == nullptr) return err;
  if (n->kind != kind_t::file) return EISDIR;
  // This class's own stat, not an override: a test counting stats sees only real ones.
  (void)fake_platform_t::stat(path, info);
  // A file over the limit still returns 0 with info filled in, but contents stays empty and whole
  // stays false. With a limit of 4, a file of 4 bytes is returned and one of 5 is not.
  if (n->contents.size() <= limit) {
    contents = n->contents;
    whole = true;
  }
  return 0;
}

int fake_platform_t::get_cwd(std::string& out) {
  out = cwd_;
  return 0;
}

int fake_platform_t::change_cwd(const std::string& path) {
  fs_changed();
  if (int e = name_error(path, path_max_)) return e;
  int err = 0;
  std::string final_path;
  const node_t* n = resolve(absolute(path), err, &final_path);
  if (n == nullptr) return err;
  if (n->kind != kind_t::dir) return ENOTDIR;
  // The resolved path is stored, so after entering a folder through a link, get_cwd() reports the
  // target and ".." leads to the target's parent.
  cwd_ = final_path;
  return 0;
}

bool fake_platform_t::get_env(const std::string& name, std::string& out) {
  auto it = env_.find(name);
  // An unset name leaves out unchanged, whereas a variable set to an empty value still returns
  // true.
  if (it == env_.end()) return false;
  out = it->second;
  return true;
}

int fake_platform_t::run_shell(const std::string& command) {
  commands_.push_back(command);
  return scripted_run(command);
}

int fake_platform_t::run_program(const std::string& program, const std::string& command_line) {
  programs_.push_back(program + ": " + command_line);
  // Effects and exit codes are matched on the command line alone; the program name appears only in
  // the recorded entry.
  return scripted_run(command_line);
}

int fake_platform_t::scripted_run(const std::string& command) {
  fs_changed();
  auto effect = effects_.find(command);
  // A copy, so an effect may script the fake again without destroying itself.
  if (effect != effects_.end()) std::function<void(fake_platform_t&)>(effect->second)(*this);
  // The exit code is looked up after the effect has run, so a code that the effect scripts for
  // this same command applies to the current run.
  auto code = exit_codes_.find(command);
  return code != exit_codes_.end() ? code->second : default_exit_code_;
}

}  // namespace zelkc
