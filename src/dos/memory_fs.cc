/*
 * Keeps a whole directory tree in memory as shared Node objects below root_, and offers a
 * fault-injecting wrapper over any HostFs. Every MemoryHostFs path operation first calls Lookup,
 * which resolves the path against cwd_, follows links and records the directories it passed in a
 * Walk; mutating operations then edit the children map of the directory found. Open handles are
 * MemoryFile objects sharing the node with the tree, so a rename or unlink leaves them working,
 * and a writing handle holds the node's lock flag until it is destroyed. A process-wide counter,
 * g_clock, advanced by Tick, supplies modification times and directory change stamps. FaultyHostFs
 * calls Next for each operation before forwarding it, returning the planned errno instead of
 * calling the inner system, and FaultyFile does the same for reads and writes; GetCwd and RealPath
 * pass through uncounted.
 */
#include "dos/memory_fs.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>

namespace folio {

namespace {

// Stored in Node::kind as a plain int, which is also the type of Make's kind argument.
enum Kind { kDirNode, kFileNode, kLinkNode };

// Files larger than this are refused with EFBIG, so that a stray offset
// cannot make a test allocate without bound.
constexpr std::uint64_t kMaxMemoryFile = std::uint64_t{1} << 30;

// Shared by every MemoryHostFs in the process, so stamps from two instances interleave.
std::int64_t g_clock = 1'000'000'000;

// Every change of the tree moves the clock on.
std::int64_t Tick() { return ++g_clock; }

// Splits on every '/' and keeps empty parts: "/a//b/" gives "", "a", "", "b", "". Callers treat an
// empty part like ".", and a leading empty part marks an absolute path.
std::deque<std::string> Split(std::string_view path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    parts.emplace_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

}  // namespace

// One directory, file or link. Open handles share ownership with the tree, so a node lives while
// any name or handle holds it.
struct MemoryHostFs::Node {
  int kind = kDirNode;
  // Being a std::map, it yields names in byte order to ListDir and Tree.
  std::map<std::string, std::shared_ptr<Node>> children;
  std::string data;  // a file's bytes, a link's target
  bool read_only = false;
  bool unreadable = false;
  // Set by a writing Open handle and cleared by that handle's destructor.
  bool locked = false;
  std::int64_t mtime = 0;
};

// Where a lookup ended: the directories passed from the root, and the node
// found last. On ENOENT for the last component, stack ends at its parent and
// missing holds its name.
struct MemoryHostFs::Walk {
  // Entry 0 is always ("", root_); each later entry pairs a node with the name that reached it.
  // Links are never pushed and ".." pops, so the stack is the resolved path.
  std::vector<std::pair<std::string, std::shared_ptr<Node>>> stack;
  std::string missing;
  // True when only empty or "." parts follow the missing name, so it can be created in node():
  // "/a/x/" gives true, "/a/x/y" gives false.
  bool missing_last = false;

  // After ENOENT with missing_last, this is the directory that would hold the missing name.
  Node* node() const { return stack.back().second.get(); }
  Node* parent() const { return stack.size() > 1 ? stack[stack.size() - 2].second.get() : nullptr; }
  // Rebuilds the path from the names, for example ("",root),("a",..),("b",..) gives "/a/b"; it
  // never contains a link, ".." or ".".
  std::string Path() const {
    if (stack.size() == 1) return "/";
    std::string p;
    for (std::size_t i = 1; i < stack.size(); ++i) p += "/" + stack[i].first;
    return p;
  }
};

namespace {

// A handle on a shared node: Read moves the private cursor pos_, while PWrite and Truncate act at
// explicit offsets and leave it alone.
class MemoryFile : public HostFile {
 public:
  MemoryFile(std::shared_ptr<MemoryHostFs::Node> node, bool writable, bool locked)
      : node_(std::move(node)), writable_(writable), locked_(locked) {}
  // Only a handle that took the lock clears it, so an unlocked CreateTemp handle never releases
  // another handle's lock.
  ~MemoryFile() override {
    if (locked_) node_->locked = false;
  }

