/*
 * Exercises the DOS layer against an in-memory tree and against a real temporary folder. DosTest
 * fills a MemoryHostFs, sets its cwd and then constructs a Dos. Start rebuilds the Dos whenever a
 * case needs another drive table or cwd, because the constructor picks the fallback root letter
 * from the cwd it sees. Most tests are tables of inputs with expected DOS codes and host paths,
 * checked in a loop. RealDosTest repeats the key cases on the real file system with symlinks and
 * permission bits, after moving the process into the temporary proj folder in SetUp.
 */
#include "dos/dos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "core/memo.h"
#include "dos/memory_fs.h"
#include "dos/temp_dir.h"

namespace folio {
namespace {

// Unlisted letters stay "" and so unmapped; no normalization happens here, only later in the Dos
// constructor.
DriveMap Drives(std::initializer_list<std::pair<char, const char*>> mapped) {
  DriveMap d;
  for (const auto& [letter, dir] : mapped) d[letter - 'A'] = dir;
  return d;
}

// A small tree in memory; C: is "/", D: is "/data"; the process stands in
// /home/ann/proj.
class DosTest : public ::testing::Test {
 protected:
  // Each file's content is its own path, so tests that read a file back know its size.
  DosTest() {
    for (const char* f : {"/home/ann/proj/readme.txt", "/home/ann/proj/name with blanks.txt",
                          "/home/ann/proj/FOO.PRG", "/home/ann/proj/Foo.prg", "/home/ann/proj/foo.prg",
                          "/home/ann/src/x.prg", "/home/ann/src/Dates.PRG", "/data/a.txt", "/data/out/old.tmp"}) {
      fs_.AddFile(f, f);
    }
    fs_.AddDir("/home/ann/proj/sub");
    fs_.ChDir("/home/ann/proj");
    Start(Drives({{'C', "/"}, {'D', "/data"}}));
  }

  // A new Dos reads fs_'s cwd again, so tests call Start after ChDir when the fallback letter must
  // be chosen anew.
  void Start(DriveMap drives) { dos_ = std::make_unique<Dos>(fs_, std::move(drives)); }
  Dos& dos() { return *dos_; }
  // Joins the two reporting calls into a full path such as "C:\home\ann\proj".
  std::string CurrentPath() { return dos().RV_CURDRIV() + ":\\" + dos().CurDir(); }
  bool Exists(const std::string& host) {
    HostStat st;
    return fs_.Stat(host, &st) == 0 && st.exists;
  }
  // Keeps only the names, so whole listings can be compared with their order.
  std::vector<std::string> Names(std::string_view mask) {
    std::vector<std::string> out;
    for (const DirEntry& e : dos().Directory(mask)) out.push_back(e.name);
    return out;
  }

