// The interactive program as a user meets it: the built folio-ng run by a
// shell in a tmux pane of a private tmux server, driven with send-keys and
// read back cell by cell (characters and colours) with capture-pane.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ui/console.h"
#include "ui/entry_field.h"
#include "ui/keys.h"
#include "ui/screens.h"

namespace {

namespace fs = std::filesystem;

// How long a screen or an exit code may take to appear: generous, for loaded
// machines and sanitizer builds; a passing wait takes milliseconds.
constexpr auto kPatience = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(25);

constexpr std::string_view kTitle = "F O L I O   N G - Ver. 1.00";
constexpr std::string_view kWorkFiles[] = {"FOLIO.DBF", "FOLIO.NTX", "GLOBAL.DBF"};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A text as one word for sh.
std::string Quote(std::string_view s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a command with sh; its standard output, or nothing when it failed.
std::optional<std::string> Shell(const std::string& command) {
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return std::nullopt;
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (pclose(p) != 0) return std::nullopt;
  return out;
}

// Leaves out drive mappings of the caller's environment, so that drive C is /.
constexpr const char* kNoDriveMappings =
    "for v in $(env | sed -n 's/^\\(FOLIO_DRIVE_[A-Za-z]*\\)=.*/\\1/p'); do unset \"$v\"; done\n";

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// Every regular file under dir, by its path relative to dir, with its bytes.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = Slurp(e.path());
  return files;
}

// The names of the files that are not byte-identical in a and b, or are
// missing from one of them.
std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string names;
  for (const auto& [name, bytes] : a) {
    const auto it = b.find(name);
    if (it == b.end() || it->second != bytes) names += name + " ";
  }
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) names += name + " ";
  return names;
}

// One cell as the terminal shows it. Colours are terminal colour numbers
// (0-7, 8-15 bright), -1 the terminal's default.
struct TermCell {
  std::string glyph = " ";
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
};

// The pane read back from capture-pane -e: SGR sequences parsed into the
// style of every cell.
class TermScreen {
 public:
  static TermScreen Parse(std::string_view text) {
    TermScreen screen;
    screen.rows_.emplace_back();
    TermCell style;  // the glyph unused; the style in force
    for (std::size_t i = 0; i < text.size();) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
        if (end < text.size() && text[end] == 'm') ApplySgr(text.substr(i + 2, end - i - 2), &style);
        i = end + 1;
        continue;
      }
      if (c == '\n') {
        screen.rows_.emplace_back();
        ++i;
        continue;
      }
      const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      TermCell cell = style;
      cell.glyph = std::string(text.substr(i, len));
      screen.rows_.back().push_back(cell);
      i += len;
    }
    return screen;
  }

  const TermCell& At(int row, int col) const {
    static const TermCell kBlank;
    if (row < 0 || row >= static_cast<int>(rows_.size())) return kBlank;
    const auto& r = rows_[row];
    return col >= 0 && col < static_cast<int>(r.size()) ? r[col] : kBlank;
  }
  // The glyphs of len cells from (row, col).
  std::string Text(int row, int col, int len) const {
    std::string s;
    for (int c = col; c < col + len; ++c) s += At(row, c).glyph;
    return s;
  }
  // The PC attribute byte the cell shows: foreground colour and intensity,
  // background, blink. A blank's foreground cannot be seen, and the terminal
  // may keep its default there.
  int Attr(int row, int col) const {
    const TermCell& c = At(row, col);
    const int fg = c.fg < 0 ? 7 : c.fg;
    const int bg = c.bg < 0 ? 0 : c.bg;
    return kPcColour[fg & 7] | (fg >= 8 || c.bold ? 0x08 : 0) | kPcColour[bg & 7] << 4 | (c.blink ? 0x80 : 0);
  }
  // The PC colour number of the cell's background.
  int Background(int row, int col) const { return (Attr(row, col) >> 4) & 0x07; }

  // The rows as text, for failure messages.
  std::string Dump() const {
    std::string s;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      s += (r < 10 ? " " : "") + std::to_string(r) + " ";
      for (const TermCell& c : rows_[r]) s += c.glyph;
      s += '\n';
    }
    return s;
  }

 private:
  // The PC colour (blue 1, green 2, red 4) of each terminal colour (red 1, green 2, blue 4).
  static constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

  static void ApplySgr(std::string_view params, TermCell* s) {
    std::vector<int> p;
    std::size_t start = 0;
    while (true) {
      const std::size_t semi = params.find(';', start);
      const std::string_view part = params.substr(start, semi == std::string_view::npos ? semi : semi - start);
      p.push_back(part.empty() ? 0 : std::atoi(std::string(part).c_str()));
      if (semi == std::string_view::npos) break;
      start = semi + 1;
    }
    for (std::size_t k = 0; k < p.size(); ++k) {
      const int v = p[k];
      if (v == 0) {
        *s = TermCell();
      } else if (v == 1) {
        s->bold = true;
      } else if (v == 5) {
        s->blink = true;
      } else if (v == 22) {
        s->bold = false;
      } else if (v == 25) {
        s->blink = false;
      } else if (v >= 30 && v <= 37) {
        s->fg = v - 30;
      } else if (v == 39) {
        s->fg = -1;
      } else if (v >= 40 && v <= 47) {
        s->bg = v - 40;
      } else if (v == 49) {
        s->bg = -1;
      } else if (v >= 90 && v <= 97) {
        s->fg = v - 90 + 8;
      } else if (v >= 100 && v <= 107) {
        s->bg = v - 100 + 8;
      } else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
        (v == 38 ? s->fg : s->bg) = p[k + 2];
        k += 2;
      }
    }
  }

  std::vector<std::vector<TermCell>> rows_;
};