  std::int64_t Read(void* buf, std::size_t n) override;
  int PWrite(const void* buf, std::size_t n, std::uint64_t offset) override;
  int Truncate(std::uint64_t size) override;
  std::int64_t Size() override;
  int Sync() override { return 0; }

 private:
  std::shared_ptr<MemoryHostFs::Node> node_;
  bool writable_;
  bool locked_;
  std::uint64_t pos_ = 0;
};

}  // namespace

std::int64_t MemoryFile::Read(void* buf, std::size_t n) {
  const std::string& d = node_->data;
  // A cursor left past the end by a truncation reads as end of file.
  if (pos_ >= d.size()) return 0;
  // Copies what remains, at most n bytes: size 10, pos_ 8 and n 5 give k = 2.
  const std::size_t k = std::min<std::uint64_t>(n, d.size() - pos_);
  std::memcpy(buf, d.data() + pos_, k);
  pos_ += k;
  return static_cast<std::int64_t>(k);
}

int MemoryFile::PWrite(const void* buf, std::size_t n, std::uint64_t offset) {
  if (!writable_) return EBADF;
  // Compares n with the room left below the limit so offset + n cannot overflow: offset 2^30 - 4
  // with n 8 is refused.
  if (offset > kMaxMemoryFile || n > kMaxMemoryFile - offset) return EFBIG;
  std::string& d = node_->data;
  // Writing past the end fills the gap with zero bytes.
  if (offset + n > d.size()) d.resize(offset + n, '\0');
  // memcpy is skipped for n 0, since the C standard requires valid pointers even for a zero
  // length.
  if (n > 0) std::memcpy(d.data() + offset, buf, n);
  node_->mtime = Tick();
  return 0;
}

int MemoryFile::Truncate(std::uint64_t size) {
  if (!writable_) return EBADF;
  if (size > kMaxMemoryFile) return EFBIG;
  // Growing pads with zero bytes; every handle on the node sees the new size.
  node_->data.resize(size, '\0');
  node_->mtime = Tick();
  return 0;
}

std::int64_t MemoryFile::Size() { return static_cast<std::int64_t>(node_->data.size()); }

MemoryHostFs::MemoryHostFs() : root_(std::make_shared<Node>()) { root_->mtime = Tick(); }
MemoryHostFs::~MemoryHostFs() = default;

int MemoryHostFs::Lookup(const std::string& path, bool follow_last, Walk* walk) {
  *walk = Walk{};
  if (path.empty()) return ENOENT;
  // cwd_ is always absolute, so the joined path also starts with an empty part.
  std::deque<std::string> parts = Split(path[0] == '/' ? path : cwd_ + "/" + path);
  walk->stack.emplace_back("", root_);
  int links = 0;
  while (!parts.empty()) {
    const std::string name = std::move(parts.front());
    parts.pop_front();
    Node* cur = walk->node();
    // Checked before the empty and "." skip, so "file/" and "file/." fail with ENOTDIR.
    if (cur->kind != kDirNode) return ENOTDIR;
    if (name.empty() || name == ".") continue;
    // Tested before "..", so "dir/.." through an unreadable dir fails with EACCES, while "dir/"
    // alone still resolves to it.
    if (cur->unreadable) return EACCES;
    if (name == "..") {
      // ".." at the root stays there. Since targets are spliced in, "/l/.." with l -> /a/b gives
      // /a.
      if (walk->stack.size() > 1) walk->stack.pop_back();
      continue;
    }
    auto it = cur->children.find(name);
    if (it == cur->children.end()) {
      walk->missing = name;
      walk->missing_last = true;
      // The missing name is last only if every remaining part is empty or ".".
      for (const std::string& rest : parts) {
        if (!rest.empty() && rest != ".") walk->missing_last = false;
      }
      return ENOENT;
    }
    const std::shared_ptr<Node>& child = it->second;
    // A final link is left unresolved when follow_last is false, so Rename, Unlink and MkDir act
    // on the link itself.
    if (child->kind == kLinkNode && (follow_last || !parts.empty())) {
      // The count covers the whole lookup, so a chain of 41 links fails too.
      if (++links > 40) return ELOOP;
      // An empty target is ENOENT; this also keeps data[0] below in range.
      if (child->data.empty()) return ENOENT;
      std::deque<std::string> target = Split(child->data);
      parts.insert(parts.begin(), target.begin(), target.end());
      // An absolute target restarts at the root; a relative one resolves from the link's
      // directory, still at the top of the stack.
      if (child->data[0] == '/') walk->stack.resize(1);
      continue;
    }
    walk->stack.emplace_back(name, child);
  }
  return 0;
}

// Creates each missing component one prefix at a time: intermediates become directories, the last
// gets kind. An existing node of that kind is returned as is. Read-only flags are not checked
// here.
MemoryHostFs::Node* MemoryHostFs::Make(const std::string& path, int kind) {
  if (path.empty()) return nullptr;
  const std::string abs = path[0] == '/' ? path : cwd_ + "/" + path;
  std::deque<std::string> parts = Split(abs);
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  std::string prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    prefix += "/" + parts[i];
    const bool last = i + 1 == parts.size();
    Walk w;
    // Links on the way are followed; the final one only when not making a link, so an existing
    // link at path is found itself.
    const int err = Lookup(prefix, !last || kind != kLinkNode, &w);
    // For "/a/b/c" when only /a exists, "/a/b" is created as a directory and "/a/b/c" as kind.
    if (err == ENOENT && w.missing_last) {
      auto node = std::make_shared<Node>();
      node->kind = last ? kind : kDirNode;
      node->mtime = Tick();
      w.node()->children[w.missing] = node;
      if (last) return node.get();
      continue;
    }
    if (err != 0) return nullptr;
    // An existing node of another kind fails, so AddFile on a directory returns false.
    if (last) return w.node()->kind == kind ? w.node() : nullptr;
  }
  // Reached for a path of slashes only, such as "/": the root serves as the directory.
  return kind == kDirNode ? root_.get() : nullptr;
}

bool MemoryHostFs::AddDir(const std::string& path) { return Make(path, kDirNode) != nullptr; }

bool MemoryHostFs::AddFile(const std::string& path, std::string_view data) {
  Node* n = Make(path, kFileNode);
  if (n == nullptr) return false;
  n->data = std::string(data);
  n->mtime = Tick();
  return true;
}

bool MemoryHostFs::AddSymlink(const std::string& path, const std::string& target) {
  Walk w;
  // Any existing entry, a link included, is refused; Make alone would return an existing link and
  // its target would be overwritten.
  if (Lookup(path, false, &w) != ENOENT || !w.missing_last) return false;
  Node* n = Make(path, kLinkNode);
  if (n == nullptr) return false;
  // Stored as given, unresolved; it may name nothing.
  n->data = target;
  return true;
}

bool MemoryHostFs::SetReadOnly(const std::string& path, bool read_only) {
  Walk w;
  if (Lookup(path, true, &w) != 0) return false;
  w.node()->read_only = read_only;
  return true;
}

bool MemoryHostFs::SetUnreadable(const std::string& path, bool unreadable) {
  Walk w;
  if (Lookup(path, true, &w) != 0) return false;
  w.node()->unreadable = unreadable;
  return true;
}

std::optional<std::string> MemoryHostFs::Contents(const std::string& path) {
  Walk w;
  // Links are followed, so only missing paths and directories give nothing.
  if (Lookup(path, true, &w) != 0 || w.node()->kind != kFileNode) return std::nullopt;
  return w.node()->data;
}

std::vector<std::string> MemoryHostFs::Tree() {
  std::vector<std::string> out;
  // std::function lets the lambda call itself. A directory precedes its contents, and links are
  // printed, not followed, so cycles end.
  std::function<void(const Node&, const std::string&)> visit = [&](const Node& dir, const std::string& prefix) {
    for (const auto& [name, child] : dir.children) {
      const std::string p = prefix + "/" + name;
      if (child->kind == kDirNode) {
        out.push_back(p + "/");
        visit(*child, p);
      } else if (child->kind == kLinkNode) {
        out.push_back(p + " -> " + child->data);
      } else {
        out.push_back(p);
      }
    }
  };
  visit(*root_, "");
  return out;
}

int MemoryHostFs::Stat(const std::string& path, HostStat* st) {
  *st = HostStat{};
  Walk w;
  const int err = Lookup(path, true, &w);
  // A missing path, or one through a non-directory, is a successful Stat with exists left false;
  // EACCES and ELOOP are returned.
  if (err == ENOENT || err == ENOTDIR) return 0;
  if (err != 0) return err;
  const Node* n = w.node();
  st->exists = true;
  st->is_dir = n->kind == kDirNode;
  st->is_regular = n->kind == kFileNode;
  st->writable = !n->read_only;
  st->size = n->kind == kFileNode ? n->data.size() : 0;
  st->mtime = n->mtime;
  // A directory's stamp is the clock of the whole tree: never the same after
  // a change anywhere, which is all its users need.
  st->change_stamp = n->kind == kDirNode ? g_clock : n->mtime;
  st->inode = reinterpret_cast<std::uintptr_t>(n);  // a node lives as long as a name leads to it
  return 0;
}

int MemoryHostFs::ListDir(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  Walk w;
  if (const int err = Lookup(path, true, &w)) return err;
  const Node* n = w.node();
  if (n->kind != kDirNode) return ENOTDIR;
  // Needed here because Lookup refuses only passing through an unreadable directory, not stopping
  // at it.
  if (n->unreadable) return EACCES;
  for (const auto& entry : n->children) names->push_back(entry.first);
  return 0;
}

int MemoryHostFs::Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) {
  file->reset();
  Walk w;
  const int err = Lookup(path, true, &w);
  std::shared_ptr<Node> node;
  bool created = false;
  // Only kCreateLocked creates, and only a missing final name; a missing parent stays ENOENT.
  if (err == ENOENT && mode == OpenMode::kCreateLocked && w.missing_last) {
    // After ENOENT, w.node() is the parent directory.
    if (w.node()->read_only) return EACCES;
    node = std::make_shared<Node>();
    node->kind = kFileNode;
    node->mtime = Tick();
    w.node()->children[w.missing] = node;
    created = true;
  } else if (err != 0) {
    return err;
  } else {
    // The shared_ptr copy lets the handle outlive an unlink of the name.
    node = w.stack.back().second;
  }
  if (node->kind == kDirNode) return EISDIR;
  if (node->unreadable) return EACCES;
  // Read handles take no lock and share the node's bytes, so they see a writer's changes at once.
  if (mode == OpenMode::kRead) {
    *file = std::make_unique<MemoryFile>(node, false, false);
    return 0;
  }
  if (node->read_only && !created) return EACCES;
  // A second writing open of one node fails until the first handle is destroyed; this holds for
  // kCreateLocked on an existing file too.
  if (node->locked) return EWOULDBLOCK;
  node->locked = true;
  *file = std::make_unique<MemoryFile>(node, true, true);
  return 0;
}

