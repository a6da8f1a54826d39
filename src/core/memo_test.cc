/*
 * Tests MEMOREAD and MEMOWRIT on two file systems. MemoTest uses an in-memory tree seen through
 * FaultyHostFs, so one chosen operation can fail with a chosen errno, and checks results, the host
 * path reported and file contents. RealMemoTest works in a temporary folder on the real file
 * system for symbolic links and permissions. Each write test compares the tree or folder listing
 * afterwards to show that no temporary file is left.
 */
#include "core/memo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "dos/memory_fs.h"
#include "dos/temp_dir.h"

namespace folio {
namespace {

// Drive index 2, drive C, is the host root; no other drive is mapped, so names on drive Q cannot
// be resolved.
DriveMap DriveC() {
  DriveMap d;
  d[2] = "/";
  return d;
}

// The folder /w in memory is current; faults can be planned on fs_.
class MemoTest : public ::testing::Test {
 protected:
  // Dos is handed fs_, which passes calls on to mem_, so faults planned on fs_ hit the same tree
  // the test inspects through mem_.
  MemoTest() : fs_(mem_) {
    mem_.AddDir("/w");
    mem_.ChDir("/w");
  }
  Dos& dos() {
    if (!dos_) dos_ = std::make_unique<Dos>(fs_, DriveC());
    return *dos_;
  }

