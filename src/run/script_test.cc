#include "run/script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/text.h"
#include "dos/host_fs.h"
#include "dos/memory_fs.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

DriveMap DriveC() {
  DriveMap d{};
  d[2] = "/";
  return d;
}

// A scratch folder as the current directory, with drive C mapped to "/".
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "folio-script-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = fs::canonical(tmpl);
    fs::current_path(dir_);
    for (const char* name : {"A.PRG", "B.PRG", "TOOLS"}) Write(name, "FUNCTION F()\r\nRETURN 1\r\n");
  }
  void TearDown() override {
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  // The current directory as a DOS path: C:\tmp\folio-script-...
  std::string CurrentPath() const {
    std::string p = "C:" + fs::current_path().string();
    for (char& c : p) c = c == '/' ? '\\' : c;
    return p;
  }

  // Reads the script text and renders what it gave, one field per slot.
  std::string Read(const std::string& script) {
    Write("T.FNG", script);
    Settings s;
    const ScriptResult r = ReadScript(dos_, "T.FNG", &s);
    if (r.error != 0) {
      std::string out = "error " + std::to_string(r.error);
      for (const std::string& line : r.lines) out += "|" + line;
      return out;
    }
    return Render(s);
  }

  static std::string Render(const Settings& s) {
    auto slot = [&](int n) { return s.slot[n] ? "[" + *s.slot[n] + "]" : std::string("unset"); };
    std::string files;
    for (const std::string& f : *s.files) files += (files.empty() ? "" : ",") + f;
    return "NGNAME" + slot(kNgName) + " FILES[" + files + "] CREDIT" + slot(kCredit) + " AUTHOR" +
           slot(kAuthor) + " COMPILER" + slot(kCompiler) + " LINKER" + slot(kLinker) + " NGFILE" +
           slot(kNgFile) + " OUTPUT" + slot(kOutput);
  }

  fs::path saved_;
  fs::path dir_;
  Dos dos_{RealHostFs(), DriveC()};
};

// The required lines; each case adds its own.
const std::string kBase = "NGFILE TOOLS\r\nFILE A.PRG\r\nCOMPILER NGC\r\nLINKER NGML\r\nNGNAME TOOLS GUIDE\r\n";

TEST_F(ScriptTest, KeywordLines) {
  const std::string cwd = CurrentPath() + "\\";
  const std::string req = "NGNAME[TOOLS GUIDE] ";
  const std::string tail = " COMPILER[NGC] LINKER[NGML] NGFILE[TOOLS] OUTPUT[" + cwd + "]";
  struct Case {
    std::string script;
    std::string want;
  };
  const Case cases[] = {
      {kBase, req + "FILES[A.PRG] CREDIT[ ] AUTHOR[ ]" + tail},
      // Source list in script order, duplicates kept; values upper-cased.
      {kBase + "file b.prg\r\nFILE a.prg\r\nCredit Ann Lee\r\nAUTHOR John Smith\r\n",
       req + "FILES[A.PRG,B.PRG,A.PRG] CREDIT[ANN LEE] AUTHOR[JOHN SMITH]" + tail},
      // Blanks after FILE are not part of the name.
      {"FILE    B.PRG   \r\n" + kBase, req + "FILES[B.PRG,A.PRG] CREDIT[ ] AUTHOR[ ]" + tail},
      // FILE is tested before CREDIT and occurs in PROFILE: the value TOOLS is a source.
      {kBase + "CREDIT PROFILE TOOLS\r\n", req + "FILES[A.PRG,TOOLS] CREDIT[ ] AUTHOR[ ]" + tail},
      // NGFILE is tested before FILE: slot 7 becomes what follows NGFILE and one character.
      {kBase + "FILE NGFILE.PRG\r\n",
       req + "FILES[A.PRG] CREDIT[ ] AUTHOR[ ] COMPILER[NGC] LINKER[NGML] NGFILE[PRG] OUTPUT[" + cwd + "]"},
      {kBase + "NGFILE=X\r\n",
       req + "FILES[A.PRG] CREDIT[ ] AUTHOR[ ] COMPILER[NGC] LINKER[NGML] NGFILE[X] OUTPUT[" + cwd + "]"},
      // A line holding "//" anywhere is a comment, keyword or not.
      {kBase + "OUTPUT C:\\OUT // TARGET\r\n// FILE MISSING.PRG\r\n",
       req + "FILES[A.PRG] CREDIT[ ] AUTHOR[ ]" + tail},
      // Later lines replace earlier ones; a keyword with nothing after it is set, empty.
      {kBase + "NGNAME\r\nAUTHOR FIRST\r\nAUTHOR\tSECOND\r\n",
       "NGNAME[] FILES[A.PRG] CREDIT[ ] AUTHOR[SECOND]" + tail},
      // OUTPUT alone is the root of the current drive.
      {kBase + "OUTPUT\r\n",
       req + "FILES[A.PRG] CREDIT[ ] AUTHOR[ ] COMPILER[NGC] LINKER[NGML] NGFILE[TOOLS] OUTPUT[\\]"},
      {kBase + "OUTPUT   " + CurrentPath() + "\\  \r\n",
       req + "FILES[A.PRG] CREDIT[ ] AUTHOR[ ] COMPILER[NGC] LINKER[NGML] NGFILE[TOOLS] OUTPUT[" +
           UPPER(CurrentPath()) + "\\]"},
      // A line wider than 79 columns is cut after its last blank within 80
      // characters; the rest is a line of its own and is read as such.
      {kBase + "COMPILER " + std::string(65, 'X') + " LINKER L2\r\n",
       req + "FILES[A.PRG] CREDIT[ ] AUTHOR[ ] COMPILER[" + std::string(65, 'X') +
           "] LINKER[L2] NGFILE[TOOLS] OUTPUT[" + cwd + "]"},
      // Blank lines, lines without keywords and a final line without a line end.
      {"\r\n   \r\nJUST TEXT\r\n" + kBase + "AUTHOR ANN", req + "FILES[A.PRG] CREDIT[ ] AUTHOR[ANN]" + tail},
      // A Ctrl-Z at the very end of the file is not text.
      {kBase + "AUTHOR ANN\r\n\x1a", req + "FILES[A.PRG] CREDIT[ ] AUTHOR[ANN]" + tail},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.script), c.want) << c.script;
}