int MemoryHostFs::CreateTemp(const std::string& dir, const std::string& stem, std::string* path,
                             std::unique_ptr<HostFile>* file) {
  file->reset();
  Walk w;
  if (const int err = Lookup(dir, true, &w)) return err;
  Node* d = w.node();
  if (d->kind != kDirNode) return ENOTDIR;
  if (d->read_only || d->unreadable) return EACCES;
  std::string name;
  do {
    // Stem "save", pid 123 and counter 0 give ".save.123.0.tmp"; the counter is per instance and
    // the loop skips taken names.
    name = "." + stem + "." + std::to_string(::getpid()) + "." + std::to_string(temp_counter_++) + ".tmp";
  } while (d->children.count(name) != 0);
  auto node = std::make_shared<Node>();
  node->kind = kFileNode;
  node->mtime = Tick();
  d->children[name] = node;
  *path = (dir.empty() || dir.back() == '/' ? dir : dir + "/") + name;
  *file = std::make_unique<MemoryFile>(node, true, false);
  return 0;
}

// Neither side follows a final link, so a link is moved itself and a link at to is replaced.
int MemoryHostFs::Rename(const std::string& from, const std::string& to) {
  Walk wf;
  if (const int err = Lookup(from, false, &wf)) return err;
  // A stack of size 1 is the root, which has no parent entry to move.
  if (wf.stack.size() == 1) return EBUSY;
  const std::shared_ptr<Node> src = wf.stack.back().second;
  const std::string src_name = wf.stack.back().first;
  Node* src_parent = wf.parent();

  Walk wt;
  const int err = Lookup(to, false, &wt);
  Node* dst_parent;
  std::string dst_name;
  std::shared_ptr<Node> existing;
  if (err == 0) {
    if (wt.stack.size() == 1) return EBUSY;
    existing = wt.stack.back().second;
    dst_name = wt.stack.back().first;
    dst_parent = wt.parent();
  } else if (err == ENOENT && wt.missing_last) {
    dst_parent = wt.node();
    dst_name = wt.missing;
  } else {
    return err;
  }
  if (src_parent->read_only || dst_parent->read_only) return EACCES;
  // Both names lead to one node, for example through a link to the parent, so nothing changes.
  if (existing == src) return 0;
  if (src->kind == kDirNode) {
    if (existing && existing->kind != kDirNode) return ENOTDIR;
    if (existing && !existing->children.empty()) return ENOTEMPTY;
    // The destination's directories include src when moving into its own subtree, such as "/a" to
    // "/a/b/c", which fails with EINVAL.
    for (const auto& entry : wt.stack) {
      if (entry.second == src) return EINVAL;
    }
  } else if (existing && existing->kind == kDirNode) {
    return EISDIR;
  }
  // A replaced entry is dropped here; open handles on it keep working.
  dst_parent->children[dst_name] = src;
  src_parent->children.erase(src_name);
  // No node's mtime changed, but directory change stamps read g_clock.
  Tick();
  return 0;
}

