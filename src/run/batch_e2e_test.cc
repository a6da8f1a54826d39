// The batch command as a user runs it: the built folio-ng in a scratch folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  // The default of -1 stays only if Finish is never called.
  int code = -1;  // exit code, or 128 + signal number
  std::string out;
  std::string err;
};

// A file that cannot be opened yields an empty string, because nothing is read from its stream.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch root holding work/ (the current directory of the run) and cap/
// (its captured output); the run may write only inside work/.
class BatchTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X characters in place. canonical resolves any symbolic links in the
  // temporary path, so the relative paths computed later are taken from the real root.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "folio-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = fs::canonical(tmpl);
    work_ = root_ / "work";
    fs::create_directory(work_);
    fs::create_directory(root_ / "cap");
  }
  void TearDown() override {
    std::error_code ec;
    // Tests set mode 0 on files, so owner rights are restored on everything first, letting
    // remove_all delete the scratch root. Errors are ignored.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  void Write(const std::string& name, const std::string& bytes) {
    // Parent folders are created, so names such as "SUB/A.PRG" can be written.
    fs::create_directories((work_ / name).parent_path());
    std::ofstream(work_ / name, std::ios::binary) << bytes;
  }

  // The three work files as an interrupted earlier run leaves them.
  void LeaveStaleWorkFiles() {
    for (const char* name : {"FOLIO.DBF", "FOLIO.NTX", "GLOBAL.DBF"}) Write(name, "stale");
  }

  // Every file and folder under the scratch root, as paths relative to it.
  std::set<std::string> Tree() const {
    std::set<std::string> t;
    for (auto& e : fs::recursive_directory_iterator(root_)) t.insert(fs::relative(e.path(), root_).string());
    return t;
  }

  // Files under work/ with the output extensions or the work file names.
  std::vector<std::string> Written() const {
    // The match is case-insensitive, so output names in any letter case are caught.
    static const std::regex kOutput(R"(.*\.(TXT|BAT|LNK|PRN|DBF|NTX))", std::regex::icase);
    std::vector<std::string> w;
    for (auto& e : fs::recursive_directory_iterator(work_)) {
      const std::string rel = fs::relative(e.path(), work_).string();
      // Fixtures are excluded, but the stale work files of LeaveStaleWorkFiles are not. An empty
      // result after a run therefore shows the run deleted them.
      if (e.is_regular_file() && std::regex_match(rel, kOutput) && !fixtures_.count(rel)) w.push_back(rel);
    }
    std::sort(w.begin(), w.end());
    return w;
  }

  // Starts folio-ng with args in work/, stdin from /dev/null; Finish waits for it.
  pid_t Start(const std::vector<std::string>& args) {
    // The tree is recorded before the run, so ExpectWritesOnlyInWork ignores whatever already
    // existed.
    before_ = Tree();
    const fs::path out = root_ / "cap" / "out", err = root_ / "cap" / "err";
    const pid_t pid = fork();
    if (pid == 0) {
      // Exit codes 120 to 122 mark a child that failed before starting the program, and differ
      // from the codes the program itself uses.
      if (chdir(work_.c_str()) != 0) _exit(120);
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || o < 0 || e < 0) _exit(121);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      // Drive variables from the test's own environment are removed, so drive C keeps its default
      // host root.
      for (char l = 'A'; l <= 'Z'; ++l) unsetenv((std::string("FOLIO_DRIVE_") + l).c_str());
      std::vector<char*> argv{const_cast<char*>(FOLIO_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(FOLIO_BINARY, argv.data());
      _exit(122);
    }
    return pid;
  }
  Outcome Finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome o;
    // A signal that kills the process gives 128 plus its number; SIGTERM gives 143. A result of
    // 130 after SIGTERM therefore means the program caught the signal and exited by itself.
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = Slurp(root_ / "cap" / "out");
    o.err = Slurp(root_ / "cap" / "err");
    return o;
  }
  Outcome Run(const std::vector<std::string>& args) { return Finish(Start(args)); }

  // Nothing was made outside work/ (cap/ holds what the run printed).
  void ExpectWritesOnlyInWork() const {
    for (const std::string& p : Tree()) {
      // rfind(prefix, 0) == 0 tests whether p starts with that prefix.
      if (before_.count(p) || p.rfind("work/", 0) == 0 || p.rfind("cap/", 0) == 0) continue;
      ADD_FAILURE() << "written outside the current directory: " << p;
    }
  }

  void MakeSources() {
    Write("A.PRG", "FUNCTION ALPHA( x )\r\nRETURN x\r\n");
    Write("B.PRG", "FUNCTION BETA()\r\nRETURN .T.\r\n");
    fixtures_ = {"A.PRG", "B.PRG"};
  }

  fs::path root_, work_;
  std::set<std::string> before_;
  std::set<std::string> fixtures_;
};