// The console grid and cursor at one moment.
struct ModelScreen {
  std::vector<folio::Cell> cells;  // row by row
  int row = 0, col = 0;
  bool cursor = false;
};

// Keys for the console model: each wait keeps the screen, then answers Esc.
class SnapshotKeys : public folio::KeySource {
 public:
  explicit SnapshotKeys(const folio::Console& con) : con_(con) {}
  int WaitKey() override {
    ModelScreen shot;
    for (int r = 0; r < folio::Console::kRows; ++r)
      for (int c = 0; c < folio::Console::kCols; ++c) shot.cells.push_back(con_.At(r, c));
    shot.row = con_.Row();
    shot.col = con_.Col();
    shot.cursor = con_.CursorVisible();
    shots.push_back(shot);
    return folio::kKeyEsc;
  }
  std::vector<ModelScreen> shots;

 private:
  const folio::Console& con_;
};

// Where the terminal shows another character or colour than the model holds
// (for a blank, only its background can be seen); "" when nowhere.
std::string Mismatches(const TermScreen& term, const ModelScreen& model) {
  std::string out;
  int n = 0;
  for (int r = 0; r < folio::Console::kRows; ++r) {
    for (int c = 0; c < folio::Console::kCols; ++c) {
      const folio::Cell& cell = model.cells[r * folio::Console::kCols + c];
      const std::string glyph(folio::Cp437Glyph(cell.ch));
      const bool blank = glyph == " ";
      const int mask = blank ? 0x70 : 0xFF;
      if (term.At(r, c).glyph == glyph && (term.Attr(r, c) & mask) == (cell.attr & mask)) continue;
      if (++n <= 10) {
        char line[120];
        std::snprintf(line, sizeof line, "%d,%d: shows '%s' %02X, holds '%s' %02X\n", r, c, term.At(r, c).glyph.c_str(),
                      term.Attr(r, c), glyph.c_str(), cell.attr);
        out += line;
      }
    }
  }
  return n > 10 ? out + std::to_string(n - 10) + " more\n" : out;
}