  MemoryHostFs fs_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(DosTest, ResolvesDosPathsToHostPaths) {
  // Each case gives the DOS text, whether the last name may be new, the expected code and the host
  // path ("" on failure). " README.TXT" gives 2 because the leading blank is part of the name.
  // "fOO.pRG" picks "FOO.PRG", the first of the three spellings in byte order.
  struct Case {
    const char* dos;
    bool for_create;
    int code;
    const char* host;
  } cases[] = {
      {"README.TXT", false, 0, "/home/ann/proj/readme.txt"},
      {"..\\SRC\\X.PRG", false, 0, "/home/ann/src/x.prg"},
      {"../src/x.prg", false, 0, "/home/ann/src/x.prg"},
      {"..\\SRC/DATES.PRG", false, 0, "/home/ann/src/Dates.PRG"},
      {"\\HOME\\ANN\\SRC\\X.PRG", false, 0, "/home/ann/src/x.prg"},
      {"c:\\home\\ann\\src\\x.prg", false, 0, "/home/ann/src/x.prg"},
      {"..\\\\SRC\\.\\X.PRG", false, 0, "/home/ann/src/x.prg"},
      {"D:\\A.TXT", false, 0, "/data/a.txt"},
      {"D:A.TXT", false, 0, "/data/a.txt"},              // D: is not current: from its root
      {"D:\\..\\..\\A.TXT", false, 0, "/data/a.txt"},    // ".." stops at the drive's root
      {"..\\..\\..\\..\\DATA\\A.TXT", false, 0, "/data/a.txt"},  // relative paths may leave the drive
      {"", false, 0, "/home/ann/proj"},
      {"C:", false, 0, "/home/ann/proj"},
      {"SUB\\", false, 0, "/home/ann/proj/sub"},
      {"NAME WITH BLANKS.TXT", false, 0, "/home/ann/proj/name with blanks.txt"},
      // Exact names first, else the first case-insensitive match in byte order.
      {"foo.prg", false, 0, "/home/ann/proj/foo.prg"},
      {"Foo.prg", false, 0, "/home/ann/proj/Foo.prg"},
      {"fOO.pRG", false, 0, "/home/ann/proj/FOO.PRG"},
      // Missing components.
      {"NOPE.PRG", false, 2, ""},
      {" README.TXT", false, 2, ""},
      {"..\\SRC\\NOPE.PRG", false, 2, ""},
      {"\\NOPE\\X.PRG", false, 3, ""},
      {"README.TXT\\X", false, 3, ""},
      {"Q:\\X.PRG", false, 3, ""},
      // New names keep their spelling; existing ones are found as above.
      {"..\\SRC\\NEW.TXT", true, 0, "/home/ann/src/NEW.TXT"},
      {"..\\SRC\\DATES.PRG", true, 0, "/home/ann/src/Dates.PRG"},
      {"..\\NOPE\\NEW.TXT", true, 3, ""},
  };
  for (const Case& c : cases) {
    // Starting from "unchanged" checks that Resolve clears host on failure as well as setting it
    // on success.
    std::string host = "unchanged";
    EXPECT_EQ(dos().Resolve(c.dos, c.for_create, &host), c.code) << c.dos;
    EXPECT_EQ(host, c.host) << c.dos;
  }
  std::string host;
  // The explicit length 11 keeps the NUL inside the view; a plain char pointer would end the text
  // at it.
  EXPECT_EQ(dos().Resolve(std::string_view("READ\0ME.TXT", 11), false, &host), 3);
}

// A folder is listed once for many new names, yet a name that appears in it
// later, by this program or by another, is still found.
TEST_F(DosTest, CaseInsensitiveLookupSeesLaterChangesOfTheFolder) {
  std::string host;
  // The first lookup lists /home/ann/src and holds that listing; A.TXT is not in it, so it keeps
  // the spelling given.
  ASSERT_EQ(dos().Resolve("..\\SRC\\A.TXT", true, &host), 0);
  EXPECT_EQ(host, "/home/ann/src/A.TXT");
  // Adding b.txt behind the layer's back changes the folder, so the next lookup must list it again
  // to find b.txt.
  fs_.AddFile("/home/ann/src/b.txt", "by another program");
  ASSERT_EQ(dos().Resolve("..\\SRC\\B.TXT", true, &host), 0);
  EXPECT_EQ(host, "/home/ann/src/b.txt");
  // c.txt is written through dos(), and the upper-case lookup that follows expects the lower-case
  // name on disk.
  ASSERT_TRUE(MEMOWRIT(dos(), "..\\SRC\\c.txt", "text"));
  ASSERT_EQ(dos().Resolve("..\\SRC\\C.TXT", true, &host), 0);
  EXPECT_EQ(host, "/home/ann/src/c.txt");
  // Once c.txt is removed directly, the held listing no longer fits the folder; C.TXT is then new
  // and keeps its own spelling.
  ASSERT_EQ(fs_.Unlink("/home/ann/src/c.txt"), 0);
  ASSERT_EQ(dos().Resolve("..\\SRC\\C.TXT", true, &host), 0);
  EXPECT_EQ(host, "/home/ann/src/C.TXT");
}

TEST_F(DosTest, CurrentDriveIsTheLongestMappedPrefixOfTheCwd) {
  // /ann links to /home/ann, for the case of a drive named through a link.
  fs_.AddDir("/srv/dos");
  fs_.AddSymlink("/ann", "/home/ann");
  // "/home/an" is not a whole-component prefix, so C: wins. D and E are both "/home", and D, the
  // lower letter, is chosen. The trailing "/" in "/home/ann/" is normalized away.
  struct Case {
    DriveMap drives;
    const char* cwd;
    const char* current;  // RV_CURDRIV + ":\" + CurDir
  } cases[] = {
      {Drives({{'C', "/"}}), "/", "C:\\"},
      {Drives({{'C', "/"}}), "/home/ann/proj/sub", "C:\\home\\ann\\proj\\sub"},
      {Drives({{'C', "/"}, {'D', "/home/ann"}}), "/home/ann/proj", "D:\\proj"},
      {Drives({{'C', "/"}, {'D', "/home/ann/"}}), "/home/ann", "D:\\"},
      {Drives({{'C', "/"}, {'D', "/home/an"}}), "/home/ann/proj", "C:\\home\\ann\\proj"},
      {Drives({{'C', "/"}, {'E', "/ann"}}), "/home/ann/proj", "E:\\proj"},  // a drive named through a link
      {Drives({{'C', "/"}, {'D', "/home"}, {'E', "/home"}}), "/home/ann", "D:\\ann"},
      // No mapped drive holds the cwd: the first free letter from C on stands for "/".
      {Drives({{'C', "/srv/dos"}}), "/home/ann/proj", "D:\\home\\ann\\proj"},
      {Drives({{'C', "/srv/dos"}, {'D', "/data"}}), "/home/ann/proj", "E:\\home\\ann\\proj"},
      {Drives({{'C', "/srv/dos"}}), "/srv/dos/", "C:\\"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(fs_.ChDir(c.cwd), 0) << c.cwd;
    // Start follows ChDir so the constructor sees the cwd of the case.
    Start(c.drives);
    EXPECT_EQ(CurrentPath(), c.current) << c.cwd;
    // The current path always leads back to the current directory.
    std::string host;
    EXPECT_EQ(dos().Resolve(CurrentPath(), false, &host), 0) << c.current;
    // RealPath is compared because a drive named through a link resolves to the link's path,
    // "/ann/proj", rather than to the cwd itself.
    EXPECT_EQ(fs_.RealPath(host), fs_.GetCwd()) << c.current;
  }
}

TEST_F(DosTest, ChangeAndCreateDirectories) {
  EXPECT_EQ(dos().RV_CHDIR(std::nullopt), kDosNoTextArgument);
  EXPECT_EQ(dos().RV_MKDIR(std::nullopt), kDosNoTextArgument);
  // ro refuses new entries, and secret cannot be read, so lookups below it fail.
  fs_.AddDir("/home/ann/ro");
  fs_.SetReadOnly("/home/ann/ro");
  fs_.AddFile("/home/ann/secret/x", "");
  fs_.SetUnreadable("/home/ann/secret");

  // "NOPE" fails as a chdir and is then created by the mkdir, which the final checks rely on.
  // "README.TXT" is a file, so chdir gives 3 and mkdir gives 5 for an existing entry.
  struct Case {
    const char* path;
    int chdir;
    int mkdir;  // tried after RV_CHDIR, from the starting directory
  } cases[] = {
      {"NOPE", 3, 0},
      {"A\\B", 3, 3},        // parent missing
      {"", 3, 3},
      {"README.TXT", 3, 5},  // a file of that name
      {"SUB", 0, 5},         // exists
      {"\\", 0, 5},
      {"Q:\\X", 3, 3},
      {"..\\RO\\NEW", 3, 5},  // a folder that refuses new entries
      {"..\\SECRET", 5, 5},
      {"..\\SECRET\\IN", 5, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos().RV_CHDIR(c.path), c.chdir) << c.path;
    // Resetting the cwd makes each mkdir count from /home/ann/proj, whatever the chdir did.
    ASSERT_EQ(fs_.ChDir("/home/ann/proj"), 0);
    EXPECT_EQ(dos().RV_MKDIR(c.path), c.mkdir) << c.path;
  }
  EXPECT_TRUE(Exists("/home/ann/proj/NOPE"));  // created with the name as given
  // "nope" finds the folder created as "NOPE" through the case-insensitive lookup.
  EXPECT_EQ(dos().RV_CHDIR("nope"), 0);
  EXPECT_EQ(CurrentPath(), "C:\\home\\ann\\proj\\NOPE");
}

TEST_F(DosTest, OutputDirectoryRoundTripThroughAnotherDrive) {
  // What the script reader does with OUTPUT D:\OUT\NEW: try, create, return.
  const std::string current = CurrentPath();
  EXPECT_EQ(current, "C:\\home\\ann\\proj");
  // D: is not current, so the path counts from /data, and NEW is missing there.
  EXPECT_EQ(dos().RV_CHDIR("D:\\OUT\\NEW"), 3);
  EXPECT_EQ(dos().RV_MKDIR("D:\\OUT\\NEW"), 0);
  EXPECT_EQ(dos().RV_CHDIR("D:\\OUT\\NEW"), 0);
  EXPECT_EQ(dos().RV_CURDRIV(), "D");
  // "OUT" was matched to the existing "out", while "NEW" kept the spelling it was created with.
  EXPECT_EQ(dos().CurDir(), "out\\NEW");
  // The saved path names C:, which is no longer current, so it resolves from C's root back to
  // /home/ann/proj.
  EXPECT_EQ(dos().RV_CHDIR(current), 0);
  EXPECT_EQ(fs_.GetCwd(), "/home/ann/proj");
}

TEST_F(DosTest, FileExists) {
  // Links to a file, to a folder and to nothing, plus a dot-name, to show which count as ordinary
  // files.
  fs_.AddSymlink("/home/ann/proj/link.prg", "../src/x.prg");
  fs_.AddSymlink("/home/ann/proj/dirlink", "../src");
  fs_.AddSymlink("/home/ann/proj/dangling.prg", "nowhere");
  fs_.AddFile("/home/ann/proj/.hidden", "");
  // Folders and links to folders are not files. ".HIDDEN" is found by name although listings skip
  // it. "SUB\*.*" is false because SUB holds no files.
  const std::map<std::string, bool> cases = {
      {"README.TXT", true},      {"  README.TXT  ", true},  {"readme.txt", true},
      {"", false},               {"   ", false},            {"NOPE.PRG", false},
      {"..\\SRC\\X.PRG", true},  {"../SRC/x.PRG", true},    {"..\\SRC", false},
      {"SUB", false},            {"\\NOPE\\X.PRG", false},  {"Q:X.PRG", false},
      {"*.TXT", true},           {"..\\SRC\\*.PRG", true},  {"*.ZZZ", false},
      {"?EADME.*", true},        {"SUB\\*.*", false},       {"LINK.PRG", true},
      {"DIRLINK\\DATES.PRG", true}, {"DIRLINK", false},     {"DANGLING.PRG", false},
      {".HIDDEN", true},         {"NAME WITH BLANKS.TXT", true},
  };
  for (const auto& [name, exists] : cases) EXPECT_EQ(dos().FileExists(name), exists) << "[" << name << "]";
}

TEST(MaskTest, MatchesLikeDos) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "foo", true},       {"*.*", "a.b.c", true},     {"*.*", "", true},
      {"*.PRG", "x.prg", true},   {"*.PRG", "x.prgx", false}, {"*.PRG", "prg", false},
      {"FOO.*", "foo", true},     {"FOO.*", "Foo.c", true},   {"FOO.*", "foobar", false},
      {"F?O", "foo", true},       {"F?O", "fo", false},       {"F?O", "fooo", false},
      {"*", "x.y", true},         {"A*B*C", "aXbYc", true},   {"A*B*C", "aXbYcd", false},
      {"??.*", "ab", true},       {"??.*", "abc", false},     {"FOLIO.DBF", "folio.dbf", true},
      {"FOLIO.DBF", "folio.dbx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskMatches(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST_F(DosTest, DirectoryListsOrdinaryFilesInByteOrder) {
  // Adds a dot-name, a folder with a file-like name and a link to a file; of the three, only the
  // link is listed.
  fs_.AddFile("/home/ann/proj/.hidden.txt", "");
  fs_.AddDir("/home/ann/proj/dir.txt");
  fs_.AddSymlink("/home/ann/proj/link.txt", "readme.txt");
  // Upper-case letters sort before lower-case, hence "FOO.PRG", "Foo.prg", "foo.prg" in that
  // order.
  const std::vector<std::string> all = {"FOO.PRG", "Foo.prg", "foo.prg", "link.txt", "name with blanks.txt",
                                        "readme.txt"};
  EXPECT_EQ(Names(""), all);
  EXPECT_EQ(Names("*.*"), all);
  EXPECT_EQ(Names("C:"), all);
  EXPECT_EQ(Names("..\\PROJ\\"), all);
  EXPECT_EQ(Names("*.TXT"), (std::vector<std::string>{"link.txt", "name with blanks.txt", "readme.txt"}));
  EXPECT_EQ(Names("..\\SRC\\*.prg"), (std::vector<std::string>{"Dates.PRG", "x.prg"}));
  // "D:" lists D's directory; "out" is a folder and drops out.
  EXPECT_EQ(Names("D:"), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(Names("\\NOPE\\*.*"), std::vector<std::string>{});
  // The directory part names a file, so nothing is listed.
  EXPECT_EQ(Names("README.TXT\\*.*"), std::vector<std::string>{});
  const std::vector<DirEntry> d = dos().Directory("D:\\A.TXT");
  ASSERT_EQ(d.size(), 1u);
  // The size equals the content length, and the content is the file's own path.
  EXPECT_EQ(d[0].size, std::string("/data/a.txt").size());
}

TEST_F(DosTest, EraseAndMaskDeletion) {
  for (const char* f : {"a.bak", "b.bak", "z.bak", ".hidden.bak", "folio.dbf", "GLOBAL.DBF"}) {
    fs_.AddFile(std::string("/home/ann/proj/") + f, "");
  }
  fs_.AddDir("/home/ann/proj/dir.bak");
  fs_.AddFile("/data/a.tmp", "");
  fs_.AddFile("/home/ann/proj/a.tmp", "");
  fs_.SetReadOnly("/home/ann/proj/z.bak");

  // Nothing matches, so the result is the initial 0 of last_erase_code_.
  EXPECT_EQ(dos().RV_DELFILE("NONE.*"), 0);  // nothing erased yet
  // The read-only file is tried last and refused; the others go.
  EXPECT_EQ(dos().RV_DELFILE("*.BAK"), 5);
  // Only the refused z.bak is left; the dot-name and the folder were never listed, so they were
  // never tried.
  EXPECT_EQ(Names("*.BAK"), std::vector<std::string>{"z.bak"});
  EXPECT_TRUE(Exists("/home/ann/proj/.hidden.bak"));
  EXPECT_TRUE(Exists("/home/ann/proj/dir.bak"));
  // No match: the code of the last erase stays.
  EXPECT_EQ(dos().RV_DELFILE("FOLIO.NTX"), 5);
  EXPECT_EQ(dos().RV_DELFILE(" FOLIO.DBF "), 0);
  EXPECT_FALSE(Exists("/home/ann/proj/folio.dbf"));
  // The file is already gone, so nothing matches and the 0 from the previous call is returned.
  EXPECT_EQ(dos().RV_DELFILE("FOLIO.DBF"), 0);
  // The directory part stays in front of each name, a bare drive included.
  EXPECT_EQ(dos().RV_DELFILE("D:\\OUT\\*.TMP"), 0);
  EXPECT_FALSE(Exists("/data/out/old.tmp"));
  // The "D:" prefix stays in front of "a.tmp", so /data/a.tmp goes and the a.tmp of the current
  // folder stays.
  EXPECT_EQ(dos().RV_DELFILE("D:*.TMP"), 0);
  EXPECT_FALSE(Exists("/data/a.tmp"));
  EXPECT_TRUE(Exists("/home/ann/proj/a.tmp"));

  // "" resolves to the current folder and "SUB" is a folder, so both are refused with 5;
  // "global.dbf" finds GLOBAL.DBF by ignoring case.
  struct Case {
    const char* name;
    int code;
  } erases[] = {
      {"NOPE.DBF", 2}, {"\\NOPE\\X", 3}, {"SUB", 5}, {"Z.BAK", 5}, {"global.dbf", 0}, {"", 5},
  };
  for (const Case& c : erases) {
    dos().Erase(c.name);
    EXPECT_EQ(dos().last_erase_code(), c.code) << c.name;
  }
  EXPECT_TRUE(Exists("/home/ann/proj/z.bak"));
  EXPECT_FALSE(Exists("/home/ann/proj/GLOBAL.DBF"));

  // Without a mask every ordinary file of the current directory goes.
  EXPECT_EQ(dos().RV_DELFILE(), 5);
  // Among the remaining names the read-only z.bak sorts last, so its refusal is the 5 returned
  // above.
  EXPECT_EQ(Names("*.*"), std::vector<std::string>{"z.bak"});
}

TEST_F(DosTest, UnreadableDirectoriesGiveErrorCodes) {
  fs_.AddFile("/home/ann/proj/locked/x.prg", "x");
  fs_.SetUnreadable("/home/ann/proj/locked");
  std::string host;
  // Looking inside the unreadable folder gives 5, whether the name exists or is new.
  EXPECT_EQ(dos().Resolve("LOCKED\\X.PRG", false, &host), 5);
  EXPECT_EQ(dos().Resolve("LOCKED\\NEW.PRG", true, &host), 5);
  EXPECT_FALSE(dos().FileExists("LOCKED\\X.PRG"));
  EXPECT_TRUE(dos().Directory("LOCKED\\*.*").empty());
  // Nothing is listed, so nothing is erased, and the initial code 0 is returned.
  EXPECT_EQ(dos().RV_DELFILE("LOCKED\\*.*"), 0);
  dos().Erase("LOCKED\\X.PRG");
  EXPECT_EQ(dos().last_erase_code(), 5);
  std::unique_ptr<HostFile> f;
  EXPECT_EQ(dos().OpenRead("LOCKED\\X.PRG", &f), 5);
}

TEST_F(DosTest, OpenRead) {
  std::unique_ptr<HostFile> f;
  std::string host;
  EXPECT_EQ(dos().OpenRead("..\\SRC\\DATES.PRG", &f, &host), 0);
  EXPECT_EQ(host, "/home/ann/src/Dates.PRG");
  char buf[64];
  // The content is the host path as added, so a full read returns host.size() bytes.
  EXPECT_EQ(f->Read(buf, sizeof buf), static_cast<std::int64_t>(host.size()));
  EXPECT_EQ(dos().OpenRead("NOPE.PRG", &f), 2);
  // OpenRead empties the pointer on failure.
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(dos().OpenRead("NOPE\\X.PRG", &f), 3);
  // Asking to read a folder gives 5.
  EXPECT_EQ(dos().OpenRead("SUB", &f), 5);
}

TEST(DosErrorTest, MapsErrnoToDosCodes) {
  const std::map<int, int> cases = {
      {0, 0},        {ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4},
      {ENFILE, 4},   {EACCES, 5},  {EPERM, 5},   {EEXIST, 5},       {EISDIR, 5},  {EROFS, 5},
      {EIO, 29},     {EWOULDBLOCK, 32}, {EBUSY, 32}, {ETXTBSY, 32}, {ENOSPC, 39}, {EDQUOT, 39},
      {EXDEV, 17},   {EPIPE, 31},
  };
  // EPIPE has no case of its own and falls to the general failure, 31.
  for (const auto& [err, code] : cases) EXPECT_EQ(DosErrorFromErrno(err), code) << err;
}

TEST(DrivesTest, FromEnvironment) {
  using Env = std::map<std::string, std::string>;
  auto drives = [](const Env& env) {
    return DrivesFromEnvironment([&env](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    });
  };
  // With no variable set, only C: is mapped, to "/".
  DriveMap d = drives({});
  EXPECT_EQ(d, Drives({{'C', "/"}}));
  // The empty FOLIO_DRIVE_C keeps the default, the lower-case letter is never looked up, and the
  // trailing "/" of D is normalized away.
  d = drives({{"FOLIO_DRIVE_D", "/srv/dos/"}, {"FOLIO_DRIVE_C", ""}, {"FOLIO_DRIVE_e", "/x"}});
  EXPECT_EQ(d, Drives({{'C', "/"}, {'D', "/srv/dos"}}));
  // "//", "." and ".." are folded out of the value.
  d = drives({{"FOLIO_DRIVE_C", "/home//ann/./dos/../dos"}, {"FOLIO_DRIVE_Z", "/"}});
  EXPECT_EQ(d, Drives({{'C', "/home/ann/dos"}, {'Z', "/"}}));
  d = drives({{"FOLIO_DRIVE_A", "rel/dir"}});
  // A relative value counts from the process's current directory.
  EXPECT_EQ(d[0], RealHostFs().GetCwd() + "/rel/dir");
}

// The real file system, in a temporary folder.
class RealDosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path();
    ASSERT_FALSE(root_.empty());
    // Each file holds its relative name as content.
    for (const char* f : {"proj/readme.txt", "src/x.prg", "src/Dates.PRG", "other/y.prg"}) Write(f, f);
    ASSERT_EQ(::symlink("../other", (root_ + "/proj/lib").c_str()), 0);
    ASSERT_EQ(::symlink("../src/x.prg", (root_ + "/proj/x.prg").c_str()), 0);
    // The process cwd becomes proj, and each test of this fixture starts there.
    ASSERT_EQ(::chdir((root_ + "/proj").c_str()), 0);
  }
  void Write(const std::string& rel, const std::string& data) {
    const std::filesystem::path p = root_ + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << data;
  }
  bool Exists(const std::string& rel) { return std::filesystem::exists(root_ + "/" + rel); }

