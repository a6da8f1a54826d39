// A whole batch run on a file system that fails: every create, write, rename
// and unlink of a small run fails once in turn, and the run must report it,
// keep each output file old or new but whole, and leave no work file and no
// temporary file behind.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/alert.h"
#include "core/memo.h"
#include "core/sanitizer.h"
#include "dos/dos.h"
#include "dos/memory_fs.h"
#include "dos/temp_dir.h"
#include "run/driver.h"

namespace folio {
namespace {

// How a written file was opened.
enum class Via { kNone, kTableCreate, kTableOpen, kTemp };

// One create, write, rename or unlink as the file system saw it.
struct Step {
  std::size_t index = 0;  // position among all steps of the run
  FsOp op;
  std::string path;    // the file created, written, renamed or unlinked
  std::string target;  // a temporary file's final name (CreateTemp's stem, Rename's destination)
  Via via = Via::kNone;
};

// Passes every operation to inner and notes the creates, writes, renames and
// unlinks in order, each with the file it touched. Below a FaultyHostFs it
// sees exactly the operations that one counts, as long as none fails.
class RecordingFs : public ForwardingHostFs {
 public:
  explicit RecordingFs(HostFs& inner) : ForwardingHostFs(inner) {}
  std::vector<Step> steps;

  void Note(Step s) {
    s.index = steps.size();
    steps.push_back(std::move(s));
  }

  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
    const Via via = mode == OpenMode::kCreateLocked ? Via::kTableCreate : Via::kTableOpen;
    if (mode == OpenMode::kCreateLocked) Note({0, FsOp::kCreate, path, path, via});
    if (mode == OpenMode::kReadWriteLocked) Note({0, FsOp::kOpen, path, path, via});
    return Wrap(inner_.Open(path, mode, file), path, path, via, file);
  }
  int CreateTemp(const std::string& dir, const std::string& stem, std::string* path,
                 std::unique_ptr<HostFile>* file) override {
    const int err = inner_.CreateTemp(dir, stem, path, file);
    Note({0, FsOp::kCreate, *path, dir + "/" + stem, Via::kTemp});
    return Wrap(err, *path, dir + "/" + stem, Via::kTemp, file);
  }
  int Rename(const std::string& from, const std::string& to) override {
    Note({0, FsOp::kRename, from, to});
    return inner_.Rename(from, to);
  }
  int Unlink(const std::string& path) override {
    Note({0, FsOp::kUnlink, path, path});
    return inner_.Unlink(path);
  }

 private:
  class File : public ForwardingFile {
   public:
    File(std::unique_ptr<HostFile> inner, RecordingFs* fs, Step step)
        : ForwardingFile(std::move(inner)), fs_(fs), step_(std::move(step)) {}
    int PWrite(const void* buf, std::size_t n, std::uint64_t offset) override {
      fs_->Note(step_);
      return inner().PWrite(buf, n, offset);
    }
    int Truncate(std::uint64_t size) override {
      fs_->Note(step_);
      return inner().Truncate(size);
    }

   private:
    RecordingFs* fs_;
    Step step_;
  };