// folio-ng in a scratch folder: root/work is a copy of the example, the
// current directory of the run; root/rc receives its exit code. The shell of
// the pane records the terminal settings before and after the program and
// then reads one line, so that what it prints shows the terminal is usable.
class TerminalRun {
 public:
  TerminalRun() {
    std::string tmpl = (fs::temp_directory_path() / "folio-tmux-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return;
    root_ = fs::canonical(tmpl);
    work_ = root_ / "work";
    fs::copy(fs::path(FOLIO_SOURCE_DIR) / "examples", work_, fs::copy_options::recursive);
    static int runs = 0;
    socket_ = "folio-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
  }
  ~TerminalRun() {
    if (started_) std::system((Tmux() + " kill-server >/dev/null 2>&1").c_str());
    if (!socket_path_.empty()) unlink(socket_path_.c_str());
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  const fs::path& root() const { return root_; }
  const fs::path& work() const { return work_; }

  // Starts the program in a width x height pane.
  bool Start(int width = 80, int height = 25) {
    if (root_.empty()) return false;
    std::ofstream(root_ / "tmux.conf") << "set -g status off\nset -g remain-on-exit on\n";
    const std::string r = root_.string();
    std::ofstream(root_ / "run.sh")
        << "trap : INT\n"  // the shell outlives a Ctrl-C that ends the program
        // Should this test process end without its destructor, the server
        // goes within a second all the same.
        << "(while kill -0 " << getpid() << "; do sleep 1; done; tmux -L " << socket_
        << " kill-server; rm -f \"${TMUX%%,*}\") </dev/null >/dev/null 2>&1 &\n"
        << "cd " << Quote(work_.string()) << " || exit 111\n"
        << "export LC_ALL=C.UTF-8 TERM=xterm-256color FOLIO_QUIET=1\n"
        << kNoDriveMappings
        << "stty -g > " << Quote(r + "/stty.before") << "\n"
        << Quote(FOLIO_BINARY) << "\n"
        << "echo $? > " << Quote(r + "/rc.part") << "\n"
        << "stty -g > " << Quote(r + "/stty.after") << "\n"
        << "mv " << Quote(r + "/rc.part") << " " << Quote(r + "/rc") << "\n"
        << "printf 'shell> '\nread line\necho \"typed:$line\"\nsleep 600\n";
    started_ = true;
    const std::optional<std::string> path =
        Shell(Tmux() + " new-session -d -s main -x " + std::to_string(width) + " -y " + std::to_string(height) +
              " -P -F '#{socket_path}' " + Quote("sh " + Quote(r + "/run.sh")));
    if (!path) return false;
    socket_path_ = path->substr(0, path->find('\n'));
    return true;
  }

  // The pane as it is now.
  TermScreen Capture() {
    last_ = TermScreen::Parse(Shell(Tmux() + " capture-pane -p -e -t main").value_or(""));
    return last_;
  }
  // Polls the pane until done holds; false after kPatience.
  bool WaitFor(const std::function<bool(const TermScreen&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (true) {
      if (done(Capture())) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(kPollInterval);
    }
  }
  bool WaitForText(int row, int col, std::string_view text) {
    return WaitFor([&](const TermScreen& s) { return s.Text(row, col, static_cast<int>(text.size())) == text; });
  }
  // The last screen read, for failure messages.
  std::string Dump() const { return "screen:\n" + last_.Dump(); }

  // Keys by their tmux names (Escape, Enter, Space, C-c).
  void Keys(const std::string& keys) { Shell(Tmux() + " send-keys -t main " + keys); }
  // Characters typed as they stand.
  void Type(const std::string& text) { Shell(Tmux() + " send-keys -t main -l " + Quote(text)); }
  void Resize(int width, int height) {
    Shell(Tmux() + " resize-window -t main -x " + std::to_string(width) + " -y " + std::to_string(height));
  }

  // The process of the program: the folio-ng child of the pane's shell.
  pid_t ProgramPid() {
    const std::string shell = Shell(Tmux() + " list-panes -t main -F '#{pane_pid}'").value_or("");
    const long shell_pid = std::atol(shell.c_str());
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
      const std::string stat = Slurp(e.path() / "stat");
      const std::size_t paren = stat.rfind(')');
      if (paren == std::string::npos) continue;
      char state;
      long ppid;
      const bool program = stat.find("(folio-ng)") != std::string::npos;
      if (program && std::sscanf(stat.c_str() + paren + 1, " %c %ld", &state, &ppid) == 2 && ppid == shell_pid)
        return static_cast<pid_t>(std::atol(e.path().filename().c_str()));
    }
    return -1;
  }

  // Cursor column, row and visibility (1 shown) as the pane has them.
  std::string Cursor() {
    const std::string c = Shell(Tmux() + " display -p -t main '#{cursor_x} #{cursor_y} #{cursor_flag}'").value_or("");
    return c.substr(0, c.find('\n'));
  }

  // The program's exit code once it has ended; nothing after kPatience.
  std::optional<int> ExitCode() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!fs::exists(root_ / "rc")) {
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(kPollInterval);
    }
    return std::atoi(Slurp(root_ / "rc").c_str());
  }
  // The terminal settings are those the program started with.
  bool TerminalSettingsRestored() const {
    const std::string before = Slurp(root_ / "stty.before");
    return !before.empty() && before == Slurp(root_ / "stty.after");
  }

