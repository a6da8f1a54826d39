// The batch command stopped by a signal at random moments of a run of about
// a second: it ends with exit code 130, removes its work files and leaves
// every output file either absent or whole, as a complete run writes it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/sanitizer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// K source files of Clipper-like text: functions with long bodies, a few
// return lines each, comments and continued declarations; CR LF line ends.
// The script names them all and writes to OUT.
void MakeCorpus(const fs::path& dir, int files, int functions_per_file) {
  std::string script = "NGFILE CORPUS\r\nCOMPILER NGC\r\nLINKER NGML\r\nNGNAME CORPUS GUIDE\r\nAUTHOR A. N. OTHER\r\n";
  for (int f = 1; f <= files; ++f) {
    const std::string name = "S" + std::to_string(1000 + f).substr(1) + ".PRG";
    script += "FILE " + name + "\r\n";
    std::string text = "/*\r\n * " + name + "\r\n */\r\n#include \"inkey.ch\"\r\n\r\n";
    for (int k = 0; k < functions_per_file; ++k) {
      const std::string fn = "Calc" + std::to_string(f) + "_" + std::to_string(k);
      text += "/***\r\n*  " + fn + "( cName, nCount )\r\n*/\r\n";
      if (k % 7 == 3) {
        text += "STATIC FUNCTION " + fn + "( cName, ;\r\n      nCount, lFlag )\r\n";
      } else {
        text += "FUNCTION " + fn + "( cName, nCount, aList )\r\n";
      }
      text += "   LOCAL nTotal := 0, cLine := \"\"\r\n";
      for (int i = 0; i < 60; ++i) {
        text += "   nTotal := nTotal + Len( cName ) * " + std::to_string(i) + "   // step " + std::to_string(i) + "\r\n";
        if (i % 20 == 10) text += "   IF nTotal > " + std::to_string(i * 100) + "\r\n      RETURN ( nTotal )\r\n   ENDIF\r\n";
      }
      text += "   RETURN ( cLine + Str( nTotal ) )\r\n\r\n";
    }
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::ofstream(dir / "CORPUS.FNG", std::ios::binary) << script + "OUTPUT OUT\r\n";
}

// Source files of the corpus: about 1.3 MB each, a run of about a second
// (the program built with the address sanitizer is some three times slower).
constexpr int kFiles = folio::kAddressSanitizer ? 40 : 120;

// True once the process has its own handlers for SIGINT and SIGTERM (the
// SigCgt mask of /proc/PID/status); a signal before that would kill it.
bool HandlersInstalled(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
    const unsigned long long want = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
    return (mask & want) == want;
  }
  return false;
}

// The names of the files in a folder (none when it is missing).
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
  return out;
}

class InterruptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string tmpl = (fs::temp_directory_path() / "folio-interrupt-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = new fs::path(fs::canonical(tmpl));
    const fs::path work = *root_ / "work";
    fs::create_directories(work);
    MakeCorpus(work, kFiles, 400);
    for (const auto& e : fs::directory_iterator(work)) sources_.insert(e.path().filename().string());

    // A complete run: its outputs, kept in complete/, and how long it takes.
    const Clock::time_point t0 = Clock::now();
    ASSERT_EQ(Wait(Start(work)), 0) << Slurp(*root_ / "err");
    run_seconds_ = std::chrono::duration<double>(Clock::now() - t0).count();
    fs::rename(work / "OUT", *root_ / "complete");
    complete_ = Names(*root_ / "complete");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*root_, ec);
    delete root_;
  }

  // Starts folio-ng --script CORPUS.FNG in work/, standard error to err beside it.
  static pid_t Start(const fs::path& work) {
    const fs::path err = work.parent_path() / "err";
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work.c_str()) != 0) _exit(120);
      const int in = open("/dev/null", O_RDONLY);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || e < 0) _exit(121);
      dup2(in, 0);
      dup2(in, 1);
      dup2(e, 2);
      for (char l = 'A'; l <= 'Z'; ++l) unsetenv((std::string("FOLIO_DRIVE_") + l).c_str());
      execl(FOLIO_BINARY, FOLIO_BINARY, "--script", "CORPUS.FNG", static_cast<char*>(nullptr));
      _exit(122);
    }
    return pid;
  }
  // True when the process has ended (it is not reaped).
  static bool Ended(pid_t pid) {
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
  }
  // The exit code, or 128 + the number of the signal that killed it.
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // After a run stopped by a signal: nothing but the sources is left in the
  // current directory, and each output file there is whole, as the complete
  // run wrote it. The number of output files present.
  static std::size_t ExpectNothingHalfDone() {
    const fs::path work = *root_ / "work";
    for (const auto& e : fs::directory_iterator(work)) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(sources_.count(name) || name == "OUT") << "left in the current directory: " << name;
    }
    const std::set<std::string> out = Names(work / "OUT");
    for (const std::string& name : out) {
      EXPECT_TRUE(complete_.count(name)) << "not an output: OUT/" << name;
      if (!complete_.count(name)) continue;
      const std::string bytes = Slurp(work / "OUT" / name);
      EXPECT_TRUE(bytes == "\x1a" || bytes.ends_with("\r\n\x1a")) << "OUT/" << name << " is cut short";
      EXPECT_TRUE(bytes == Slurp(*root_ / "complete" / name)) << "OUT/" << name << " differs from the complete run's";
    }
    fs::remove_all(work / "OUT");
    return out.size();
  }

  // After a run that completed: every output file as in the complete run.
  static void ExpectComplete() {
    const fs::path work = *root_ / "work";
    EXPECT_EQ(Names(work / "OUT"), complete_);
    for (const std::string& name : complete_)
      EXPECT_TRUE(Slurp(work / "OUT" / name) == Slurp(*root_ / "complete" / name)) << name;
    fs::remove_all(work / "OUT");
  }

  static fs::path* root_;
  static std::set<std::string> sources_;
  static std::set<std::string> complete_;  // names of the output files
  static double run_seconds_;
};
fs::path* InterruptTest::root_ = nullptr;
std::set<std::string> InterruptTest::sources_;
std::set<std::string> InterruptTest::complete_;
double InterruptTest::run_seconds_ = 0;

