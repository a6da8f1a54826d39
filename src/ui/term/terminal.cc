#include "ui/term/terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <errno.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/alert.h"

namespace folio {

namespace {

// Bytes of an escape sequence that still lack their end are taken as keys of
// their own after this long (Esc answers within 50 ms).
constexpr int kEscTimeoutMs = 25;
// How often a key wait looks at the interrupt flag.
constexpr int kInterruptCheckMs = 100;
constexpr auto kFrameInterval = std::chrono::milliseconds(30);

// The undo stack lives outside the session so that the exit and fatal-signal
// paths reach it. It is never freed: exit handlers may run after static
// destructors.
std::vector<std::function<void()>>& UndoSteps() {
  static auto* steps = new std::vector<std::function<void()>>;
  return *steps;
}
std::atomic<bool> g_undo_running{false};

void RunUndo() {
  if (g_undo_running.exchange(true)) return;
  auto& steps = UndoSteps();
  while (!steps.empty()) {
    std::function<void()> step = std::move(steps.back());
    steps.pop_back();
    step();
  }
  g_undo_running = false;
}

void RunUndoAtExit() { RunUndo(); }

// A fatal signal: the terminal is put back as it was, then the signal takes
// its normal course (the handler was installed once only). Nothing is popped
// or freed here.
void OnFatalSignal(int sig) {
  if (!g_undo_running.exchange(true)) {
    auto& steps = UndoSteps();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)();
  }
  raise(sig);
}

std::atomic<bool> g_resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnResize(int) { g_resized.store(true, std::memory_order_relaxed); }
void OnInterrupt(int) { RequestInterrupt(); }

bool TakeResize() { return g_resized.exchange(false, std::memory_order_relaxed); }

// The curses colour of each PC colour number 0 to 7 (blue, green, cyan, red,
// magenta, brown, white by their bits).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The wide character of each code page 437 byte.
const std::array<wchar_t, 256>& WideGlyphs() {
  static const std::array<wchar_t, 256> table = [] {
    std::array<wchar_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const std::string_view g = Cp437Glyph(static_cast<unsigned char>(b));
      const auto lead = static_cast<unsigned char>(g[0]);
      char32_t c;
      std::size_t n;
      if (lead < 0x80) {
        c = lead, n = 1;
      } else if (lead < 0xE0) {
        c = lead & 0x1F, n = 2;
      } else if (lead < 0xF0) {
        c = lead & 0x0F, n = 3;
      } else {
        c = lead & 0x07, n = 4;
      }
      for (std::size_t i = 1; i < n && i < g.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(g[i]) & 0x3F);
      // A control character must never reach the terminal.
      t[b] = c < 0x20 || c == 0x7F ? L' ' : static_cast<wchar_t>(c);
    }
    return t;
  }();
  return table;
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::Start(std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "standard input and output must be a terminal";
    return nullptr;
  }
  std::unique_ptr<TerminalSession> session(new TerminalSession);
  static bool exit_hook = false;
  if (!exit_hook) {
    std::atexit(RunUndoAtExit);
    exit_hook = true;
  }

  // Wide-character output follows the character type of the locale only.
  std::setlocale(LC_CTYPE, "");
  session->key_options_.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // The screen's line-drawing and shade glyphs can only be named in UTF-8.
  // Without a UTF-8 locale (LANG unset, as in many scripted sessions) the
  // screen would lose every frame, so output goes out as UTF-8 all the same,
  // as nearly every terminal reads it; typed bytes are read as the locale says.
  if (!session->key_options_.utf8) std::setlocale(LC_CTYPE, "C.UTF-8");

  // Signal handlers go in before curses starts, so that curses installs
  // none of its own for these signals.
  struct Saved {
    int sig;
    struct sigaction old;
  };
  auto saved = std::make_shared<std::vector<Saved>>();
  auto install = [&](int sig, void (*handler)(int), int flags, bool only_if_default) {
    struct sigaction old = {};
    sigaction(sig, nullptr, &old);
    if (only_if_default && old.sa_handler != SIG_DFL) return;
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    saved->push_back({sig, old});
  };
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT}) {
    install(sig, OnFatalSignal, SA_RESETHAND | SA_NODEFER, false);
  }
  // A key wait's poll still returns at once on these; other calls resume.
  install(SIGWINCH, OnResize, SA_RESTART, false);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) install(sig, OnInterrupt, SA_RESTART, true);
  session->PushUndo([saved] {
    for (auto it = saved->rbegin(); it != saved->rend(); ++it) sigaction(it->sig, &it->old, nullptr);
  });

  struct termios original;
  if (tcgetattr(STDIN_FILENO, &original) == 0) {
    const cc_t erase = original.c_cc[VERASE];
    if (erase == 8 || erase == 127) session->key_options_.erase = erase;
    session->PushUndo([original] { tcsetattr(STDIN_FILENO, TCSAFLUSH, &original); });
  }

  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    const char* term = std::getenv("TERM");
    *error = std::string("cannot use the terminal type '") + (term ? term : "") + "'";
    return nullptr;  // the destructor puts the signal handlers back
  }
  session->screen_ = screen;
  session->PushUndo([] { endwin(); });

  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(kEscTimeoutMs);
  if (has_colors() && start_color() == OK) session->colors_ = COLORS;
  g_resized = false;
  return session;
}