  int Wrap(int err, const std::string& path, const std::string& target, Via via, std::unique_ptr<HostFile>* file) {
    if (err == 0 && *file) *file = std::make_unique<File>(std::move(*file), this, Step{0, FsOp::kWrite, path, target, via});
    return err;
  }
};

// The steps of one kind, in order.
std::vector<Step> StepsOf(const std::vector<Step>& steps, FsOp op) {
  std::vector<Step> out;
  for (const Step& s : steps)
    if (s.op == op) out.push_back(s);
  return out;
}

const char* OpName(FsOp op) {
  switch (op) {
    case FsOp::kCreate: return "create";
    case FsOp::kWrite: return "write";
    case FsOp::kRename: return "rename";
    case FsOp::kUnlink: return "unlink";
    default: return "other";
  }
}

bool IsWorkFile(const std::string& path) {
  for (const char* name : {"/w/FOLIO.DBF", "/w/FOLIO.NTX", "/w/GLOBAL.DBF"})
    if (path == name) return true;
  return false;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Two sources with five functions; OUT already holds an older guide source
// file for A and an older listing, the other outputs are new.
const std::map<std::string, std::string> kOld = {
    {"/w/OUT/A.TXT", "old guide text of A\r\n\x1a"},
    {"/w/OUT/T.PRN", "old listing\r\n\x1a"},
};
const std::vector<std::string> kOutputs = {"/w/OUT/A.TXT", "/w/OUT/B.TXT", "/w/OUT/T.BAT", "/w/OUT/T.LNK",
                                           "/w/OUT/T.PRN"};

struct Outcome {
  int code = -1;
  std::string err;
  std::vector<std::string> tree;
  std::map<std::string, std::string> outputs;  // the output files present
  std::vector<Step> steps;
  int counts[kFsOpCount] = {};
};

struct Fault {
  FsOp op;
  int nth = 0;  // 0: none
  int err = 0;
  bool from_then_on = false;
};

// One batch run of T.FNG in /w on a fresh in-memory tree with the fault planned.
Outcome RunWith(const Fault& fault) {
  MemoryHostFs mem;
  mem.AddFile("/w/A.PRG",
              "* dates\r\nFUNCTION ALPHA( cName, nAge )\r\n   RETURN cName\r\n"
              "FUNCTION BETA()\r\n   IF .T.\r\n      RETURN 1\r\n   ENDIF\r\n   RETURN 2\r\n"
              "STATIC FUNCTION GAMMA( a )\r\nRETURN NIL\r\n");
  mem.AddFile("/w/B.PRG", "FUNCTION DELTA( x, y )\r\nRETURN x + y\r\nFUNCTION EPSILON\r\nRETURN .F.\r\n");
  mem.AddFile("/w/T.FNG",
              "NGFILE T\r\nFILE A.PRG\r\nFILE B.PRG\r\nCOMPILER NGC\r\nLINKER NGML\r\nNGNAME TOOLS\r\n"
              "AUTHOR ANN\r\nOUTPUT OUT\r\n");
  for (const auto& [path, text] : kOld) mem.AddFile(path, text);
  mem.ChDir("/w");
  RecordingFs rec(mem);
  FaultyHostFs faulty(rec);
  if (fault.nth > 0) faulty.Fail(fault.op, fault.nth, fault.err, fault.from_then_on);
  DriveMap drives;
  drives[2] = "/";
  Dos dos(faulty, drives);

  Outcome o;
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* err = open_memstream(&buf, &len);
  ClearInterrupt();
  o.code = RunBatch("T.FNG", dos, err);
  std::fclose(err);
  o.err.assign(buf, len);
  std::free(buf);
  o.tree = mem.Tree();
  for (const std::string& path : kOutputs)
    if (auto text = mem.Contents(path)) o.outputs[path] = *text;
  o.steps = std::move(rec.steps);
  for (int i = 0; i < kFsOpCount; ++i) o.counts[i] = faulty.Count(static_cast<FsOp>(i));
  return o;
}

// What holds after every run, whatever failed: each output file is its old
// text or the text of the clean run, whole; no temporary file and no work
// file is left (but the one whose deletion failed); the exit code and the
// lines on standard error agree.
void ExpectSound(const Outcome& o, const Outcome& clean, const std::string& undeleted = "") {
  for (const std::string& path : kOutputs) {
    auto got = o.outputs.find(path);
    if (got == o.outputs.end()) {
      EXPECT_EQ(kOld.count(path), 0u) << path << " was lost";
      continue;
    }
    auto old = kOld.find(path);
    const bool is_old = old != kOld.end() && got->second == old->second;
    EXPECT_TRUE(is_old || got->second == clean.outputs.at(path)) << path << " is neither old nor new: " << got->second;
  }
  for (const std::string& p : o.tree) {
    const std::string base = BaseName(p);
    EXPECT_FALSE(!base.empty() && base[0] == '.') << "temporary file left: " << p;
    EXPECT_FALSE(IsWorkFile(p) && p != undeleted) << "work file left: " << p;
  }
  const bool alert = o.err.find("Error DBFNTX/") != std::string::npos;
  const bool unwritten = o.err.find(" could not be written: ") != std::string::npos;
  EXPECT_EQ(o.code == 1, alert) << o.err;
  EXPECT_EQ(o.code == 3, unwritten && !alert) << o.err;
  EXPECT_EQ(o.code == 0, o.err == clean.err) << o.err;
  EXPECT_TRUE(o.code == 0 || o.code == 1 || o.code == 3) << o.code;
}

class FaultTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { clean_ = new Outcome(RunWith(Fault{})); }
  static void TearDownTestSuite() {
    delete clean_;
    clean_ = nullptr;
  }
  static Outcome* clean_;
};
Outcome* FaultTest::clean_ = nullptr;

TEST_F(FaultTest, CleanRun) {
  const Outcome& c = *clean_;
  EXPECT_EQ(c.code, 0) << c.err;
  EXPECT_TRUE(c.err.ends_with("Writing to disk ... T.PRN\nFINISHED !!!\nGo to OUT\\ to see results ...\n")) << c.err;
  EXPECT_EQ(c.tree, (std::vector<std::string>{"/w/", "/w/A.PRG", "/w/B.PRG", "/w/OUT/", "/w/OUT/A.TXT",
                                              "/w/OUT/B.TXT", "/w/OUT/T.BAT", "/w/OUT/T.LNK", "/w/OUT/T.PRN",
                                              "/w/T.FNG"}));
  for (const auto& [path, text] : c.outputs) EXPECT_TRUE(text.ends_with("\r\n\x1a")) << path;
  EXPECT_NE(c.outputs.at("/w/OUT/B.TXT").find("!Short: DELTA()"), std::string::npos);
  // The recorder sees what the fault injector counts.
  for (FsOp op : {FsOp::kCreate, FsOp::kWrite, FsOp::kRename, FsOp::kUnlink}) {
    EXPECT_EQ(StepsOf(c.steps, op).size(), static_cast<std::size_t>(c.counts[static_cast<int>(op)])) << OpName(op);
    EXPECT_GT(c.counts[static_cast<int>(op)], 0) << OpName(op);
  }
  ExpectSound(c, c);
}

// Each create, write, rename and unlink of the clean run fails in its turn,
// alone. What the run does follows from the file it touched:
// - an output file (its temporary file created or written, or renamed into
//   place): the run completes, says which file could not be written, exit 3,
//   and the file keeps its old text or stays absent;
// - a work table or index being created or written new: the alert, exit 1;
// - a work table being written back when closed: it is left empty, so the
//   next open of that table raises the alert (format error, DOS error 11),
//   exit 1; a table no one opens again (the line table) costs nothing;
// - a work file being deleted at the end: that file stays, nothing is said,
//   exit 0.
TEST_F(FaultTest, EachOperationFailsInTurn) {
  const Outcome& clean = *clean_;
  struct Kind {
    FsOp op;
    int err;
  } const kinds[] = {{FsOp::kCreate, EACCES}, {FsOp::kWrite, ENOSPC}, {FsOp::kRename, EIO}, {FsOp::kUnlink, EBUSY}};
  for (const Kind& kind : kinds) {
    const std::vector<Step> steps = StepsOf(clean.steps, kind.op);
    for (std::size_t n = 1; n <= steps.size(); ++n) {
      const Step& s = steps[n - 1];
      SCOPED_TRACE(std::string(OpName(kind.op)) + " #" + std::to_string(n) + " of " + s.path);
      const Outcome o = RunWith(Fault{kind.op, static_cast<int>(n), kind.err});
      const std::string name = BaseName(s.target);

      if (s.via == Via::kTemp || kind.op == FsOp::kRename) {
        EXPECT_EQ(o.code, 3);
        EXPECT_EQ(o.err, clean.err + "1 output file could not be written: OUT\\" + name + "\n");
        for (const std::string& path : kOutputs) {
          if (path != s.target) {
            EXPECT_EQ(o.outputs.at(path), clean.outputs.at(path)) << path;
          } else if (kOld.count(path) != 0) {
            EXPECT_EQ(o.outputs.at(path), kOld.at(path)) << path;
          } else {
            EXPECT_EQ(o.outputs.count(path), 0u) << path;
          }
        }
      } else if (s.via == Via::kTableCreate) {
        const std::string code = name == "FOLIO.NTX" ? "1006" : "1004";
        const std::string alert = "Error DBFNTX/" + code + "  Create error: " + name + "\n(DOS Error " +
                                  std::to_string(DosErrorFromErrno(kind.err)) + ")\nCalled from ";
        EXPECT_EQ(o.code, 1);
        EXPECT_NE(o.err.find("\n" + alert), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("FINISHED"), std::string::npos) << o.err;
      } else if (s.via == Via::kTableOpen) {
        bool opened_again = false;
        for (const Step& later : clean.steps)
          opened_again |= later.index > s.index && later.op == FsOp::kOpen && later.path == s.path;
        if (opened_again) {
          EXPECT_EQ(o.code, 1);
          EXPECT_NE(o.err.find("\nError DBFNTX/1001  Open error: " + name + "\n(DOS Error 11)\nCalled from "),
                    std::string::npos)
              << o.err;
        } else {
          EXPECT_EQ(o.code, 0);
          EXPECT_EQ(o.outputs, clean.outputs);
        }
      } else {
        ASSERT_EQ(kind.op, FsOp::kUnlink);
        ASSERT_TRUE(IsWorkFile(s.path));
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(o.err, clean.err);
        EXPECT_EQ(o.outputs, clean.outputs);
        std::vector<std::string> tree = clean.tree;
        tree.push_back(s.path);
        std::sort(tree.begin(), tree.end());
        EXPECT_EQ(o.tree, tree);
      }
      ExpectSound(o, clean, kind.op == FsOp::kUnlink ? s.path : "");
    }
  }
}

// The disk fills up at some write and stays full: every later write fails
// too. Whatever was under way when it filled, the run ends sound.
TEST_F(FaultTest, DiskFullFromEachWriteOn) {
  const Outcome& clean = *clean_;
  const int writes = clean.counts[static_cast<int>(FsOp::kWrite)];
  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE("full from write #" + std::to_string(n));
    const Outcome o = RunWith(Fault{FsOp::kWrite, n, ENOSPC, true});
    EXPECT_NE(o.code, 0) << o.err;
    ExpectSound(o, clean);
  }
}