TEST_F(InterruptTest, SignalsAtRandomMoments) {
  ASSERT_EQ(complete_.size(), kFiles + 3u);  // guide source files, batch, link, listing
  const fs::path work = *root_ / "work";
  // Twenty moments spread over the run, one in each twentieth of its first
  // nine tenths, each with one of the three signals that stop it.
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  std::map<std::size_t, int> outputs_seen;  // output files present -> runs
  int completed = 0;  // runs that ended before their moment came
  for (int i = 0; i < 20; ++i) {
    double at = run_seconds_ * 0.9 * (i + within(rng)) / 20;
    const int sig = kSignals[rng() % 3];
    for (;;) {
      SCOPED_TRACE("signal " + std::to_string(sig) + " after " + std::to_string(at) + " s");
      const Clock::time_point start = Clock::now();
      const pid_t pid = Start(work);
      while (!HandlersInstalled(pid)) std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::this_thread::sleep_until(start +
                                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at)));
      if (Ended(pid)) {
        // Quicker than the first run: it completed, and the moment comes earlier next time.
        ++completed;
        EXPECT_EQ(Wait(pid), 0);
        ExpectComplete();
        ASSERT_LT(completed, 20) << "the runs keep ending before their moments";
        at *= 0.8;
        continue;
      }
      kill(pid, sig);
      const int code = Wait(pid);
      if (code == 0) {  // it ended between the look and the signal: as above
        ++completed;
        ExpectComplete();
        ASSERT_LT(completed, 20) << "the runs keep ending before their moments";
        at *= 0.8;
        continue;
      }
      EXPECT_EQ(code, 130) << Slurp(*root_ / "err");
      ++outputs_seen[ExpectNothingHalfDone()];
      break;
    }
  }
  // Timing on a busy machine may put every moment in one phase; then one more
  // run is stopped in the phase that was missed, found by watching the output
  // folder rather than the clock.
  const bool scan_missed = outputs_seen.count(0) == 0;
  const bool write_missed = outputs_seen.size() == outputs_seen.count(0);
  if (scan_missed || write_missed) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const pid_t pid = Start(work);
      while (!HandlersInstalled(pid)) std::this_thread::sleep_for(std::chrono::microseconds(200));
      bool writing = false;
      while (write_missed && !writing && !Ended(pid)) {
        std::error_code ec;
        writing = fs::directory_iterator(work / "OUT", ec) != fs::directory_iterator();
        if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      kill(pid, SIGTERM);
      const int code = Wait(pid);
      if (code == 0) {
        ExpectComplete();
        continue;
      }
      EXPECT_EQ(code, 130) << Slurp(*root_ / "err");
      ++outputs_seen[ExpectNothingHalfDone()];
      if (!(write_missed && outputs_seen.size() == outputs_seen.count(0))) break;
    }
  }
  std::string seen;
  for (const auto& [n, runs] : outputs_seen) seen += " " + std::to_string(n) + ":" + std::to_string(runs);
  RecordProperty("run_seconds", std::to_string(run_seconds_));
  RecordProperty("outputs_seen", seen);
  RecordProperty("completed_before_the_signal", completed);
  // The moments reached both the scanning, before any output, and the writing.
  EXPECT_GT(outputs_seen[0], 0) << seen;
  EXPECT_GE(outputs_seen.size(), 2u) << seen;
}

// A signal while the listing, the last file, is being written: the run is
// past its last look at the interrupt flag, yet it ends as interrupted.
TEST_F(InterruptTest, SignalDuringTheLastWrite) {
  const fs::path work = *root_ / "work";
  for (int attempt = 0; attempt < 3; ++attempt) {
    const pid_t pid = Start(work);
    bool writing = false;
    while (!writing && !Ended(pid)) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(work / "OUT", ec))
        writing |= e.path().filename().string().find("CORPUS.PRN") != std::string::npos;
      if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!writing) {  // it ended before the listing was seen: try again
      Wait(pid);
      fs::remove_all(work / "OUT");
      continue;
    }
    kill(pid, SIGTERM);
    const int code = Wait(pid);
    if (code == 0) {  // it ended between the look and the signal: try again
      fs::remove_all(work / "OUT");
      continue;
    }
    EXPECT_EQ(code, 130) << Slurp(*root_ / "err");
    ExpectNothingHalfDone();
    return;
  }
  FAIL() << "the listing was never seen being written";
}

}  // namespace