TEST_F(ScriptTest, LinuxLineEndsGiveTheSameSettings) {
  const std::string crlf = kBase + "FILE B.PRG\r\nCREDIT ANN\r\n\r\nAUTHOR ME\r\nOUTPUT OUT\r\n";
  std::string lf;
  for (char c : crlf) if (c != '\r') lf += c;
  const std::string want = Read(crlf);
  EXPECT_EQ(want.rfind("NGNAME[TOOLS GUIDE] FILES[A.PRG,B.PRG] CREDIT[ANN] AUTHOR[ME]", 0), 0u) << want;
  EXPECT_EQ(Read(lf), want);
  // Mixed line ends, and a line ending in byte 141 before its LF.
  EXPECT_EQ(Read("NGFILE TOOLS\nFILE A.PRG\r\nCOMPILER NGC\nLINKER NGML\r\nNGNAME TOOLS GUIDE\nAUTHOR JOS\x8d\n"),
            "NGNAME[TOOLS GUIDE] FILES[A.PRG] CREDIT[ ] AUTHOR[JOS\x8d] COMPILER[NGC] LINKER[NGML] NGFILE[TOOLS] "
            "OUTPUT[" + CurrentPath() + "\\]");
}

TEST_F(ScriptTest, ErrorsInCheckOrder) {
  struct Case {
    std::string script;
    std::string want;
  };
  const Case cases[] = {
      {"", "error 3|No .PRG Files to analize| |Correct Script File"},
      {"// only a comment\r\n// FILE A.PRG\r\n", "error 3|No .PRG Files to analize| |Correct Script File"},
      {"NGFILE X\r\nNGNAME X\r\nCOMPILER X\r\nLINKER X\r\n",
       "error 3|No .PRG Files to analize| |Correct Script File"},
      {"FILE A.PRG\r\n", "error 4|No Name for .NG, .BAT, .LNK, .PRN Files| |Correct Script File"},
      {"FILE A.PRG\r\nNGFILE X\r\n", "error 5|No Name for NG database| |Correct Script File"},
      {"FILE A.PRG\r\nNGFILE X\r\nNGNAME\r\n", "error 6|No Name for NG Compiler| |Correct Script File"},
      {"FILE A.PRG\r\nNGFILE X\r\nNGNAME\r\nCOMPILER\r\n", "error 7|No Name for NG Linker| |Correct Script File"},
      // The value is tested trimmed and reported trimmed, upper case.
      {kBase + "FILE   missing.prg  \r\n", "error 2|MISSING.PRG doesn't exist !!!| |Correct Script File"},
      {kBase + "CREDIT PROFILE SOFT\r\n", "error 2|SOFT doesn't exist !!!| |Correct Script File"},
      // A directory is not a file.
      {kBase + "FILE SUB\r\n", "error 2|SUB doesn't exist !!!| |Correct Script File"},
      {kBase + "FILE\r\n", "error 2| doesn't exist !!!| |Correct Script File"},
  };
  fs::create_directory(dir_ / "SUB");
  for (const Case& c : cases) EXPECT_EQ(Read(c.script), c.want) << c.script;
}