  // The work files left in the current directory.
  std::vector<std::string> WorkFilesLeft() const {
    std::vector<std::string> left;
    for (std::string_view name : kWorkFiles)
      if (fs::exists(work_ / name)) left.emplace_back(name);
    return left;
  }

  // Up to the farewell box and the key that ends the run.
  void ExpectFarewellAndExit(int code) {
    ASSERT_TRUE(WaitForText(3, 35, "Way Out")) << Dump();
    Keys("Space");
    EXPECT_EQ(ExitCode(), code) << Dump();
    EXPECT_TRUE(TerminalSettingsRestored());
  }

 private:
  std::string Tmux() const {
    return "env -u TMUX tmux -u -L " + socket_ + " -f " + Quote((root_ / "tmux.conf").string());
  }

  fs::path root_, work_;
  std::string socket_;
  std::string socket_path_;  // the server leaves its socket file behind
  bool started_ = false;
  TermScreen last_;
};

class InteractiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }

  // Starts the run and waits for the splash screen, then leaves the read-me
  // for the script prompt.
  static void ToThePrompt(TerminalRun& run) {
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForText(2, 25, kTitle)) << run.Dump();
    run.Keys("Escape");
    ASSERT_TRUE(run.WaitForText(10, 24, "Script File :")) << run.Dump();
  }
};

TEST_F(InteractiveTest, FullRunWritesWhatTheBatchCommandWrites) {
  TerminalRun run;
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.WaitForText(2, 25, kTitle)) << run.Dump();
  // The read-me viewer starts with the first line of README.TXT.
  const std::string readme = Slurp(run.work() / "README.TXT");
  const std::string first = readme.substr(0, std::min<std::size_t>(readme.find_first_of("\r\n"), 40));
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(run.WaitForText(6, 3, first)) << run.Dump();
  EXPECT_TRUE(run.WaitForText(22, 20, "Valid keys : up, down, pgup, pgdn, esc")) << run.Dump();

  run.Keys("Escape");
  ASSERT_TRUE(run.WaitForText(10, 24, "Script File :")) << run.Dump();
  run.Type("example");
  ASSERT_TRUE(run.WaitForText(10, 38, "EXAMPLE         ")) << run.Dump();
  run.Keys("Enter");

  // The completion lines, centred in the working window; the last one drawn
  // is row 12, so the others are there when it is.
  ASSERT_TRUE(run.WaitForText(12, 23, "Go to GUIDE\\ to see results ...")) << run.Dump();
  const TermScreen done = run.Capture();
  EXPECT_EQ(done.Text(5, 33, 11), "Working ...") << run.Dump();
  EXPECT_EQ(done.Text(8, 32, 12), "FINISHED !!!") << run.Dump();
  EXPECT_EQ(done.Text(10, 27, 23), "Wait for a keypress ...") << run.Dump();
  run.Keys("Space");
  run.ExpectFarewellAndExit(0);
  EXPECT_EQ(run.WorkFilesLeft(), std::vector<std::string>{});

  // The same script through the batch command, in a copy of the example.
  const fs::path batch = run.root() / "batch";
  fs::copy(fs::path(FOLIO_SOURCE_DIR) / "examples", batch, fs::copy_options::recursive);
  ASSERT_TRUE(Shell(kNoDriveMappings + ("cd " + Quote(batch.string()) + " && " + Quote(FOLIO_BINARY) +
                                         " --script EXAMPLE.FNG >/dev/null")));
  EXPECT_EQ(Files(run.work() / "GUIDE").size(), 6u);
  EXPECT_EQ(Differences(Files(run.work()), Files(batch)), "");
}