// A valid script naming both sources. Without an OUTPUT line it writes to the current folder.
const std::string kScript =
    "NGFILE TOOLS\r\nFILE A.PRG\r\nFILE B.PRG\r\nCOMPILER NGC\r\nLINKER NGML\r\nNGNAME TOOLS GUIDE\r\n";

TEST_F(BatchTest, RejectedScripts) {
  struct Case {
    std::string script;  // T.FNG; "" for none
    std::string line;
  };
  const Case cases[] = {
      {"", "Error No.   1: T.FNG doesn't exist !!!"},
      {kScript + "FILE c.prg\r\n", "Error No.   2: C.PRG doesn't exist !!! / Correct Script File"},
      {"NGFILE X\r\nNGNAME X\r\nCOMPILER X\r\nLINKER X\r\n",
       "Error No.   3: No .PRG Files to analize / Correct Script File"},
      {"FILE A.PRG\r\nNGNAME X\r\nCOMPILER X\r\nLINKER X\r\n",
       "Error No.   4: No Name for .NG, .BAT, .LNK, .PRN Files / Correct Script File"},
      {"FILE A.PRG\r\nNGFILE X\r\nCOMPILER X\r\nLINKER X\r\n",
       "Error No.   5: No Name for NG database / Correct Script File"},
      {"FILE A.PRG\r\nNGFILE X\r\nNGNAME X\r\nLINKER X\r\n",
       "Error No.   6: No Name for NG Compiler / Correct Script File"},
      {"FILE A.PRG\r\nNGFILE X\r\nNGNAME X\r\nCOMPILER X\r\n",
       "Error No.   7: No Name for NG Linker / Correct Script File"},
  };
  for (const Case& c : cases) {
    MakeSources();
    // The previous case's script is removed, so the "" case really has none.
    fs::remove(work_ / "T.FNG");
    if (!c.script.empty()) Write("T.FNG", c.script);
    LeaveStaleWorkFiles();
    // "T" has no ".", so the program looks for T.FNG.
    const Outcome o = Run({"--script", "T"});
    // Every rejected script gives exit code 2, exactly the one error line on standard error,
    // nothing on standard output, and no stale work file left behind.
    EXPECT_EQ(o.code, 2) << c.line;
    EXPECT_EQ(o.err, c.line + "\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(Written(), std::vector<std::string>{}) << c.line;
    ExpectWritesOnlyInWork();
  }
}

TEST_F(BatchTest, ScriptsThatAreNotScripts) {
  MakeSources();
  // A fixed seed makes the random bytes the same in every run.
  std::mt19937 rng(4);
  std::string binary(4096, '\0');
  for (char& c : binary) c = static_cast<char>(rng());
  std::string big;
  while (big.size() < 10u << 20) big += "// FILE NONE.PRG " + std::string(100, '-') + "\r\n";
  struct Case {
    std::string name;
    std::string script;
    std::string line;  // "" when any error line will do
  };
  const Case cases[] = {
      {"empty", "", "Error No.   3: No .PRG Files to analize / Correct Script File"},
      {"comments only", "// FILE A.PRG\r\n// NGFILE X\r\n", "Error No.   3: No .PRG Files to analize / Correct Script File"},
      {"ten megabytes of comments", big, "Error No.   3: No .PRG Files to analize / Correct Script File"},
      {"FILE names a folder", kScript + "FILE SUB\r\n", "Error No.   2: SUB doesn't exist !!! / Correct Script File"},
      {"binary", binary, ""},
      {"NUL bytes", std::string("NGFILE T\0OOLS\r\nFILE NONE\0.PRG\r\n", 31), ""},
  };
  fs::create_directory(work_ / "SUB");
  for (const Case& c : cases) {
    Write("T.FNG", c.script);
    const Outcome o = Run({"--script", "T.FNG"});
    EXPECT_EQ(o.code, 2) << c.name;
    if (!c.line.empty()) {
      EXPECT_EQ(o.err, c.line + "\n") << c.name;
    }
    // Whatever the script holds, the program prints exactly one line, and it starts with "Error
    // No. ".
    EXPECT_EQ(o.err.rfind("Error No. ", 0), 0u) << c.name << ": " << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << c.name;
    EXPECT_EQ(Written(), std::vector<std::string>{}) << c.name;
    ExpectWritesOnlyInWork();
  }

  // A folder named like the script is no script; an unreadable script reads as empty.
  fs::remove(work_ / "T.FNG");
  fs::create_directory(work_ / "T.FNG");
  EXPECT_EQ(Run({"--script", "T.FNG"}).err, "Error No.   1: T.FNG doesn't exist !!!\n");
  // The superuser can read a file of mode 0, so this check runs only for other users.
  if (geteuid() != 0) {
    Write("U.FNG", kScript);
    chmod((work_ / "U.FNG").c_str(), 0);
    const Outcome o = Run({"--script", "U.FNG"});
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err, "Error No.   3: No .PRG Files to analize / Correct Script File\n");
  }
}