TerminalSession::~TerminalSession() {
  RunUndo();
  if (screen_) delscreen(static_cast<SCREEN*>(screen_));
}

void TerminalSession::PushUndo(std::function<void()> undo) { UndoSteps().push_back(std::move(undo)); }

bool TerminalResizePending() { return g_resized.load(std::memory_order_relaxed); }

CellStyle StyleOf(unsigned char attr, int colors) {
  CellStyle s;
  const bool intense = attr & 0x08;
  s.blink = attr & 0x80;
  const int fg = attr & 0x07;
  const int bg = (attr >> 4) & 0x07;
  if (colors < 8) {
    s.bold = intense;
    s.reverse = bg != 0;
    return s;
  }
  s.fg = kCursesColour[fg];
  s.bg = kCursesColour[bg];
  if (intense) {
    if (colors >= 16) {
      s.fg = static_cast<short>(s.fg + 8);
    } else {
      s.bold = true;
    }
  }
  return s;
}

TerminalPresenter::TerminalPresenter(TerminalSession& session, const Console& console)
    : session_(session), console_(console) {}

const TerminalPresenter::Look& TerminalPresenter::LookOf(unsigned char attr) {
  std::optional<Look>& look = looks_[attr];
  if (look) return *look;
  const CellStyle s = StyleOf(attr, session_.colors());
  Look l;
  if (s.bold) l.attrs |= A_BOLD;
  if (s.blink) l.attrs |= A_BLINK;
  if (s.reverse) l.attrs |= A_REVERSE;
  if (s.fg >= 0) {
    short& pair = pairs_[s.fg * 8 + s.bg % 8];
    if (pair == 0 && next_pair_ < COLOR_PAIRS) {
      init_pair(next_pair_, s.fg, s.bg);
      pair = next_pair_++;
    }
    l.pair = pair;  // pair 0 (the terminal's own colours) once all pairs are taken
  }
  look = l;
  return *look;
}

void TerminalPresenter::Present(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - last_draw_ < kFrameInterval) return;
  last_draw_ = now;
  Draw();
}

void TerminalPresenter::Draw() {
  if (TakeResize()) {
    struct winsize ws = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      resize_term(ws.ws_row, ws.ws_col);
    }
    werase(stdscr);
    clearok(stdscr, TRUE);
    shown_valid_ = false;
  }
  if (LINES < Console::kRows || COLS < Console::kCols) {
    if (!too_small_) {
      werase(stdscr);
      mvwaddnstr(stdscr, 0, 0, kTooSmallNotice, COLS);
      too_small_ = true;
      shown_valid_ = false;
    }
    if (cursor_shown_ != 0) curs_set(0);
    cursor_shown_ = 0;
    wnoutrefresh(stdscr);
    doupdate();
    return;
  }
  if (too_small_) {
    werase(stdscr);
    too_small_ = false;
  }

  const auto& glyphs = WideGlyphs();
  cchar_t line[Console::kCols];
  for (int row = 0; row < Console::kRows; ++row) {
    bool same = shown_valid_;
    for (int col = 0; same && col < Console::kCols; ++col) same = shown_[row][col] == console_.At(row, col);
    if (same) continue;
    for (int col = 0; col < Console::kCols; ++col) {
      const Cell& cell = console_.At(row, col);
      const Look& look = LookOf(cell.attr);
      const wchar_t text[2] = {glyphs[cell.ch], L'\0'};
      setcchar(&line[col], text, look.attrs, look.pair, nullptr);
      shown_[row][col] = cell;
    }
    mvwadd_wchnstr(stdscr, row, 0, line, Console::kCols);
  }
  shown_valid_ = true;

  const int row = console_.Row();
  const int col = console_.Col();
  const bool on_grid = row >= 0 && row < Console::kRows && col >= 0 && col < Console::kCols;
  const int visible = console_.CursorVisible() && on_grid ? 1 : 0;
  if (visible) wmove(stdscr, row, col);
  if (visible != cursor_shown_) curs_set(visible);
  cursor_shown_ = visible;
  leaveok(stdscr, visible ? FALSE : TRUE);
  wnoutrefresh(stdscr);
  doupdate();
}

int TerminalKeys::WaitKey() {
  // The terminal is gone (hung up or closed): the run ends as if interrupted.
  auto lost = [] {
    RequestInterrupt();
    ThrowIfInterrupted();
  };
  while (true) {
    if (auto key = decoder_.Next(false)) return *key;
    ThrowIfInterrupted();
    if (TerminalResizePending()) return kKeyResize;
    const bool waiting = decoder_.Waiting();
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&p, 1, waiting ? kEscTimeoutMs : kInterruptCheckMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      lost();
    }
    if (ready == 0) {
      if (waiting) {
        if (auto key = decoder_.Next(true)) return *key;
      }
      continue;
    }
    char buf[256];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      lost();
    }
  }
}

}  // namespace folio