int MemoryHostFs::Unlink(const std::string& path) {
  Walk w;
  if (const int err = Lookup(path, false, &w)) return err;
  // The root is a directory, so this also keeps parent() from being null below.
  if (w.node()->kind == kDirNode) return EISDIR;
  if (w.parent()->read_only) return EACCES;
  w.parent()->children.erase(w.stack.back().first);
  Tick();
  return 0;
}

int MemoryHostFs::MkDir(const std::string& path) {
  Walk w;
  // The final link is not followed, so any link there, even one naming nothing, gives EEXIST.
  // Unlike AddDir, no parents are made.
  const int err = Lookup(path, false, &w);
  if (err == 0) return EEXIST;
  if (err != ENOENT || !w.missing_last) return err;
  if (w.node()->read_only) return EACCES;
  auto node = std::make_shared<Node>();
  node->mtime = Tick();
  w.node()->children[w.missing] = node;
  return 0;
}

int MemoryHostFs::ChDir(const std::string& path) {
  Walk w;
  if (const int err = Lookup(path, true, &w)) return err;
  if (w.node()->kind != kDirNode) return ENOTDIR;
  if (w.node()->unreadable) return EACCES;
  // Storing the resolved path keeps cwd_ absolute and free of links and "..".
  cwd_ = w.Path();
  return 0;
}

