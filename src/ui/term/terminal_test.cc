/*
 * Tests the terminal layer two ways: StyleOf as a pure function over a table of attribute bytes
 * and colour counts, and the session, presenter and key source inside child processes on pseudo
 * terminals. PtyChild forks a child onto a pty of a given size, collects all it writes from the
 * master side, and can type bytes, resize, signal, and read the slave's termios modes. The tests
 * wait for marker text in the output before acting, because the child sets the terminal up on its
 * own schedule, then judge the outcome by the child's wait status.
 */
#include "ui/term/terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "core/alert.h"
#include "core/sanitizer.h"
#include "ui/keys.h"

namespace folio {
namespace {

// curses colour numbers, as in curses.h.
enum : short { kBlack, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite };

TEST(StyleOfTest, AttributeBytesOnTerminalsOfEightSixteenAndNoColours) {
  struct Case {
    unsigned char attr;
    int colors;
    CellStyle style;
  };
  // Bits 0 to 2 are the foreground, bit 3 intensity, bits 4 to 6 the background and bit 7 blink.
  // For 0x3F the foreground is 7 (white), intense, and the background 3 (cyan); with 256 colours
  // intensity gives white + 8, with 8 colours it gives bold. For 0x87 on 2 colours there are fewer
  // than 8, so no colours are set, only blink, and background 0 means no reverse.
  const Case cases[] = {
      {0x07, 256, {kWhite, kBlack, false, false, false}},
      {0x3F, 256, {kWhite + 8, kCyan, false, false, false}},
      {0x3F, 8, {kWhite, kCyan, true, false, false}},
      {0x08, 16, {kBlack + 8, kBlack, false, false, false}},
      {0x08, 8, {kBlack, kBlack, true, false, false}},
      {0xB4, 256, {kRed, kCyan, false, true, false}},
      {0xB7, 8, {kWhite, kCyan, false, true, false}},
      {0x4E, 16, {kYellow + 8, kRed, false, false, false}},
      {0x06, 8, {kYellow, kBlack, false, false, false}},
      {0x13, 256, {kCyan, kBlue, false, false, false}},
      {0x71, 256, {kBlue, kWhite, false, false, false}},
      {0x25, 256, {kMagenta, kGreen, false, false, false}},
      {0x70, 0, {-1, -1, false, false, true}},
      {0x0F, 0, {-1, -1, true, false, false}},
      {0x87, 2, {-1, -1, false, true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(StyleOf(c.attr, c.colors), c.style) << int(c.attr) << " " << c.colors;
}

// A child process on a pseudo terminal of rows x cols, as xterm-256color.
class PtyChild {
 public:
  // forkpty sets the window size before the child runs, so the child's first size query already
  // sees it. In the child, body's RunAborted becomes its exit code, and _exit ends the child
  // without the parent's static destructors.
  PtyChild(int rows, int cols, const std::function<int()>& body) {
    struct winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      setenv("FOLIO_QUIET", "1", 1);
      int rc = 99;
      try {
        rc = body();
      } catch (const RunAborted& e) {
        rc = e.exit_code;
      }
      _exit(rc);
    }
    // The parent opens the slave only so that Modes can read its termios; O_NOCTTY keeps it from
    // becoming the test process's controlling terminal.
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~PtyChild() {
    // A child still running is killed and reaped so that no process outlives the test; after Wait
    // it has already been reaped.
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  // Reads what the child writes until text has appeared (true) or 5 s passed.
  bool WaitFor(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Each read waits at most 50 ms, so the deadline is checked at least that often even while
      // the child writes nothing.
      Read(50);
    }
    return true;
  }
  // An ASSERT inside a void helper returns only from Type: a short write fails the test, but the
  // caller goes on.
  void Type(std::string_view bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void Resize(int rows, int cols) {
    struct winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    // Setting the size on the master makes the pty send SIGWINCH to its foreground process group,
    // which is the child.
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void Signal(int sig) { kill(pid_, sig); }
  // Waits for the child to end (5 s at most) and returns its wait status.
  int Wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = -1;
    // Output is read while waiting so that a child blocked on a full pty can still finish; once it
    // has ended, the rest is drained until a read finds nothing.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      Read(20);
    }
    ended_ = true;
    while (Read(20)) {
    }
    return status;
  }
  const std::string& output() const { return output_; }
  // Read from the slave side, so these are the modes the child set or put back, still readable
  // after the child has ended.
  struct termios Modes() const {
    struct termios t = {};
    tcgetattr(slave_, &t);
    return t;
  }

 private:
  bool Read(int ms) {
    struct pollfd p = {master_, POLLIN, 0};
    // A timeout, an error or end of file all return false, and any of them stops the draining loop
    // in Wait.
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  bool ended_ = false;
  std::string output_;
};

// AddressSanitizer keeps SIGSEGV for its own report and ignores other handlers.
constexpr bool kSanitizerOwnsSegv = kAddressSanitizer;

// xterm's sequence that leaves the alternate screen: curses has ended.
constexpr std::string_view kLeaveScreen = "\x1b[?1049l";

TEST(TerminalSessionTest, TerminalIsRestoredOnEveryWayOut) {
  enum Way { kReturn, kExit, kSegv, kAbort };
  struct Case {
    const char* what;
    Way way;
    bool signalled;
    int code;  // exit code or signal
  };
  const Case cases[] = {
      {"session ends", kReturn, false, 0},
      {"exit() while the session lives", kExit, false, 3},
      {"segmentation fault", kSegv, true, SIGSEGV},
      {"abort", kAbort, true, SIGABRT},
  };
  for (const Case& c : cases) {
    // Under AddressSanitizer the segmentation-fault case is skipped, since its own handler takes
    // SIGSEGV from the session.
    if (kSanitizerOwnsSegv && c.way == kSegv) continue;
    // The lambda captures c by reference, but it runs only in the forked child, which has its own
    // copy of the parent's memory.
    PtyChild child(25, 80, [&] {
      std::string error;
      auto session = TerminalSession::Start(&error);
      if (!session) return 98;
      const char ready[] = "\x1b[0mREADY";  // after the set-up sequences
      if (write(STDOUT_FILENO, ready, sizeof ready - 1) < 0) return 97;
      // The pause keeps the session alive long enough for the parent to read the raw modes before
      // any way out puts them back.
      struct timespec pause = {0, 100'000'000};
      nanosleep(&pause, nullptr);
      switch (c.way) {
        // reset() runs the destructor and with it the undo stack; exit(3) relies on the atexit
        // hook; raise and abort go through the fatal-signal handler, which must restore the
        // terminal and still end by the same signal.
        case kReturn: session.reset(); return 0;
        case kExit: std::exit(3);
        case kSegv: raise(SIGSEGV); return 96;
        case kAbort: std::abort();
      }
      return 95;
    });
    ASSERT_TRUE(child.WaitFor("READY")) << c.what;
    const struct termios during = child.Modes();
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO)) << c.what;
    const int status = child.Wait();
    if (c.signalled) {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.what;
      EXPECT_EQ(WTERMSIG(status), c.code) << c.what;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << c.what;
      EXPECT_EQ(WEXITSTATUS(status), c.code) << c.what;
    }
    // Canonical mode and echo back on show that the termios undo step ran; the leave-screen
    // sequence after READY shows that curses was ended as well.
    const struct termios after = child.Modes();
    EXPECT_TRUE(after.c_lflag & ICANON) << c.what;
    EXPECT_TRUE(after.c_lflag & ECHO) << c.what;
    EXPECT_NE(child.output().find(kLeaveScreen, child.output().find("READY")), std::string::npos) << c.what;
  }
}

// A child that shows a console with its first row set to text and returns
// the code of the first key it reads (RunAborted gives its exit code).
int ShowAndTakeKey(std::string_view text) {
  std::string error;
  auto session = TerminalSession::Start(&error);
  if (!session) return 98;
  Console console;
  TerminalPresenter presenter(*session, console);
  TerminalKeys keys(*session);
  console.set_presenter(&presenter);
  console.set_keys(&keys);
  console.MoveTo(0, 0);
  console.Write(text);
  const int key = console.WaitKey();
  // A key code k of 256 or more exits as k - 156, so every key fits the one byte an exit status
  // carries.
  return key < 256 ? key : key - 256 + 100;  // exit codes are bytes
}

TEST(TerminalPresenterTest, ControlBytesOfTheGridShowAsTheirGlyphs) {
  // The grid holds raw bytes, among them BEL, ESC, CR and DEL; each must be drawn as its code page
  // 437 glyph, so that no BEL and no live escape sequence reaches the terminal.
  PtyChild child(25, 80, [] { return ShowAndTakeKey("HELLO\x07\x1b[31m\x0d\x7f\xc9\xcd\xbb"); });
  ASSERT_TRUE(child.WaitFor("HELLO"));
  // The last glyph is awaited on its own, since the row may arrive over several reads.
  ASSERT_TRUE(child.WaitFor("╗"));
  const std::string& out = child.output();
  const std::size_t at = out.find("HELLO");
  EXPECT_NE(out.find("HELLO•←[31m♪⌂╔═╗", at), std::string::npos) << out.substr(at, 80);
  // From HELLO onward the output must hold no BEL byte at all.
  EXPECT_EQ(out.find('\a', at), std::string::npos);
  child.Type("x");
  const int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 'x');
}

TEST(TerminalPresenterTest, SmallTerminalShowsTheNoticeUntilEnlarged) {
  // 70 x 20 is smaller than the 80 x 25 grid, so only the notice shows, and the grid text first
  // appears after the resize.
  PtyChild child(20, 70, [] { return ShowAndTakeKey("HELLO"); });
  ASSERT_TRUE(child.WaitFor(kTooSmallNotice));
  EXPECT_EQ(child.output().find("HELLO"), std::string::npos);
  child.Resize(25, 80);
  ASSERT_TRUE(child.WaitFor("HELLO"));
  // The exit code is that of the arrow, not of kKeyResize, so the console's wait took the resize
  // and went on to return the next key.
  child.Type("\x1b[A");
  const int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kKeyUp - 256 + 100);
}

TEST(TerminalKeysTest, EscAloneAndSequencesFromTheTerminal) {
  struct Case {
    const char* bytes;
    int key;
  };
  // A lone ESC comes out only after the Esc timeout passes in the child's poll; the CSI sequence
  // arrives in one write and decodes at once.
  const Case cases[] = {{"\x1b", kKeyEsc}, {"\x1b[1;5D", kKeyCtrlLeft}, {"\x7f", kKeyBackspace}, {"\r", kKeyEnter}};
  for (const Case& c : cases) {
    PtyChild child(25, 80, [] { return ShowAndTakeKey("HELLO"); });
    ASSERT_TRUE(child.WaitFor("HELLO"));
    child.Type(c.bytes);
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.key < 256 ? c.key : c.key - 256 + 100) << c.bytes;
  }
}

TEST(TerminalKeysTest, InterruptDuringAKeyWaitEndsTheRun) {
  // Each of these signals requests an interrupt; the key wait sees it within its check interval
  // and throws RunAborted, whose exit code 130 the child returns, and echo comes back because the
  // session is destroyed during unwinding.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    PtyChild child(25, 80, [] { return ShowAndTakeKey("HELLO"); });
    ASSERT_TRUE(child.WaitFor("HELLO"));
    child.Signal(sig);
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << sig;
    EXPECT_EQ(WEXITSTATUS(status), 130) << sig;
    EXPECT_TRUE(child.Modes().c_lflag & ECHO) << sig;
  }
}

}  // namespace
}  // namespace folio