  TempDir dir_;
  std::string root_;
};

TEST_F(RealDosTest, ScriptNamesFindHostFiles) {
  // D: holds the cwd under a longer root than C:, so D is current and CurDir is "proj".
  Dos dos(RealHostFs(), Drives({{'C', "/"}, {'D', root_.c_str()}}));
  EXPECT_EQ(dos.RV_CURDRIV(), "D");
  EXPECT_EQ(dos.CurDir(), "proj");
  // "D:\..\SRC" cannot climb above root_. "LIB\Y.PRG" walks through a folder link and "X.PRG" is a
  // file link, and both keep their link names in the result.
  struct Case {
    const char* dos;
    int code;
    std::string host;
  } cases[] = {
      {"README.TXT", 0, root_ + "/proj/readme.txt"},
      {"..\\SRC\\X.PRG", 0, root_ + "/src/x.prg"},
      {"../src/x.prg", 0, root_ + "/src/x.prg"},
      {"\\SRC\\DATES.PRG", 0, root_ + "/src/Dates.PRG"},
      {"D:\\..\\SRC\\DATES.PRG", 0, root_ + "/src/Dates.PRG"},
      {"LIB\\Y.PRG", 0, root_ + "/proj/lib/y.prg"},
      {"X.PRG", 0, root_ + "/proj/x.prg"},
      {"..\\NOPE\\X.PRG", 3, ""},
      {"..\\SRC\\NOPE.PRG", 2, ""},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(dos.Resolve(c.dos, false, &host), c.code) << c.dos;
    EXPECT_EQ(host, c.host) << c.dos;
  }
  EXPECT_TRUE(dos.FileExists("LIB\\Y.PRG"));
  EXPECT_TRUE(dos.FileExists(" X.PRG "));
  // "..\SRC" exists, so 5; "..\NOPE\OUT" has no parent, so 3.
  EXPECT_EQ(dos.RV_MKDIR("..\\SRC"), 5);
  EXPECT_EQ(dos.RV_MKDIR("..\\NOPE\\OUT"), 3);
  EXPECT_EQ(dos.RV_MKDIR("\\OUT"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/OUT"));
  EXPECT_EQ(dos.RV_CHDIR("\\OUT"), 0);
  EXPECT_EQ(dos.CurDir(), "OUT");
  EXPECT_EQ(dos.RV_CHDIR("D:\\proj"), 0);
  // Erasing a link erases the name, not the file it points at.
  dos.Erase("X.PRG");
  EXPECT_EQ(dos.last_erase_code(), 0);
  EXPECT_FALSE(Exists("proj/x.prg"));
  EXPECT_TRUE(Exists("src/x.prg"));
}

TEST_F(RealDosTest, DriveFromEnvironmentAndTheRoot) {
  // The value ends in "/", which DrivesFromEnvironment normalizes away.
  ASSERT_EQ(::setenv("FOLIO_DRIVE_D", (root_ + "/").c_str(), 1), 0);
  DriveMap drives = DrivesFromEnvironment();
  ::unsetenv("FOLIO_DRIVE_D");
  // The variable was already read, so unsetting it before this line leaves the drive table as it
  // was.
  Dos dos(RealHostFs(), drives);
  EXPECT_EQ(dos.RV_CURDRIV() + ":\\" + dos.CurDir(), "D:\\proj");
  ASSERT_EQ(::chdir("/"), 0);
  // The same Dos follows the host cwd, because the current drive is worked out on each call; "/"
  // lies only in C:.
  EXPECT_EQ(dos.RV_CURDRIV() + ":\\" + dos.CurDir(), "C:\\");
  EXPECT_EQ(dos.RV_CHDIR("D:\\SRC"), 0);
  EXPECT_EQ(RealHostFs().GetCwd(), root_ + "/src");
}

TEST_F(RealDosTest, ReadOnlyFileStaysWhileTheOthersAreErased) {
  for (const char* f : {"proj/a.bak", "proj/b.bak", "proj/c.bak"}) Write(f, "x");
  // Erase refuses the file because its stat reports it as not writable, not because of anything
  // unlink would do.
  ASSERT_EQ(::chmod((root_ + "/proj/c.bak").c_str(), 0444), 0);
  Dos dos(RealHostFs(), Drives({{'C', "/"}}));
  // c.bak is last in byte order, so its refusal is the code returned.
  EXPECT_EQ(dos.RV_DELFILE("*.BAK"), 5);
  EXPECT_FALSE(Exists("proj/a.bak"));
  EXPECT_FALSE(Exists("proj/b.bak"));
  EXPECT_TRUE(Exists("proj/c.bak"));
}

TEST_F(RealDosTest, UnreadableDirectoryIsADefinedError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  Write("proj/locked/x.prg", "x");
  // Mode 0 removes every permission from the folder.
  ASSERT_EQ(::chmod((root_ + "/proj/locked").c_str(), 0), 0);
  Dos dos(RealHostFs(), Drives({{'C', "/"}}));
  std::string host;
  EXPECT_EQ(dos.Resolve("LOCKED\\X.PRG", false, &host), 5);
  EXPECT_FALSE(dos.FileExists("LOCKED\\X.PRG"));
  EXPECT_TRUE(dos.Directory("LOCKED\\").empty());
  // The folder exists but cannot be entered or read, so the code is 5 rather than 3.
  EXPECT_EQ(dos.RV_CHDIR("LOCKED"), 5);
  EXPECT_EQ(dos.RV_MKDIR("LOCKED\\NEW"), 5);
}

}  // namespace
}  // namespace folio