std::string MemoryHostFs::GetCwd() { return cwd_; }

std::string MemoryHostFs::RealPath(const std::string& path) {
  Walk w;
  // Any lookup error gives an empty string.
  if (Lookup(path, true, &w) != 0) return "";
  return w.Path();
}

// FaultyHostFs.

namespace {

// Counts Read, PWrite and Truncate through fs_->Next; Size and Sync pass straight through
// uncounted.
class FaultyFile : public ForwardingFile {
 public:
  FaultyFile(std::unique_ptr<HostFile> inner, FaultyHostFs* fs) : ForwardingFile(std::move(inner)), fs_(fs) {}

  std::int64_t Read(void* buf, std::size_t n) override {
    // Read's positive result is a byte count, so an injected error comes back negated.
    if (const int err = fs_->Next(FsOp::kRead)) return -err;
    return inner().Read(buf, n);
  }
  int PWrite(const void* buf, std::size_t n, std::uint64_t offset) override {
    if (const int err = fs_->Next(FsOp::kWrite)) return err;
    return inner().PWrite(buf, n, offset);
  }
  int Truncate(std::uint64_t size) override {
    if (const int err = fs_->Next(FsOp::kWrite)) return err;
    return inner().Truncate(size);
  }
  // Reads are what it counts and fails: its files are read, never mapped.
  std::unique_ptr<MappedFile> MapPrivate(std::size_t) override { return nullptr; }