TEST_F(InteractiveTest, TerminalShowsTheConsoleGridCellForCell) {
  TerminalRun run;
  // The read-me, the prompt and the farewell box as the console model draws
  // them when Esc answers every key wait.
  folio::Console con;
  SnapshotKeys keys(con);
  con.set_keys(&keys);
  folio::RV_START(con, Slurp(run.work() / "README.TXT"));
  folio::DrawScriptPrompt(con);
  folio::EntryField().Edit(con, 10, 38, std::string(16, ' '));
  con.Clear();
  con.MoveTo(0, 0);
  folio::FarewellBox(con);
  ASSERT_EQ(keys.shots.size(), 3u);

  ASSERT_TRUE(run.Start());
  const char* next[] = {"Escape", "Escape", "Space"};  // read-me, prompt, farewell box
  for (std::size_t i = 0; i < keys.shots.size(); ++i) {
    const ModelScreen& shot = keys.shots[i];
    const bool same = run.WaitFor([&](const TermScreen& s) { return Mismatches(s, shot).empty(); });
    ASSERT_TRUE(same) << Mismatches(run.Capture(), shot) << run.Dump();
    EXPECT_EQ(run.Cursor(), shot.cursor ? std::to_string(shot.col) + " " + std::to_string(shot.row) + " 1"
                                        : run.Cursor().substr(0, run.Cursor().size() - 1) + "0");
    run.Keys(next[i]);
  }
  EXPECT_EQ(run.ExitCode(), 0);
}

TEST_F(InteractiveTest, MissingScriptShowsError1AndPromptsAgain) {
  TerminalRun run;
  ASSERT_NO_FATAL_FAILURE(ToThePrompt(run));
  run.Type("nosuch");
  run.Keys("Enter");
  ASSERT_TRUE(run.WaitForText(5, 32, "Error No.   1")) << run.Dump();
  EXPECT_EQ(run.Capture().Text(10, 24, 28), "NOSUCH.FNG doesn't exist !!!") << run.Dump();
  run.Keys("Space");
  // The prompt again, its field empty, and still taking keys.
  ASSERT_TRUE(run.WaitFor([](const TermScreen& s) {
    return s.Text(5, 32, 13) != "Error No.   1" && s.Text(10, 24, 30) == "Script File :" + std::string(17, ' ');
  })) << run.Dump();
  run.Type("x");
  ASSERT_TRUE(run.WaitForText(10, 38, "X ")) << run.Dump();
  run.Keys("Escape");
  run.ExpectFarewellAndExit(0);
}

TEST_F(InteractiveTest, EscAtThePromptDeletesWorkFilesOfAnEarlierRun) {
  TerminalRun run;
  for (std::string_view name : kWorkFiles) std::ofstream(run.work() / name) << "stale";
  const auto before = Files(run.work());
  ASSERT_NO_FATAL_FAILURE(ToThePrompt(run));
  run.Type("exa");
  run.Keys("Escape");
  ASSERT_TRUE(run.WaitForText(3, 35, "Way Out")) << run.Dump();
  // The work files are gone while the farewell box waits for its key.
  EXPECT_EQ(run.WorkFilesLeft(), std::vector<std::string>{});
  run.ExpectFarewellAndExit(0);
  EXPECT_EQ(Files(run.work()).size(), before.size() - 3);
  EXPECT_FALSE(fs::exists(run.work() / "GUIDE"));
}

TEST_F(InteractiveTest, ScriptWithoutNgfileEndsAfterError4) {
  TerminalRun run;
  std::string script = Slurp(run.work() / "EXAMPLE.FNG");
  const std::size_t at = script.find("NGFILE");
  ASSERT_NE(at, std::string::npos);
  script.erase(at, script.find('\n', at) + 1 - at);
  std::ofstream(run.work() / "NONG.FNG", std::ios::binary) << script;
  const auto before = Files(run.work());

  ASSERT_NO_FATAL_FAILURE(ToThePrompt(run));
  run.Type("nong");
  run.Keys("Enter");
  ASSERT_TRUE(run.WaitForText(5, 32, "Error No.   4")) << run.Dump();
  const TermScreen box = run.Capture();
  EXPECT_EQ(box.Text(9, 19, 39), "No Name for .NG, .BAT, .LNK, .PRN Files") << run.Dump();
  EXPECT_EQ(box.Text(11, 29, 19), "Correct Script File") << run.Dump();
  run.Keys("Space");
  run.ExpectFarewellAndExit(0);
  // The output folder is settled before the checks, but nothing is written.
  EXPECT_TRUE(Files(run.work()) == before);
}