// Memory runs out: a source of twenty million short lines needs some 220 MB
// for its line table (the file's bytes and 8 bytes a line), and the program
// may have 160 MB. The run ends like Quit in the alert, with a line that says
// why, and takes its work files with it.
TEST(OutOfMemory, EndsTheRunWithoutLeavingWorkFiles) {
#if defined(FOLIO_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string work = dir.path();
  {
    std::ofstream src(work + "/MANY.PRG", std::ios::binary);
    src << "FUNCTION MANY()\r\n";
    for (int i = 0; i < 20'000'000; ++i) src << "x\r\n";
    src << "RETURN x\r\n";
    std::ofstream(work + "/T.FNG", std::ios::binary)
        << "NGFILE T\r\nFILE MANY.PRG\r\nCOMPILER C\r\nLINKER L\r\nNGNAME N\r\nOUTPUT OUT\r\n";
  }
  const std::string err = work + "/err.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{160u << 20, 160u << 20};
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (chdir(work.c_str()) != 0 || e < 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(120);
    dup2(e, 2);
    execl(FOLIO_BINARY, FOLIO_BINARY, "--script", "T.FNG", static_cast<char*>(nullptr));
    _exit(122);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(err);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << said;
  EXPECT_EQ(WEXITSTATUS(status), 1) << said;
  EXPECT_TRUE(said.ends_with("Analyzing ... MANY.PRG\nfolio-ng: not enough memory\n")) << said;
  for (const char* name : {"FOLIO.DBF", "FOLIO.NTX", "GLOBAL.DBF"})
    EXPECT_FALSE(std::filesystem::exists(work + "/" + name)) << name;
#endif
}

}  // namespace
}  // namespace folio
