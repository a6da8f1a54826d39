// The same cases against the real file system (in a temporary folder) and
// against MemoryHostFs: the in-memory tree must give the results that POSIX
// gives, or tests written against it prove nothing.
#include "dos/host_fs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "dos/memory_fs.h"
#include "dos/temp_dir.h"

namespace folio {
namespace {

// One file system under test, rooted at root().
class Tree {
 public:
  // Each back end is driven only through these hooks, so the same test body runs unchanged on
  // either one: every path is built from root(), and Link and MakeReadOnly make the entries that
  // HostFs has no call for.
  virtual ~Tree() = default;
  virtual HostFs& fs() = 0;
  virtual const std::string& root() const = 0;
  virtual void Link(const std::string& path, const std::string& target) = 0;
  virtual void MakeReadOnly(const std::string& path) = 0;
  virtual std::string Name() const = 0;
};

// Roots the real file system at a TempDir. Link passes the target as given, so a relative target
// such as "real" resolves against the folder holding the link, not the current directory.
class RealTree : public Tree {
 public:
  HostFs& fs() override { return RealHostFs(); }
  const std::string& root() const override { return dir_.path(); }
  void Link(const std::string& path, const std::string& target) override {
    // A failed ASSERT here leaves only this helper, not the calling test, so the test goes on with
    // the link missing.
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  }
  // Mode 0444 clears all three write bits, which the real Open and Stat read as read-only even for
  // the superuser.
  void MakeReadOnly(const std::string& path) override { ASSERT_EQ(::chmod(path.c_str(), 0444), 0); }
  std::string Name() const override { return "real"; }

 private:
  TempDir dir_;
};

class MemoryTree : public Tree {
 public:
  // The memory tree starts empty, so its root "/t" must exist before any P() path under it is
  // used.
  MemoryTree() { fs_.AddDir(root_); }
  HostFs& fs() override { return fs_; }
  const std::string& root() const override { return root_; }
  void Link(const std::string& path, const std::string& target) override {
    ASSERT_TRUE(fs_.AddSymlink(path, target));
  }
  void MakeReadOnly(const std::string& path) override { ASSERT_TRUE(fs_.SetReadOnly(path)); }
  std::string Name() const override { return "memory"; }

