// The real terminal of the interactive program: curses set up on standard
// input and output, the console grid shown on it, keys read from it. The only
// module that talks to the terminal; it includes no curses header here, so
// that the rest of the program never sees one.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/console.h"
#include "ui/term/key_decoder.h"

namespace folio {

// The terminal set up for the program: character input without echo, the
// alternate screen, colours. Every change pushes its undo onto a stack that
// runs, newest first, when the session ends, when the process exits while it
// lives, and on a fatal signal (which is then raised again).
class TerminalSession {
 public:
  // Sets the terminal up; nothing, with the reason in error, when standard
  // input or output is no terminal or the terminal type is unknown.
  static std::unique_ptr<TerminalSession> Start(std::string* error);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Adds a step that undoes a change made to the terminal.
  void PushUndo(std::function<void()> undo);
  // How this terminal sends Backspace and characters above 126.
  const KeyDecoderOptions& key_options() const { return key_options_; }
  // The number of colours the terminal shows (0 without colours).
  int colors() const { return colors_; }

 private:
  TerminalSession() = default;

  void* screen_ = nullptr;  // the curses SCREEN
  KeyDecoderOptions key_options_;
  int colors_ = 0;
};

// True when the terminal changed size since the grid was last drawn.
bool TerminalResizePending();

// What the terminal shows for an attribute byte: curses colour numbers
// (-1 for none) and video attributes.
struct CellStyle {
  short fg = -1;
  short bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// The style of an attribute byte on a terminal of colors colours: the eight
// PC colours as the curses colours of the same name (brown as yellow), the
// intensity bit as the bright colours 8 to 15 where there are 16 colours and as
// bold where there are fewer, the blink bit as blink. Without colours the
// intensity is bold and a coloured background is reverse video.
CellStyle StyleOf(unsigned char attr, int colors);

// The line shown instead of the grid while the terminal is smaller than it.
inline constexpr const char* kTooSmallNotice = "folio-ng needs an 80 x 25 terminal: please enlarge it";

// Shows the console grid at the top-left of the terminal, with the cursor of
// the model. Present(false) draws at most every 30 ms; each frame is written
// in one update, only the rows that changed.
class TerminalPresenter : public Presenter {
 public:
  TerminalPresenter(TerminalSession& session, const Console& console);
  void Present(bool force) override;

 private:
  // The curses attribute and colour pair of an attribute byte.
  struct Look {
    unsigned attrs = 0;
    short pair = 0;
  };
  const Look& LookOf(unsigned char attr);
  void Draw();

  TerminalSession& session_;
  const Console& console_;
  std::array<std::optional<Look>, 256> looks_;
  std::array<short, 16 * 8> pairs_{};  // colour pair of each foreground and background, 0 = none yet
  short next_pair_ = 1;
  std::array<std::array<Cell, Console::kCols>, Console::kRows> shown_{};
  bool shown_valid_ = false;
  bool too_small_ = false;
  int cursor_shown_ = -1;  // visibility last set on the terminal
  std::chrono::steady_clock::time_point last_draw_{};
};

// Keys of the terminal. Noticing a size change while waiting, it returns
// kKeyResize (the console draws anew and waits on); an interrupt request ends
// the wait with RunAborted within 100 ms; a lost terminal counts as one.
class TerminalKeys : public KeySource {
 public:
  explicit TerminalKeys(TerminalSession& session) : decoder_(session.key_options()) {}
  int WaitKey() override;

 private:
  KeyDecoder decoder_;
};

}  // namespace folio