TEST_F(BatchTest, HelpVersionAndBadArguments) {
  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("usage: folio-ng", 0), 0u);
  for (const char* word : {"--script", "NGFILE", "OUTPUT", "FOLIO_DRIVE_", "FOLIO_QUIET", "130"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;

  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("folio-ng [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;

  // Each list fails on its first argument or on its argument count. The result is code 2 and one
  // line starting "folio-ng: ".
  const std::vector<std::string> bad[] = {{"--bogus"}, {"--script"}, {"--script", ""}, {"--script", "A", "B"},
                                          {"--help", "x"}, {"SCRIPT.FNG"}};
  for (const auto& args : bad) {
    const Outcome o = Run(args);
    EXPECT_EQ(o.code, 2) << args[0];
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("folio-ng: ", 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }

  // Without a terminal the interactive program points to the batch command.
  const Outcome none = Run({});
  EXPECT_EQ(none.code, 2);
  EXPECT_NE(none.err.find("--script"), std::string::npos);
  ExpectWritesOnlyInWork();
}

bool WorkFileLeft(const fs::path& dir) {
  for (const char* name : {"FOLIO.DBF", "FOLIO.NTX", "GLOBAL.DBF"})
    if (fs::exists(dir / name)) return true;
  return false;
}

TEST_F(BatchTest, CompleteRunOfTheExample) {
  // The examples folder is copied in, and every copied entry counts as a fixture.
  fs::copy(fs::path(FOLIO_SOURCE_DIR) / "examples", work_, fs::copy_options::recursive);
  for (auto& e : fs::directory_iterator(work_)) fixtures_.insert(e.path().filename().string());
  LeaveStaleWorkFiles();

  // The name gets ".FNG" and is found whatever the case of its letters.
  const Outcome o = Run({"--script", "example"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind("Creating FOLIO.DBF\n", 0), 0u) << o.err;
  EXPECT_TRUE(o.err.ends_with("\nFINISHED !!!\nGo to GUIDE\\ to see results ...\n")) << o.err;
  const std::vector<std::string> want = {"GUIDE/DATES.TXT",   "GUIDE/EXTOOLS.BAT", "GUIDE/EXTOOLS.LNK",
                                         "GUIDE/EXTOOLS.PRN", "GUIDE/REPORT.TXT",  "GUIDE/STRINGS.TXT"};
  EXPECT_EQ(Written(), want);
  EXPECT_FALSE(WorkFileLeft(work_));
  ExpectWritesOnlyInWork();
  std::vector<std::string> first;
  for (const std::string& f : want) {
    first.push_back(Slurp(work_ / f));
    // Every output ends in CRLF followed by the "\x1a" byte.
    EXPECT_TRUE(first.back().ends_with("\r\n\x1a")) << f;
  }
  // first[0] is GUIDE/DATES.TXT, the first name in want.
  EXPECT_NE(first[0].find("!Short: DATEADDDAYS()"), std::string::npos);

  // The same script with Linux line ends, and with ten megabytes of comments
  // after it (only the first 65,516 bytes are read), writes the same bytes.
  std::string lf;
  for (char c : Slurp(work_ / "EXAMPLE.FNG"))
    if (c != '\r') lf += c;
  std::string big = lf;
  while (big.size() < 10u << 20) big += "// FILE NONE.PRG " + std::string(100, '=') + "\n";
  for (const std::string& script : {lf, big}) {
    // The guide folder is removed before each run, so every output is written afresh.
    fs::remove_all(work_ / "GUIDE");
    Write("LF.FNG", script);
    const Outcome again = Run({"--script", "LF.FNG"});
    EXPECT_EQ(again.code, 0) << again.err;
    // Both variants must reproduce the first run's files exactly.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(Slurp(work_ / want[i]), first[i]) << want[i];
  }
}

TEST_F(BatchTest, OutputsThatCannotBeWritten) {
  MakeSources();
  // A file where the output folder should be.
  Write("TARGET.DOC", "not a folder");
  fixtures_.insert("TARGET.DOC");
  struct Case {
    std::string output;
    std::string tail;
  };
  const Case cases[] = {
      // The parent is missing: only a last level is ever created.
      {"NOPE\\SUB", "Go to NOPE\\SUB\\ to see results ...\n5 output files could not be written: NOPE\\SUB\\A.TXT\n"},
      {"TARGET.DOC", "Go to TARGET.DOC\\ to see results ...\n5 output files could not be written: TARGET.DOC\\A.TXT\n"},
  };
  for (const Case& c : cases) {
    Write("T.FNG", kScript + "OUTPUT " + c.output + "\r\n");
    const Outcome o = Run({"--script", "T.FNG"});
    // Failed outputs give exit code 3. The closing lines count the five failures and name only the
    // first.
    EXPECT_EQ(o.code, 3) << c.output << ": " << o.err;
    EXPECT_TRUE(o.err.ends_with("FINISHED !!!\n" + c.tail)) << o.err;
    EXPECT_EQ(Written(), std::vector<std::string>{});
    EXPECT_FALSE(WorkFileLeft(work_));
    ExpectWritesOnlyInWork();
  }
  // The missing parent was not created, and the file named as the output folder was left as it
  // was.
  EXPECT_FALSE(fs::exists(work_ / "NOPE"));
  EXPECT_EQ(Slurp(work_ / "TARGET.DOC"), "not a folder");

  // Two sources of one name write one guide source file twice: a warning only.
  Write("SUB/A.PRG", "FUNCTION GAMMA()\r\nRETURN 3\r\n");
  fixtures_.insert("SUB/A.PRG");
  // Both A.PRG and SUB\A.PRG map to OUT\A.TXT.
  Write("T.FNG", kScript + "FILE SUB\\A.PRG\r\nOUTPUT OUT\r\n");
  const Outcome twice = Run({"--script", "T.FNG"});
  // A guide text written twice leaves the exit code at 0 and adds only a warning line.
  EXPECT_EQ(twice.code, 0) << twice.err;
  EXPECT_TRUE(twice.err.ends_with("Go to OUT\\ to see results ...\nWarning: guide source file written twice: OUT\\A.TXT\n"))
      << twice.err;
}

TEST_F(BatchTest, InterruptEndsTheRunAndRemovesItsWorkFiles) {
  std::string big;
  // About 8 MiB of functions keep the run busy long enough for the signal to arrive mid-run.
  for (int i = 0; big.size() < (8u << 20); ++i)
    big += "FUNCTION F" + std::to_string(i) + "( a, b )\r\n   LOCAL x := a + b\r\n   RETURN ( x )\r\n";
  Write("BIG.PRG", big);
  fixtures_.insert("BIG.PRG");
  // This index stands for one made by another run. The interrupted run must not remove it.
  Write("FOLIO.NTX", "another run's index");
  Write("T.FNG", "NGFILE T\r\nFILE BIG.PRG\r\nCOMPILER C\r\nLINKER L\r\nNGNAME N\r\nOUTPUT OUT\r\n");
  const pid_t pid = Start({"--script", "T.FNG"});
  // The handlers are in place before the first status line appears.
  for (int i = 0; i < 2000 && Slurp(root_ / "cap" / "err").find("Analyzing") == std::string::npos; ++i) usleep(5000);
  kill(pid, SIGTERM);
  const Outcome o = Finish(pid);
  EXPECT_EQ(o.code, 130) << o.err;
  // An interrupted run never prints its closing lines.
  EXPECT_EQ(o.err.find("FINISHED"), std::string::npos);
  EXPECT_FALSE(fs::exists(work_ / "FOLIO.DBF"));
  EXPECT_FALSE(fs::exists(work_ / "GLOBAL.DBF"));
  // Only what this run made is removed.
  EXPECT_EQ(Slurp(work_ / "FOLIO.NTX"), "another run's index");
  ExpectWritesOnlyInWork();
}

}  // namespace