TEST_F(InteractiveTest, QuitInTheRunTimeErrorAlertEndsWith1) {
  TerminalRun run;
  // A folder where the function table is to be made: its creation fails.
  fs::create_directory(run.work() / "FOLIO.DBF");
  const auto before = Files(run.work());
  ASSERT_NO_FATAL_FAILURE(ToThePrompt(run));
  run.Type("example");
  run.Keys("Enter");
  ASSERT_TRUE(run.WaitFor([](const TermScreen& s) {
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col + 4 < 80; ++col)
        if (s.Text(row, col, 4) == "Quit") return true;
    return false;
  })) << run.Dump();
  run.Keys("Enter");  // Quit is the choice at first
  EXPECT_EQ(run.ExitCode(), 1) << run.Dump();
  EXPECT_TRUE(run.TerminalSettingsRestored());
  // The alert's lines and the call chain stay on the shell's screen.
  ASSERT_TRUE(run.WaitForText(4, 0, "shell> ")) << run.Dump();
  const TermScreen after = run.Capture();
  const std::string lines[] = {"Error DBFNTX/1004  Create error: FOLIO.DBF", "(DOS Error 5)",
                               "Called from RV_CREADBF", "Called from RV_MAIN"};
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(after.Text(row, 0, static_cast<int>(lines[row].size()) + 1), lines[row] + " ") << run.Dump();
  EXPECT_EQ(Differences(Files(run.work()), before), "");
}

TEST_F(InteractiveTest, TooSmallWindowShowsNoticeUntilEnlarged) {
  TerminalRun run;
  ASSERT_TRUE(run.Start(60, 20));
  ASSERT_TRUE(run.WaitForText(0, 0, "folio-ng needs an 80 x 25 terminal: please enlarge it")) << run.Dump();
  run.Resize(80, 25);
  ASSERT_TRUE(run.WaitForText(2, 25, kTitle)) << run.Dump();
  EXPECT_EQ(run.Capture().Text(22, 20, 10), "Valid keys") << run.Dump();
  // Smaller again at the prompt, then back: the prompt is drawn anew.
  run.Keys("Escape");
  ASSERT_TRUE(run.WaitForText(10, 24, "Script File :")) << run.Dump();
  run.Resize(79, 25);
  ASSERT_TRUE(run.WaitForText(0, 0, "folio-ng needs an 80 x 25")) << run.Dump();
  run.Resize(80, 25);
  ASSERT_TRUE(run.WaitForText(10, 24, "Script File :")) << run.Dump();
  run.Keys("Escape");
  run.ExpectFarewellAndExit(0);
}

