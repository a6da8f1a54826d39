// The batch command on the fixture folders of tests/golden/<case>/: each is
// copied to a scratch folder, `folio-ng --script NAME` runs in it with drive C
// mapped to that folder, and afterwards the folder must hold exactly the
// fixture's files, unchanged, plus the files of expected/, byte for byte.
//
// golden.conf of a case: "script NAME", "cwd DIR" (the run's current folder,
// relative to the case), "exit N", and any number of "stderr TEXT" lines that
// the error output must contain.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(FOLIO_SOURCE_DIR) / "tests" / "golden";

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct CaseConf {
  std::string script;
  std::string cwd = ".";
  int exit_code = 0;
  std::vector<std::string> stderr_texts;
};

CaseConf ReadConf(const fs::path& file) {
  CaseConf c;
  std::istringstream in(Slurp(file));
  for (std::string line; std::getline(in, line);) {
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "script") c.script = value;
    if (key == "cwd") c.cwd = value;
    if (key == "exit") c.exit_code = std::atoi(value.c_str());
    if (key == "stderr") c.stderr_texts.push_back(value);
  }
  return c;
}

// Regular files below dir by their paths relative to it ('/' separated), with
// their bytes; folders are listed with a trailing '/' and empty contents.
std::map<std::string, std::string> Snapshot(const fs::path& dir, const std::set<std::string>& skip = {}) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), dir).generic_string();
    if (skip.count(rel)) {
      it.disable_recursion_pending();
      continue;
    }
    files[it->is_directory() ? rel + "/" : rel] = it->is_directory() ? "" : Slurp(it->path());
  }
  return files;
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kGolden))
    if (e.is_directory() && fs::exists(e.path() / "golden.conf")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Outcome {
  int code = -1;
  std::string err;
};

// Runs the binary in cwd with FOLIO_DRIVE_C set to drive_c and no other drive
// variables; standard error goes to a file outside the run folder.
Outcome RunBatch(const fs::path& cwd, const fs::path& drive_c, const std::string& script, const fs::path& capture) {
  const std::string err_file = (capture / "stderr").string();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(120);
    const int null_in = open("/dev/null", O_RDONLY);
    const int out = open((capture / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null_in < 0 || out < 0 || err < 0) _exit(121);
    dup2(null_in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (char letter = 'A'; letter <= 'Z'; ++letter) unsetenv((std::string("FOLIO_DRIVE_") + letter).c_str());
    setenv("FOLIO_DRIVE_C", drive_c.c_str(), 1);
    execl(FOLIO_BINARY, "folio-ng", "--script", script.c_str(), static_cast<char*>(nullptr));
    _exit(122);
  }
  Outcome o;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid)
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  o.err = Slurp(err_file);
  return o;
}

// Where the first difference of two byte strings lies, for the failure text.
std::string FirstDifference(const std::string& got, const std::string& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  const std::size_t from = i < 40 ? 0 : i - 40;
  return "sizes " + std::to_string(got.size()) + " / " + std::to_string(want.size()) + ", first difference at byte " +
         std::to_string(i) + "\n got: [" + got.substr(from, 80) + "]\nwant: [" + want.substr(from, 80) + "]";
}

class GoldenRun : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "folio-golden-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    scratch_ = fs::canonical(tmpl);
    run_ = scratch_ / "run";
    capture_ = scratch_ / "capture";
    fs::create_directory(run_);
    fs::create_directory(capture_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }

  fs::path scratch_, run_, capture_;
};

TEST_P(GoldenRun, WritesExactlyTheExpectedFiles) {
  const fs::path dir = kGolden / GetParam();
  const CaseConf conf = ReadConf(dir / "golden.conf");
  ASSERT_FALSE(conf.script.empty());

  const std::map<std::string, std::string> inputs = Snapshot(dir, {"expected", "golden.conf"});
  for (const auto& [rel, bytes] : inputs) {
    if (rel.back() == '/') {
      fs::create_directories(run_ / rel);
    } else {
      fs::create_directories((run_ / rel).parent_path());
      std::ofstream(run_ / rel, std::ios::binary) << bytes;
    }
  }
  const std::map<std::string, std::string> expected = Snapshot(dir / "expected");

  const Outcome o = RunBatch(run_ / conf.cwd, run_, conf.script, capture_);
  EXPECT_EQ(o.code, conf.exit_code) << o.err;
  for (const std::string& text : conf.stderr_texts)
    EXPECT_NE(o.err.find(text), std::string::npos) << "error output lacks: " << text << "\n" << o.err;

  const std::map<std::string, std::string> after = Snapshot(run_);
  for (const auto& [rel, bytes] : after) {
    SCOPED_TRACE(rel);
    if (auto e = expected.find(rel); e != expected.end()) {
      if (rel.back() != '/') {
        EXPECT_TRUE(bytes == e->second) << FirstDifference(bytes, e->second);
      }
    } else if (auto in = inputs.find(rel); in != inputs.end()) {
      EXPECT_TRUE(bytes == in->second) << "a fixture file was changed: " << FirstDifference(bytes, in->second);
    } else {
      ADD_FAILURE() << "unexpected file in the run folder";
    }
  }
  for (const auto& [rel, bytes] : expected) EXPECT_TRUE(after.count(rel)) << "missing: " << rel;
}

// The golden files themselves: DOS text, CR LF after every line, one byte 26
// at the very end and nowhere else.
TEST_P(GoldenRun, ExpectedFilesAreDosText) {
  for (const auto& [rel, bytes] : Snapshot(kGolden / GetParam() / "expected")) {
    if (rel.back() == '/') continue;
    SCOPED_TRACE(rel);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\x1a');
    EXPECT_EQ(bytes.find('\x1a'), bytes.size() - 1);
    const std::string text = bytes.substr(0, bytes.size() - 1);
    EXPECT_TRUE(text.empty() || text.substr(text.size() - 2) == "\r\n");
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
      }
      if (text[i] == '\r') {
        EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at byte " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenRun, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