 private:
  FaultyHostFs* fs_;
};

}  // namespace

void FaultyHostFs::Fail(FsOp op, int nth, int err, bool from_then_on) {
  // Several faults may be planned for one kind; Next checks them in the order added.
  faults_[static_cast<int>(op)].push_back(Fault{nth, err, from_then_on});
}

void FaultyHostFs::ClearFaults() {
  // counts_ are kept, so later plans still count from construction.
  for (auto& f : faults_) f.clear();
}

int FaultyHostFs::Next(FsOp op) {
  const int i = static_cast<int>(op);
  // Pre-increment makes the first operation number 1; failed operations are counted too.
  const int n = ++counts_[i];
  for (const Fault& f : faults_[i]) {
    // Fail(FsOp::kWrite, 3, ENOSPC, true) lets writes 1 and 2 through and fails 3 and after; when
    // two faults match, the earlier one wins.
    if (n == f.nth || (f.from_then_on && n > f.nth)) return f.err;
  }
  return 0;
}

int FaultyHostFs::Stat(const std::string& path, HostStat* st) {
  if (const int err = Next(FsOp::kStat)) {
    *st = HostStat{};
    return err;
  }
  return inner_.Stat(path, st);
}

int FaultyHostFs::ListDir(const std::string& path, std::vector<std::string>* names) {
  if (const int err = Next(FsOp::kListDir)) {
    names->clear();
    return err;
  }
  return inner_.ListDir(path, names);
}

int FaultyHostFs::Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) {
  file->reset();
  // The fault is checked before the inner call, so a failed Open creates nothing and takes no
  // lock.
  if (const int err = Next(mode == OpenMode::kCreateLocked ? FsOp::kCreate : FsOp::kOpen)) return err;
  std::unique_ptr<HostFile> inner;
  if (const int err = inner_.Open(path, mode, &inner)) return err;
  *file = std::make_unique<FaultyFile>(std::move(inner), this);
  return 0;
}

int FaultyHostFs::CreateTemp(const std::string& dir, const std::string& stem, std::string* path,
                             std::unique_ptr<HostFile>* file) {
  file->reset();
  if (const int err = Next(FsOp::kCreate)) return err;
  std::unique_ptr<HostFile> inner;
  if (const int err = inner_.CreateTemp(dir, stem, path, &inner)) return err;
  *file = std::make_unique<FaultyFile>(std::move(inner), this);
  return 0;
}

int FaultyHostFs::Rename(const std::string& from, const std::string& to) {
  if (const int err = Next(FsOp::kRename)) return err;
  return inner_.Rename(from, to);
}

int FaultyHostFs::Unlink(const std::string& path) {
  if (const int err = Next(FsOp::kUnlink)) return err;
  return inner_.Unlink(path);
}

int FaultyHostFs::MkDir(const std::string& path) {
  if (const int err = Next(FsOp::kMkDir)) return err;
  return inner_.MkDir(path);
}

int FaultyHostFs::ChDir(const std::string& path) {
  if (const int err = Next(FsOp::kChDir)) return err;
  return inner_.ChDir(path);
}

}  // namespace folio