TEST_F(InteractiveTest, ColoursOfTheScreens) {
  struct Spot {
    int row, col;
    const char* glyph;  // the cell's character, so that its foreground shows
    int attr;
    const char* what;
  };
  auto expect = [](const TermScreen& s, std::initializer_list<Spot> spots) {
    for (const Spot& p : spots) {
      EXPECT_EQ(s.At(p.row, p.col).glyph, p.glyph) << p.what;
      EXPECT_EQ(s.Attr(p.row, p.col), p.attr) << p.what << " at " << p.row << "," << p.col;
    }
  };
  TerminalRun run;
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.WaitForText(22, 20, "Valid keys")) << run.Dump();
  expect(run.Capture(), {
                            {0, 0, "\u2591", 0x13, "background pattern"},
                            {3, 0, "\u2500", 0x13, "background pattern"},
                            {2, 25, "F", 0x78, "title"},
                            {4, 20, "\u2591", 0x08, "title box shadow"},
                            {6, 3, "W", 0x4E, "read-me text"},
                            {20, 40, "\u2591", 0x08, "read-me window shadow"},
                            {22, 20, "V", 0x4E, "key line"},
                            {23, 30, "\u2500", 0x08, "key line shadow"},
                        });

  run.Keys("Escape");
  ASSERT_TRUE(run.WaitForText(10, 24, "Script File :")) << run.Dump();
  run.Type("e");
  ASSERT_TRUE(run.WaitForText(10, 38, "E")) << run.Dump();
  const TermScreen prompt = run.Capture();
  expect(prompt, {
                     {7, 33, "S", 0xB4, "prompt title"},
                     {8, 14, "\u250C", 0x38, "prompt frame"},
                     {10, 24, "S", 0x3F, "prompt label"},
                     {10, 38, "E", 0x74, "field being edited"},
                     {14, 20, "\u2593", 0x08, "prompt shadow"},
                     {21, 22, "(", 0x78, "credit text"},
                     {23, 30, "\u2500", 0x08, "credit box shadow"},
                 });
  EXPECT_EQ(prompt.Background(9, 30), 3) << "prompt fill";
  EXPECT_EQ(prompt.Background(20, 30), 7) << "credit box";

  run.Type("xample");
  run.Keys("Enter");
  ASSERT_TRUE(run.WaitForText(12, 23, "Go to")) << run.Dump();
  const TermScreen done = run.Capture();
  expect(done, {
                   {5, 33, "W", 0xB4, "working window title"},
                   {6, 14, "\u250C", 0x38, "working window frame"},
                   {8, 32, "F", 0x3F, "status line"},
                   {18, 20, "\u2593", 0x08, "working window shadow"},
                   {10, 65, "\u2502", 0x08, "working window shadow"},
               });
  for (int row : {5, 7, 9, 11, 13, 15, 17})
    EXPECT_EQ(done.Background(row, 20), 3) << "working window fill, row " << row;

  run.Keys("Space");
  ASSERT_TRUE(run.WaitForText(3, 35, "Way Out")) << run.Dump();
  const TermScreen farewell = run.Capture();
  expect(farewell, {
                       {3, 35, "W", 0xB4, "farewell title"},
                       {4, 14, "\u250C", 0x78, "farewell frame"},
                   });
  int text = 15;  // the first line of the box, wherever its centring puts it
  while (text < 62 && farewell.At(6, text).glyph == " ") ++text;
  EXPECT_EQ(farewell.Attr(6, text), 0x71) << "farewell text" << run.Dump();
  run.Keys("Space");
  EXPECT_EQ(run.ExitCode(), 0);
}

TEST_F(InteractiveTest, SignalEndsTheRunWith130AndGivesTheTerminalBack) {
  struct Case {
    const char* name;
    bool at_prompt;
    bool ctrl_c;  // the terminal's interrupt key instead of kill
  };
  for (const Case c : {Case{"SIGTERM in the read-me", false, false}, Case{"SIGTERM at the prompt", true, false},
                       Case{"Ctrl-C at the prompt", true, true}}) {
    SCOPED_TRACE(c.name);
    TerminalRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForText(2, 25, kTitle)) << run.Dump();
    if (c.at_prompt) {
      run.Keys("Escape");
      ASSERT_TRUE(run.WaitForText(10, 24, "Script File :")) << run.Dump();
      run.Type("exam");
      ASSERT_TRUE(run.WaitForText(10, 38, "EXAM")) << run.Dump();
    }
    if (c.ctrl_c) {
      run.Keys("C-c");
    } else {
      const pid_t pid = run.ProgramPid();
      ASSERT_GT(pid, 0);
      ASSERT_EQ(kill(pid, SIGTERM), 0);
    }
    EXPECT_EQ(run.ExitCode(), 130) << run.Dump();
    EXPECT_TRUE(run.TerminalSettingsRestored());
    // The shell's next command reads a line, with echo and line ends back on.
    ASSERT_TRUE(run.WaitForText(0, 0, "shell> ")) << run.Dump();
    run.Type("ok");
    run.Keys("Enter");
    ASSERT_TRUE(run.WaitForText(1, 0, "typed:ok")) << run.Dump();
    EXPECT_EQ(run.Capture().Text(0, 0, 9), "shell> ok") << run.Dump();
    EXPECT_EQ(run.WorkFilesLeft(), std::vector<std::string>{});
  }
}

}  // namespace