 private:
  MemoryHostFs fs_;
  std::string root_ = "/t";
};

// The parameter chooses the back end: true for the real tree, false for the memory one. SetUp
// builds a fresh tree before each case.
class HostFsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      tree_ = std::make_unique<RealTree>();
    } else {
      tree_ = std::make_unique<MemoryTree>();
    }
  }

  HostFs& fs() { return tree_->fs(); }
  // P("d") under root "/t" gives "/t/d"; P("") gives "/t/" with a trailing slash, which List("")
  // relies on to list the root itself.
  std::string P(const std::string& rel) { return tree_->root() + "/" + rel; }

  // Creates or replaces the file's content.
  void Write(const std::string& rel, std::string_view data) {
    std::unique_ptr<HostFile> f;
    ASSERT_EQ(fs().Open(P(rel), OpenMode::kCreateLocked, &f), 0) << rel;
    // kCreateLocked never truncates, so without this step writing "1" over "abc" would leave
    // "1bc".
    ASSERT_EQ(f->Truncate(0), 0);
    ASSERT_EQ(f->PWrite(data.data(), data.size(), 0), 0);
  }
  std::string ReadAll(const std::string& rel) {
    std::unique_ptr<HostFile> f;
    if (fs().Open(P(rel), OpenMode::kRead, &f) != 0) return "<unopenable>";
    std::string out;
    // A 7-byte buffer forces several Read calls on longer content, which checks that the position
    // advances. The loop stops at 0 or at a negative error, keeping what was read so far.
    char buf[7];
    for (std::int64_t r; (r = f->Read(buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(r));
    return out;
  }
  int OpenErr(const std::string& rel, OpenMode mode) {
    std::unique_ptr<HostFile> f;
    return fs().Open(P(rel), mode, &f);
  }
  std::vector<std::string> List(const std::string& rel) {
    std::vector<std::string> names;
    // EXPECT rather than ASSERT, so a failed listing yields an empty vector and the caller's own
    // comparison fails too.
    EXPECT_EQ(fs().ListDir(P(rel), &names), 0);
    return names;
  }

  std::unique_ptr<Tree> tree_;
};

TEST_P(HostFsTest, StatListAndOpenErrors) {
  ASSERT_EQ(fs().MkDir(P("d")), 0);
  Write("f", "abc");
  // These names test byte order: 'B' sorts before '_', and '_' before lowercase 'a'; "a" sorts
  // before "a b" because it is a prefix of it.
  for (const char* name : {"b", "B", "a", "_", "a b"}) Write(std::string("d/") + name, "");

  HostStat st;
  EXPECT_EQ(fs().Stat(P("f"), &st), 0);
  EXPECT_TRUE(st.exists && st.is_regular && st.writable && !st.is_dir);
  EXPECT_EQ(st.size, 3u);
  EXPECT_EQ(fs().Stat(P("d"), &st), 0);
  EXPECT_TRUE(st.exists && st.is_dir && !st.is_regular);
  // Missing entries, also behind a file, are reported as absent, not as errors.
  for (const char* missing : {"nope", "nope/x", "f/x"}) {
    EXPECT_EQ(fs().Stat(P(missing), &st), 0) << missing;
    EXPECT_FALSE(st.exists) << missing;
  }

  EXPECT_EQ(List("d"), (std::vector<std::string>{"B", "_", "a", "a b", "b"}));
  std::vector<std::string> names;
  EXPECT_EQ(fs().ListDir(P("nope"), &names), ENOENT);
  EXPECT_EQ(fs().ListDir(P("f"), &names), ENOTDIR);

  // A missing parent gives ENOENT and a regular file inside the path gives ENOTDIR. A directory
  // gives EISDIR in every mode, even for the plain read that the real open accepts before fstat
  // turns it away.
  struct Case {
    const char* path;
    OpenMode mode;
    int err;
  } cases[] = {
      {"nope", OpenMode::kRead, ENOENT},
      {"nope", OpenMode::kReadWriteLocked, ENOENT},
      {"nope/x", OpenMode::kCreateLocked, ENOENT},
      {"f/x", OpenMode::kRead, ENOTDIR},
      {"f/x", OpenMode::kCreateLocked, ENOTDIR},
      {"d", OpenMode::kRead, EISDIR},
      {"d", OpenMode::kReadWriteLocked, EISDIR},
      {"d", OpenMode::kCreateLocked, EISDIR},
      {"f", OpenMode::kRead, 0},
      {"f", OpenMode::kReadWriteLocked, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenErr(c.path, c.mode), c.err) << c.path;
}

// The second locked open fails at once with EWOULDBLOCK instead of waiting. It fails even within
// one process, because each open takes its own lock. Readers take no lock, and closing the first
// handle frees the file.
TEST_P(HostFsTest, LockedOpensExcludeEachOtherButNotReaders) {
  std::unique_ptr<HostFile> first;
  ASSERT_EQ(fs().Open(P("t.dbf"), OpenMode::kCreateLocked, &first), 0);
  EXPECT_EQ(OpenErr("t.dbf", OpenMode::kReadWriteLocked), EWOULDBLOCK);
  EXPECT_EQ(OpenErr("t.dbf", OpenMode::kCreateLocked), EWOULDBLOCK);
  EXPECT_EQ(OpenErr("t.dbf", OpenMode::kRead), 0);
  first.reset();
  EXPECT_EQ(OpenErr("t.dbf", OpenMode::kReadWriteLocked), 0);
}

TEST_P(HostFsTest, ReadOnlyFileCannotBeOpenedForWriting) {
  Write("ro.txt", "keep");
  tree_->MakeReadOnly(P("ro.txt"));
  HostStat st;
  ASSERT_EQ(fs().Stat(P("ro.txt"), &st), 0);
  EXPECT_FALSE(st.writable);
  // Opening with kCreateLocked finds the existing file, so it is not counted as created and falls
  // under the same write-bit check as kReadWriteLocked.
  EXPECT_EQ(OpenErr("ro.txt", OpenMode::kReadWriteLocked), EACCES);
  EXPECT_EQ(OpenErr("ro.txt", OpenMode::kCreateLocked), EACCES);
  EXPECT_EQ(ReadAll("ro.txt"), "keep");
}

TEST_P(HostFsTest, FileReadWriteTruncate) {
  std::unique_ptr<HostFile> f;
  ASSERT_EQ(fs().Open(P("x"), OpenMode::kCreateLocked, &f), 0);
  EXPECT_EQ(f->Size(), 0);
  // Writing 2 bytes at offset 4 of an empty file makes it 4 + 2 = 6 bytes long.
  ASSERT_EQ(f->PWrite("AB", 2, 4), 0);  // the gap reads as zero bytes
  EXPECT_EQ(f->Size(), 6);
  ASSERT_EQ(f->PWrite("cd", 2, 0), 0);
  f.reset();
  EXPECT_EQ(ReadAll("x"), std::string("cd\0\0AB", 6));
  // Opening again never truncates.
  ASSERT_EQ(fs().Open(P("x"), OpenMode::kCreateLocked, &f), 0);
  EXPECT_EQ(f->Size(), 6);
  ASSERT_EQ(f->Truncate(3), 0);
  f.reset();
  EXPECT_EQ(ReadAll("x"), std::string("cd\0", 3));
}

TEST_P(HostFsTest, MkDirRenameUnlink) {
  Write("f", "1");
  Write("g", "2");
  ASSERT_EQ(fs().MkDir(P("d")), 0);
  EXPECT_EQ(fs().MkDir(P("d")), EEXIST);
  EXPECT_EQ(fs().MkDir(P("f")), EEXIST);
  EXPECT_EQ(fs().MkDir(P("a/b")), ENOENT);
  EXPECT_EQ(fs().MkDir(P("f/b")), ENOTDIR);

  EXPECT_EQ(fs().Rename(P("f"), P("g")), 0);  // replaces g
  EXPECT_EQ(ReadAll("g"), "1");
  EXPECT_EQ(ReadAll("f"), "<unopenable>");
  // On the real tree the exchange with the directory succeeds, unlinking the directory now named g
  // fails, the names are swapped back, and rename then reports EISDIR.
  EXPECT_EQ(fs().Rename(P("g"), P("d")), EISDIR);
  EXPECT_EQ(fs().Rename(P("nope"), P("x")), ENOENT);
  EXPECT_EQ(fs().Rename(P("g"), P("nope/x")), ENOENT);
  EXPECT_EQ(fs().Rename(P("g"), P("d/g")), 0);
  EXPECT_EQ(ReadAll("d/g"), "1");

  EXPECT_EQ(fs().Unlink(P("d")), EISDIR);
  EXPECT_EQ(fs().Unlink(P("nope")), ENOENT);
  EXPECT_EQ(fs().Unlink(P("d/g")), 0);
  EXPECT_EQ(List("d"), std::vector<std::string>{});
}

// Temporary names are dir/.stem.pid.counter.tmp. Only the prefix and suffix are checked, since the
// process id and counter vary from run to run.
TEST_P(HostFsTest, CreateTempMakesDistinctHiddenFilesInTheFolder) {
  ASSERT_EQ(fs().MkDir(P("out")), 0);
  std::string a, b;
  std::unique_ptr<HostFile> fa, fb;
  ASSERT_EQ(fs().CreateTemp(P("out"), "DATES.TXT", &a, &fa), 0);
  ASSERT_EQ(fs().CreateTemp(P("out"), "DATES.TXT", &b, &fb), 0);
  EXPECT_NE(a, b);
  const std::string prefix = P("out") + "/.DATES.TXT.";
  EXPECT_EQ(a.substr(0, prefix.size()), prefix);
  EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
  EXPECT_EQ(List("out").size(), 2u);
  EXPECT_EQ(fa->PWrite("x", 1, 0), 0);
  std::string c;
  std::unique_ptr<HostFile> fc;
  EXPECT_EQ(fs().CreateTemp(P("nope"), "X", &c, &fc), ENOENT);
}

TEST_P(HostFsTest, CurrentDirectoryAndRelativePaths) {
  ASSERT_EQ(fs().MkDir(P("d")), 0);
  Write("d/f", "rel");
  ASSERT_EQ(fs().ChDir(P("d")), 0);
  EXPECT_EQ(fs().GetCwd(), P("d"));
  std::unique_ptr<HostFile> f;
  EXPECT_EQ(fs().Open("f", OpenMode::kRead, &f), 0);
  EXPECT_EQ(fs().ChDir(".."), 0);
  EXPECT_EQ(fs().GetCwd(), tree_->root());
  EXPECT_EQ(fs().ChDir(P("d/f")), ENOTDIR);
  EXPECT_EQ(fs().ChDir(P("nope")), ENOENT);
  EXPECT_EQ(fs().GetCwd(), tree_->root());
}

TEST_P(HostFsTest, SymbolicLinks) {
  ASSERT_EQ(fs().MkDir(P("real")), 0);
  Write("real/f", "via link");
  tree_->Link(P("dirlink"), "real");
  tree_->Link(P("filelink"), P("real/f"));
  tree_->Link(P("dangling"), "nowhere");
  tree_->Link(P("loop"), "loop");

  HostStat st;
  ASSERT_EQ(fs().Stat(P("dirlink"), &st), 0);
  EXPECT_TRUE(st.is_dir);
  ASSERT_EQ(fs().Stat(P("filelink"), &st), 0);
  EXPECT_TRUE(st.is_regular);
  ASSERT_EQ(fs().Stat(P("dangling"), &st), 0);
  EXPECT_FALSE(st.exists);
  // A link pointing to itself is an error (ELOOP), unlike a dangling link, which Stat reports as
  // absent.
  EXPECT_EQ(fs().Stat(P("loop"), &st), ELOOP);
  EXPECT_EQ(ReadAll("dirlink/f"), "via link");
  EXPECT_EQ(fs().RealPath(P("dirlink/f")), P("real/f"));
  EXPECT_EQ(fs().RealPath(P("filelink")), P("real/f"));
  EXPECT_EQ(fs().RealPath(P("dangling")), "");
  EXPECT_EQ(fs().RealPath(P("dirlink/../real/./f")), P("real/f"));
  EXPECT_EQ(List(""), (std::vector<std::string>{"dangling", "dirlink", "filelink", "loop", "real"}));
  EXPECT_EQ(OpenErr("loop", OpenMode::kCreateLocked), ELOOP);

  // Creating through a dangling link creates the file it names.
  EXPECT_EQ(OpenErr("dangling", OpenMode::kCreateLocked), 0);
  EXPECT_EQ(fs().RealPath(P("dangling")), P("nowhere"));

  // Renaming over a link replaces the link, not its target.
  Write("new", "new");
  EXPECT_EQ(fs().Rename(P("new"), P("filelink")), 0);
  EXPECT_EQ(ReadAll("real/f"), "via link");
  EXPECT_EQ(ReadAll("filelink"), "new");
  EXPECT_EQ(fs().Unlink(P("dirlink")), 0);  // the link goes, the folder stays
  EXPECT_EQ(ReadAll("real/f"), "via link");
}

// The name generator labels the cases Real and Memory instead of the default numeric index.
INSTANTIATE_TEST_SUITE_P(Both, HostFsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Real" : "Memory"; });

// Only the real file system has FIFOs: opening one must not wait for a writer.
TEST(RealHostFsTest, FifoIsRefusedWithoutBlocking) {
  TempDir tree;
  const std::string fifo = tree.path() + "/pipe";
  // The O_NONBLOCK in Open lets this FIFO open return with no writer present. fstat then shows it
  // is not a regular file, so Open gives EACCES, and f stays null because it was reset first.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  std::unique_ptr<HostFile> f;
  EXPECT_EQ(RealHostFs().Open(fifo, OpenMode::kRead, &f), EACCES);
  EXPECT_EQ(f, nullptr);
}

TEST(RealHostFsTest, CreatedFilesFollowTheUmask) {
  TempDir tree;
  // 0666 with umask 027 gives 0640. The old umask is restored before any ASSERT, so a failure
  // cannot leave it changed for later tests.
  const mode_t old = ::umask(027);
  std::string path;
  std::unique_ptr<HostFile> f;
  const int err = RealHostFs().CreateTemp(tree.path(), "X", &path, &f);
  const int err2 = RealHostFs().Open(tree.path() + "/Y", OpenMode::kCreateLocked, &f);
  ::umask(old);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(err2, 0);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(::stat((tree.path() + "/Y").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Only the memory file system can mark folders this way. A read-only folder refuses changes to its
// entries but not writes to the files in it. An unreadable folder refuses every lookup beneath it.
TEST(MemoryHostFsTest, ReadOnlyAndUnreadableFolders) {
  MemoryHostFs fs;
  fs.AddFile("/ro/keep", "k");
  fs.AddFile("/secret/x", "x");
  fs.SetReadOnly("/ro");
  fs.SetUnreadable("/secret");
  std::unique_ptr<HostFile> f;
  std::string path;
  EXPECT_EQ(fs.Open("/ro/new", OpenMode::kCreateLocked, &f), EACCES);
  EXPECT_EQ(fs.CreateTemp("/ro", "X", &path, &f), EACCES);
  EXPECT_EQ(fs.MkDir("/ro/d"), EACCES);
  EXPECT_EQ(fs.Unlink("/ro/keep"), EACCES);
  EXPECT_EQ(fs.Rename("/ro/keep", "/keep"), EACCES);
  EXPECT_EQ(fs.Open("/ro/keep", OpenMode::kReadWriteLocked, &f), 0);  // the file itself is writable

  HostStat st;
  std::vector<std::string> names;
  EXPECT_EQ(fs.Stat("/secret/x", &st), EACCES);
  EXPECT_EQ(fs.ListDir("/secret", &names), EACCES);
  EXPECT_EQ(fs.ChDir("/secret"), EACCES);
  EXPECT_EQ(fs.Open("/secret/x", OpenMode::kRead, &f), EACCES);
  // Tree() lists directories with a trailing "/", so they can be told apart from files.
  EXPECT_EQ(fs.Tree(), (std::vector<std::string>{"/ro/", "/ro/keep", "/secret/", "/secret/x"}));
}

// As this test shows, Fail(op, n, err) fails the n-th call of that kind, or every call from the
// n-th on. CreateTemp and creating opens both count as kCreate, and Truncate counts as a write, so
// the PWrite after it is write number 3.
TEST(FaultyHostFsTest, FailsTheChosenOperationAndCountsEveryKind) {
  MemoryHostFs inner;
  inner.AddDir("/w");
  FaultyHostFs fs(inner);
  fs.Fail(FsOp::kCreate, 2, ENOSPC);
  fs.Fail(FsOp::kWrite, 3, EIO, /*from_then_on=*/true);
  fs.Fail(FsOp::kRename, 1, EXDEV);
  fs.Fail(FsOp::kUnlink, 1, EBUSY);

  std::unique_ptr<HostFile> a, b, c;
  std::string tmp;
  EXPECT_EQ(fs.Open("/w/a", OpenMode::kCreateLocked, &a), 0);
  EXPECT_EQ(fs.CreateTemp("/w", "b", &tmp, &b), ENOSPC);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(fs.Open("/w/c", OpenMode::kCreateLocked, &c), 0);
  EXPECT_EQ(fs.Open("/w/a", OpenMode::kRead, &b), 0);  // plain opens are not creates
  EXPECT_EQ(a->PWrite("1", 1, 0), 0);
  EXPECT_EQ(a->Truncate(1), 0);
  EXPECT_EQ(a->PWrite("2", 1, 1), EIO);
  EXPECT_EQ(c->PWrite("3", 1, 0), EIO);
  EXPECT_EQ(inner.Contents("/w/a"), "1");  // a failed write writes nothing
  EXPECT_EQ(fs.Rename("/w/a", "/w/b"), EXDEV);
  EXPECT_EQ(fs.Unlink("/w/a"), EBUSY);
  EXPECT_EQ(fs.Unlink("/w/a"), 0);

  // Three creates: the two kCreateLocked opens and CreateTemp. The one kRead open counts as kOpen.
  // Failed calls are counted as well.
  EXPECT_EQ(fs.Count(FsOp::kCreate), 3);
  EXPECT_EQ(fs.Count(FsOp::kOpen), 1);
  EXPECT_EQ(fs.Count(FsOp::kWrite), 4);
  EXPECT_EQ(fs.Count(FsOp::kRename), 1);
  EXPECT_EQ(fs.Count(FsOp::kUnlink), 2);
  fs.ClearFaults();
  // Once the faults are cleared, the from-then-on write fault no longer applies, even to a handle
  // that was already open.
  EXPECT_EQ(c->PWrite("3", 1, 0), 0);
}

}  // namespace
}  // namespace folio