  MemoryHostFs mem_;
  FaultyHostFs fs_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(MemoTest, ReadDropsOnlyAFinalEndOfFileByte) {
  // limit is the 65,516-byte read limit; the read asks for one byte more, so a 65,517-byte file
  // gets 65,517 back, is cut to 65,516 and keeps a 26 at the limit, while a 65,516-byte file
  // ending in 26 reaches the end and loses it.
  const std::string limit(kMemoReadLimit, 'x');
  struct Case {
    std::string content;
    std::string text;
  } cases[] = {
      {"", ""},
      {"AB\x1a", "AB"},
      {"\x1a", ""},
      {"\x1a\x1a", "\x1a"},
      {"A\x1a" "B", "A\x1a" "B"},
      {std::string("\r\n\0\r\n", 5), std::string("\r\n\0\r\n", 5)},
      {limit.substr(1) + "\x1a", limit.substr(1)},     // 65,516 bytes ending in 26
      {limit, limit},                                  // exactly the limit
      {limit + "y", limit},                            // 65,517 bytes: the first 65,516
      {limit.substr(1) + "\x1a" + "y", limit.substr(1) + "\x1a"},  // the 26 at the limit is not the last byte
      {limit + "\x1a", limit},
      {limit + std::string(5000, 'z'), limit},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(mem_.AddFile("/w/f.txt", c.content));
    const std::string text = MEMOREAD(dos(), "F.TXT");
    EXPECT_EQ(text.size(), c.text.size()) << c.content.size();
    EXPECT_TRUE(text == c.text) << c.content.size();
  }
}

TEST_F(MemoTest, ReadOfWhatCannotBeOpenedIsEmpty) {
  mem_.AddDir("/w/dir");
  mem_.AddFile("/w/secret.txt", "s");
  mem_.SetUnreadable("/w/secret.txt");
  // A missing file, a missing folder, a directory, an empty name, an unreadable file and an
  // unmapped drive all give the empty text, the same as an empty file.
  for (const char* name : {"NOPE.TXT", "NOPE\\X.TXT", "DIR", "", "SECRET.TXT", "Q:\\X"}) {
    EXPECT_EQ(MEMOREAD(dos(), name), "") << name;
  }
}

TEST_F(MemoTest, ReadIsSharedWithALockedWriter) {
  mem_.AddFile("/w/folio.dbf", "table");
  std::unique_ptr<HostFile> writer;
  // The writer holds the file in OpenMode::kReadWriteLocked, and the read still gets the content.
  ASSERT_EQ(mem_.Open("/w/folio.dbf", OpenMode::kReadWriteLocked, &writer), 0);
  EXPECT_EQ(MEMOREAD(dos(), "FOLIO.DBF"), "table");
}

TEST_F(MemoTest, WriteAppendsOneEndOfFileByte) {
  struct Case {
    std::string text;
  } cases[] = {{""}, {"AB"}, {"line\r\nline\r\n"}, {std::string("\0\x1a\xff", 3)}, {std::string(70000, 'q')}};
  for (const Case& c : cases) {
    std::string host;
    EXPECT_TRUE(MEMOWRIT(dos(), "OUT.TXT", c.text, &host));
    // On the first pass OUT.TXT does not exist, so host is its resolved folder plus the name as
    // given; later passes replace that file.
    EXPECT_EQ(host, "/w/OUT.TXT");
    EXPECT_EQ(mem_.Contents("/w/OUT.TXT"), c.text + "\x1a");
  }
  // Only the file itself is left behind: no temporary file.
  EXPECT_EQ(mem_.Tree(), (std::vector<std::string>{"/w/", "/w/OUT.TXT"}));
}

TEST_F(MemoTest, WriteReplacesTheFileFoundCaseInsensitively) {
  // The old text is longer than the new one, so the content check shows the file was replaced
  // rather than overwritten in place, and its existing lower-case name is kept.
  mem_.AddFile("/w/out/dates.txt", "a much longer old text");
  std::string host;
  EXPECT_TRUE(MEMOWRIT(dos(), "OUT\\DATES.TXT", "new", &host));
  EXPECT_EQ(host, "/w/out/dates.txt");
  EXPECT_EQ(mem_.Tree(), (std::vector<std::string>{"/w/", "/w/out/", "/w/out/dates.txt"}));
  EXPECT_EQ(mem_.Contents("/w/out/dates.txt"), "new\x1a");
}

TEST_F(MemoTest, WriteThroughASymbolicLink) {
  mem_.AddFile("/w/real/guide.txt", "old");
  mem_.AddSymlink("/w/guide.txt", "real/guide.txt");
  mem_.AddSymlink("/w/outlink", "real");
  std::string host;
  EXPECT_TRUE(MEMOWRIT(dos(), "GUIDE.TXT", "new", &host));
  EXPECT_EQ(host, "/w/real/guide.txt");
  EXPECT_TRUE(MEMOWRIT(dos(), "OUTLINK\\NEW.TXT", "n", &host));
  // For a new file only the folder goes through the link; the name keeps the case it was given.
  EXPECT_EQ(host, "/w/real/NEW.TXT");
  EXPECT_EQ(mem_.Tree(), (std::vector<std::string>{"/w/", "/w/guide.txt -> real/guide.txt", "/w/outlink -> real",
                                                   "/w/real/", "/w/real/NEW.TXT", "/w/real/guide.txt"}));
  EXPECT_EQ(mem_.Contents("/w/real/guide.txt"), "new\x1a");
}

TEST_F(MemoTest, WriteRefusalsLeaveEverythingAsItWas) {
  mem_.AddFile("/w/ro.txt", "keep");
  mem_.SetReadOnly("/w/ro.txt");
  mem_.AddFile("/w/locked/x.txt", "keep");
  mem_.SetReadOnly("/w/locked");
  mem_.AddDir("/w/dir.txt");
  const std::vector<std::string> before = mem_.Tree();
  struct Case {
    const char* name;
    const char* host;
  } cases[] = {
      {"RO.TXT", "/w/ro.txt"},            // a read-only file is not created anew
      {"LOCKED\\X.TXT", "/w/locked/x.txt"},  // nor is anything in a read-only folder
      {"LOCKED\\NEW.TXT", "/w/locked/NEW.TXT"},
      {"DIR.TXT", "/w/dir.txt"},
      {"NOPE\\X.TXT", ""},
      {"Q:\\X.TXT", ""},
  };
  for (const Case& c : cases) {
    std::string host = "unchanged";
    EXPECT_FALSE(MEMOWRIT(dos(), c.name, "text", &host)) << c.name;
    EXPECT_EQ(host, c.host) << c.name;
  }
  EXPECT_EQ(mem_.Tree(), before);
  EXPECT_EQ(mem_.Contents("/w/ro.txt"), "keep");
}

TEST_F(MemoTest, WriteFaultsKeepTheOldFileAndRemoveTheTemporary) {
  mem_.AddFile("/w/out.txt", "old");
  struct Case {
    FsOp op;
    int nth;  // counted within one MEMOWRIT
    int err;
    bool result;
    const char* content;
  } cases[] = {
      {FsOp::kCreate, 1, ENOSPC, false, "old"},
      {FsOp::kWrite, 1, ENOSPC, false, "old"},     // the text comes short
      {FsOp::kWrite, 1, EIO, false, "old"},
      {FsOp::kRename, 1, EXDEV, false, "old"},
      {FsOp::kWrite, 2, ENOSPC, false, "old"},     // the end-of-file byte cannot be written
      {FsOp::kUnlink, 1, EBUSY, true, "new\x1a"},  // nothing to clean up
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(mem_.AddFile("/w/out.txt", "old"));
    fs_.ClearFaults();
    // Count gives this operation's calls so far, so nth counts from the start of this MEMOWRIT:
    // the second write is the end-of-file byte.
    fs_.Fail(c.op, fs_.Count(c.op) + c.nth, c.err);
    EXPECT_EQ(MEMOWRIT(dos(), "OUT.TXT", "new"), c.result) << static_cast<int>(c.op) << " " << c.err;
    EXPECT_EQ(mem_.Contents("/w/out.txt"), c.content) << static_cast<int>(c.op) << " " << c.err;
    // After every fault only out.txt is left, so each temporary was either removed or renamed into
    // place.
    EXPECT_EQ(mem_.Tree(), (std::vector<std::string>{"/w/", "/w/out.txt"}));
  }
}

// The real file system, in a temporary folder.
class RealMemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path();
    ASSERT_FALSE(root_.empty());
    ASSERT_EQ(::chdir(root_.c_str()), 0);
    dos_ = std::make_unique<Dos>(RealHostFs(), DriveC());
  }
  std::string Slurp(const std::string& rel) {
    std::ifstream in(root_ + "/" + rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    RealHostFs().ListDir(root_, &names);
    return names;
  }

  TempDir dir_;
  std::string root_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(RealMemoTest, WriteAndReadBack) {
  std::ofstream(root_ + "/guide.txt") << "old text that is longer";
  ASSERT_EQ(::symlink("guide.txt", (root_ + "/link.txt").c_str()), 0);
  std::string host;
  EXPECT_TRUE(MEMOWRIT(*dos_, "LINK.TXT", "AB\r\n", &host));
  // The link is followed: its target gets the new text, while link.txt stays a symbolic link.
  EXPECT_EQ(host, root_ + "/guide.txt");
  EXPECT_EQ(Slurp("guide.txt"), "AB\r\n\x1a");
  EXPECT_TRUE(std::filesystem::is_symlink(root_ + "/link.txt"));
  EXPECT_EQ(MEMOREAD(*dos_, "GUIDE.TXT"), "AB\r\n");
  EXPECT_TRUE(MEMOWRIT(*dos_, "EMPTY.TXT", ""));
  EXPECT_EQ(Slurp("EMPTY.TXT"), "\x1a");
  EXPECT_EQ(Names(), (std::vector<std::string>{"EMPTY.TXT", "guide.txt", "link.txt"}));
}

TEST_F(RealMemoTest, UnwritableFolderGivesFalseAndLeavesNoTemporary) {
  // Folder permissions do not stop the superuser, so the refusals below would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  ASSERT_EQ(::mkdir((root_ + "/ro").c_str(), 0755), 0);
  std::ofstream(root_ + "/ro/old.txt") << "old";
  ASSERT_EQ(::chmod((root_ + "/ro").c_str(), 0555), 0);
  // Both fail, the existing file too, since its temporary has to be created in the same read-only
  // folder.
  EXPECT_FALSE(MEMOWRIT(*dos_, "RO\\NEW.TXT", "x"));
  EXPECT_FALSE(MEMOWRIT(*dos_, "RO\\OLD.TXT", "x"));
  std::vector<std::string> names;
  ASSERT_EQ(RealHostFs().ListDir(root_ + "/ro", &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"old.txt"});
  EXPECT_EQ(Slurp("ro/old.txt"), "old");
}

TEST_F(RealMemoTest, ReadOnlyFileIsRefusedEvenForTheSuperuser) {
  std::ofstream(root_ + "/ro.txt") << "keep";
  ASSERT_EQ(::chmod((root_ + "/ro.txt").c_str(), 0444), 0);
  // Unlike the folder test this one also runs for the superuser; the refusal leaves both the file
  // and the folder listing unchanged.
  EXPECT_FALSE(MEMOWRIT(*dos_, "RO.TXT", "x"));
  EXPECT_EQ(Slurp("ro.txt"), "keep");
  EXPECT_EQ(Names(), std::vector<std::string>{"ro.txt"});
}

}  // namespace
}  // namespace folio