TEST_F(ScriptTest, MissingFileStopsReadingBeforeTheOutputDirectory) {
  EXPECT_EQ(Read("OUTPUT NEW1\r\nFILE NONE.PRG\r\n" + kBase), "error 2|NONE.PRG doesn't exist !!!| |Correct Script File");
  EXPECT_FALSE(fs::exists(dir_ / "NEW1"));
  // After the reading the output directory is settled even when a check fails.
  EXPECT_EQ(Read("OUTPUT NEW2\r\n"), "error 3|No .PRG Files to analize| |Correct Script File");
  EXPECT_TRUE(fs::is_directory(dir_ / "NEW2"));
}

TEST_F(ScriptTest, ScriptThatIsMissingOrNoFile) {
  Settings s;
  ScriptResult r = ReadScript(dos_, "NONE.FNG", &s);
  EXPECT_EQ(r.error, 1);
  EXPECT_EQ(r.lines, std::vector<std::string>{"NONE.FNG doesn't exist !!!"});
  fs::create_directory(dir_ / "D.FNG");
  EXPECT_EQ(ReadScript(dos_, "D.FNG", &s).error, 1);
  EXPECT_FALSE(s.files.has_value());
}

TEST(ScriptRead, UnreadableScriptReadsAsEmpty) {
  MemoryHostFs mem;
  mem.AddFile("/w/T.FNG", kBase);
  mem.AddFile("/w/A.PRG", "FUNCTION F()\r\n");
  mem.SetUnreadable("/w/T.FNG");
  ASSERT_EQ(mem.ChDir("/w"), 0);
  Dos dos(mem, DriveC());
  Settings s;
  EXPECT_EQ(ReadScript(dos, "T.FNG", &s).error, 3);
  mem.SetUnreadable("/w/T.FNG", false);
  Settings fresh;
  EXPECT_EQ(ReadScript(dos, "t.fng", &fresh).error, 0);
  EXPECT_EQ(fresh.Text(kOutput), "C:\\w\\");
}

TEST_F(ScriptTest, OnlyTheFirst65516BytesCount) {
  const std::string filler(65516 - 2, 'x');
  EXPECT_EQ(Read(filler + "\r\n" + kBase), "error 3|No .PRG Files to analize| |Correct Script File");
  std::string big = kBase;
  while (big.size() < 10u << 20) big += "// FILE NONE.PRG " + std::string(200, '-') + "\r\n";
  EXPECT_EQ(Read(big).rfind("NGNAME[TOOLS GUIDE] FILES[A.PRG]", 0), 0u);
}

TEST(ScriptFileName, DotAnywhereKeepsTheName) {
  const std::pair<std::string, std::string> cases[] = {
      {"  test  ", "test.FNG"}, {"TEST", "TEST.FNG"},       {"A.B", "A.B"},   {"..\\SCRIPT", "..\\SCRIPT"},
      {"", ".FNG"},             {"dir.d/x", "dir.d/x"}, {"x.", "x."},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(ScriptFileName(in), want) << in;
}

TEST_F(ScriptTest, ChkdirSettlesTheOutputDirectory) {
  const fs::path cwd = fs::current_path();
  EXPECT_EQ(RV_CHKDIR(dos_, std::nullopt), CurrentPath() + "\\");

  // A missing last level is created; the current directory is kept.
  EXPECT_EQ(RV_CHKDIR(dos_, "  OUT  "), "OUT\\");
  EXPECT_TRUE(fs::is_directory(dir_ / "OUT"));
  EXPECT_EQ(fs::current_path(), cwd);
  EXPECT_EQ(RV_CHKDIR(dos_, "OUT\\"), "OUT\\");
  fs::create_directory(dir_ / "OUT" / "Deep");
  EXPECT_EQ(RV_CHKDIR(dos_, "OUT/DEEP"), "OUT/DEEP\\");
  EXPECT_EQ(fs::current_path(), cwd);

  // A missing parent is not created; an existing file stays a file.
  EXPECT_EQ(RV_CHKDIR(dos_, "NOPE\\SUB"), "NOPE\\SUB\\");
  EXPECT_FALSE(fs::exists(dir_ / "NOPE"));
  EXPECT_EQ(RV_CHKDIR(dos_, "TOOLS"), "TOOLS\\");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "TOOLS"));

  // Absolute, with the drive letter.
  EXPECT_EQ(RV_CHKDIR(dos_, CurrentPath() + "\\ABS"), CurrentPath() + "\\ABS\\");
  EXPECT_TRUE(fs::is_directory(dir_ / "ABS"));
  EXPECT_EQ(RV_CHKDIR(dos_, ""), "\\");
  EXPECT_EQ(fs::current_path(), cwd);

  // At the root the current path already ends in "\".
  fs::current_path("/");
  EXPECT_EQ(RV_CHKDIR(dos_, std::nullopt), "C:\\");
  fs::current_path(cwd);
}

}  // namespace
}  // namespace folio
