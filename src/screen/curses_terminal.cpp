#include "screen/curses_terminal.h"

#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/cp866.h"
#include "screen/curses_keys.h"
#include "screen/locale_setup.h"
#include "screen/monochrome.h"
#include "screen/size_notice.h"

namespace vur {

namespace {

// The one piece of state a signal handler may touch. It lives for the process because a signal
// can only reach static storage; everything else is in CursesTerminal::State.
volatile std::sig_atomic_t closing_signal = 0;

extern "C" void note_closing_signal(int signal_number) {
  closing_signal = signal_number;
}

// PC colours 0-7 in ANSI order: blue and red (and cyan and brown) sit the other way round.
constexpr std::array<short, 8> kAnsiOfPc = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                            COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int kMinRows = 25;
constexpr int kMinCols = 80;

// How the 16 PC colours reach the terminal.
struct Palette {
  int colours = 0;  // 16, 8 (bright foregrounds as bold, no bright backgrounds) or 0 (none)
  // Pair 0 is the terminal's own default colours, which need not be light grey on black (a
  // light-background terminal). With enough pairs every PC attribute gets a pair of its own;
  // otherwise light grey on black falls on pair 0 and the terminal is told to assume it.
  bool pair_zero_used = false;

  short pair_of(int fg, int bg) const {
    const int n = colours;
    return static_cast<short>(pair_zero_used ? bg * n + (fg ^ 7) : 1 + bg * n + fg);
  }
};

struct CellStyle {
  attr_t attrs = A_NORMAL;
  short pair = 0;
};

CellStyle style_of(std::uint8_t pc_attr, const Palette& palette) {
  const int fg = pc_attr & 0x0F;
  const int bg = pc_attr >> 4;
  CellStyle style;
  switch (palette.colours) {
    case 16:
      style.pair = palette.pair_of(fg, bg);
      break;
    case 8:
      style.pair = palette.pair_of(fg & 7, bg & 7);
      if (fg & 8) style.attrs |= A_BOLD;
      break;
    default: {
      const MonochromeStyle mono = monochrome_style(pc_attr);
      if (mono.reverse) style.attrs |= A_REVERSE;
      if (mono.bold) style.attrs |= A_BOLD;
      break;
    }
  }
  return style;
}

short ansi_colour(int pc, int colours) {
  const short base = kAnsiOfPc[pc & 7];
  return (pc & 8) && colours >= 16 ? static_cast<short>(base + 8) : base;
}

Palette set_up_colours() {
  Palette palette;
  if (!has_colors() || start_color() == ERR) return palette;
  const int n = COLORS >= 16 && COLOR_PAIRS >= 256 ? 16 : COLORS >= 8 && COLOR_PAIRS >= 64 ? 8 : 0;
  if (n == 0) return palette;
  palette.colours = n;
  palette.pair_zero_used = COLOR_PAIRS <= n * n;
  if (palette.pair_zero_used) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int bg = 0; bg < n; ++bg)
    for (int fg = 0; fg < n; ++fg) {
      const short pair = palette.pair_of(fg, bg);
      if (pair != 0) init_pair(pair, ansi_colour(fg, n), ansi_colour(bg, n));
    }
  return palette;
}

// The key code ncurses gave to an extended terminfo key such as "kLFT5"; 0 when there is none.
int extended_key_code(const char* capability) {
  char* sequence = tigetstr(const_cast<char*>(capability));
  if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) return 0;
  const int code = key_defined(sequence);
  return code > 0 ? code : 0;
}

// Sequences that terminals (or a multiplexer under a TERM of another terminal) send for Home and
// End although the terminal description names others; taken only where nothing else has them.
void define_common_home_end_keys() {
  const std::array<std::pair<const char*, int>, 8> keys = {{{"\033[1~", KEY_HOME},
                                                            {"\033[7~", KEY_HOME},
                                                            {"\033[H", KEY_HOME},
                                                            {"\033OH", KEY_HOME},
                                                            {"\033[4~", KEY_END},
                                                            {"\033[8~", KEY_END},
                                                            {"\033[F", KEY_END},
                                                            {"\033OF", KEY_END}}};
  for (const auto& [sequence, code] : keys)
    if (key_defined(sequence) == 0) define_key(sequence, code);
}

TerminalKeyCodes look_up_key_codes() {
  TerminalKeyCodes codes;
  codes.ctrl_left = extended_key_code("kLFT5");
  codes.ctrl_right = extended_key_code("kRIT5");
  codes.ctrl_home = extended_key_code("kHOM5");
  codes.ctrl_end = extended_key_code("kEND5");
  codes.ctrl_pgup = extended_key_code("kPRV5");
  codes.ctrl_pgdn = extended_key_code("kNXT5");
  const char* backspace = key_backspace;
  codes.backspace_sends_del = backspace == nullptr || std::string(backspace) != "\b";
  return codes;
}

// What each CP866 byte looks like; a glyph the terminal cannot show in one column becomes '?'.
std::array<wchar_t, 256> glyph_table() {
  std::array<wchar_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const auto g = static_cast<wchar_t>(cp866::glyph(static_cast<std::uint8_t>(b)));
    table[b] = ::wcwidth(g) == 1 ? g : L'?';
  }
  return table;
}

bool input_hung_up() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void install_handler(int signal_number, struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = note_closing_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read must return to notice the flag
  sigaction(signal_number, &action, &previous);
}

}  // namespace

std::optional<std::string> why_terminal_cannot_draw() {
  const char* term = std::getenv("TERM");
  const std::string name = term != nullptr ? term : "";
  std::string problem;
  if (name.empty()) {
    problem = "TERM is not set";
  } else {
    int status = 0;
    // Reads the description only; curses itself is started later, by newterm.
    if (setupterm(name.c_str(), STDOUT_FILENO, &status) != OK) {
      problem = status == 1 ? "the terminal type '" + name + "' is a printing terminal"
                            : "the terminal type '" + name + "' is not known to terminfo";
    } else {
      char* cup = tigetstr(const_cast<char*>("cup"));
      const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
      del_curterm(cur_term);
      if (!addressable) problem = "the terminal type '" + name + "' cannot move the cursor";
    }
  }
  if (problem.empty()) return std::nullopt;
  return "vurshell: " + problem +
         ": the screen needs a terminal with cursor addressing, at least 80x25\n"
         "vurshell: set TERM to the type of the terminal, e.g. TERM=xterm-256color vurshell "
         "(inside tmux TERM=tmux-256color)\n"
         "vurshell: нужен терминал с адресацией курсора размером не меньше 80x25; задайте TERM, "
         "например TERM=xterm-256color\n";
}

struct CursesTerminal::State {
  SCREEN* screen = nullptr;
  TerminalKeyCodes key_codes;
  Palette palette;
  std::array<wchar_t, 256> glyphs{};
  ScreenGrid wanted{};
  CursorPos wanted_cursor{0, 0, false};
  ScreenGrid shown{};
  bool shown_valid = false;  // false: the next drawing sends every cell
  bool suspended = false;
  std::deque<std::uint8_t> pending;  // the scan code after a 0 byte
  SizeNotice size_notice;
  std::function<bool()> has_unsaved_rules = [] { return false; };
  struct sigaction previous_term {};
  struct sigaction previous_hup {};
  // Ctrl-C is a key in raw mode; this is the signal sent from outside (kill -INT).
  struct sigaction previous_int {};

  static bool big_enough() { return LINES >= kMinRows && COLS >= kMinCols; }

  void draw_cell(int row, int col, const Cell& cell) const {
    const CellStyle style = style_of(cell.attr, palette);
    const wchar_t text[2] = {glyphs[cell.ch], L'\0'};
    cchar_t cc;
    setcchar(&cc, text, style.attrs, style.pair, nullptr);
    mvadd_wchnstr(row, col, &cc, 1);
  }

  // Pre: the terminal is big enough.
  void draw() {
    if (!shown_valid) {
      clear();
      for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenCols; ++c) draw_cell(r, c, wanted.at(r, c));
    } else {
      for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenCols; ++c)
          if (!(wanted.at(r, c) == shown.at(r, c))) draw_cell(r, c, wanted.at(r, c));
    }
    shown = wanted;
    shown_valid = true;
    if (wanted_cursor.visible) {
      curs_set(1);
      move(wanted_cursor.row, wanted_cursor.col);
    } else {
      curs_set(0);
      move(kScreenRows - 1, 0);
    }
  }

  // After a resize the screen is drawn anew (or the size notice shown).
  void redraw_if_needed() {
    if (!big_enough()) {
      draw_size_notice();
    } else if (!shown_valid) {
      size_notice.reset();
      draw();
    }
  }

  std::optional<std::uint8_t> take_pending() {
    if (pending.empty()) return std::nullopt;
    const std::uint8_t b = pending.front();
    pending.pop_front();
    return b;
  }

  // The first DOS key byte of what get_wch gave (the rest is queued in pending); none for input
  // that makes no key.
  std::optional<std::uint8_t> key_byte_of(int kind, wint_t ch);

  // Each row centred, the block of rows in the middle; the highlighted answer in reverse video,
  // which every terminal shows.
  void draw_size_notice() {
    erase();
    curs_set(0);
    const auto rows = size_notice.rows(COLS, LINES);
    const int top = std::max(0, (LINES - static_cast<int>(rows.size())) / 2);
    for (std::size_t r = 0; r < rows.size() && top + static_cast<int>(r) < LINES; ++r) {
      int len = 0;
      for (const auto& piece : rows[r]) len += static_cast<int>(piece.text.size());
      move(top + static_cast<int>(r), len < COLS ? (COLS - len) / 2 : 0);
      for (const auto& piece : rows[r]) {
        if (piece.highlighted) attron(A_REVERSE);
        addwstr(piece.text.c_str());
        if (piece.highlighted) attroff(A_REVERSE);
      }
    }
    shown_valid = false;
  }
};

CursesTerminal::CursesTerminal() : state_(std::make_unique<State>()) {
  set_up_utf8_locale();
  State& s = *state_;
  // Installed first: ncurses then keeps its own SIGTERM handler (which would just exit) out.
  closing_signal = 0;
  install_handler(SIGTERM, s.previous_term);
  install_handler(SIGHUP, s.previous_hup);
  install_handler(SIGINT, s.previous_int);
  s.screen = newterm(nullptr, stdout, stdin);
  if (s.screen == nullptr) {
    sigaction(SIGTERM, &s.previous_term, nullptr);
    sigaction(SIGHUP, &s.previous_hup, nullptr);
    sigaction(SIGINT, &s.previous_int, nullptr);
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type '") +
                             (term != nullptr ? term : "") + "'");
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(25);
  s.palette = set_up_colours();
  s.key_codes = look_up_key_codes();
  define_common_home_end_keys();
  s.glyphs = glyph_table();
}

CursesTerminal::~CursesTerminal() {
  State& s = *state_;
  if (!isendwin()) endwin();
  delscreen(s.screen);
  sigaction(SIGTERM, &s.previous_term, nullptr);
  sigaction(SIGHUP, &s.previous_hup, nullptr);
  sigaction(SIGINT, &s.previous_int, nullptr);
}

void CursesTerminal::present(const ScreenGrid& grid, CursorPos cursor) {
  State& s = *state_;
  s.wanted = grid;
  s.wanted_cursor = cursor;
  if (s.suspended || !State::big_enough()) return;
  s.draw();
  // Shown at once, not only at the next key read: a long piece of work may follow.
  refresh();
}

namespace {

// An ESC with more bytes right behind it is not the ESC key: it is Alt with a key, or a sequence
// the terminal description does not know. Those bytes are read and dropped (answering true), so
// that such a key does nothing instead of acting as ESC, which would end the program in the main
// menu. A second ESC or a decoded key behind it is put back: that was ESC typed ahead of a key.
bool escape_starts_unknown_sequence() {
  nodelay(stdscr, TRUE);
  wint_t next = 0;
  int kind = get_wch(&next);
  bool unknown = false;
  if (kind == KEY_CODE_YES) {
    ungetch(static_cast<int>(next));
  } else if (kind == OK && next == 27) {
    unget_wch(static_cast<wchar_t>(next));
  } else if (kind == OK) {
    unknown = true;
    if (next == '[' || next == 'O') {
      // The rest of a CSI or SS3 sequence: parameters up to a final byte.
      const bool csi = next == '[';
      while (get_wch(&next) == OK) {
        if (!csi || (next >= 0x40 && next <= 0x7E)) break;
      }
    }
  }
  nodelay(stdscr, FALSE);
  return unknown;
}

}  // namespace

std::optional<std::uint8_t> CursesTerminal::State::key_byte_of(int kind, wint_t ch) {
  if (kind == KEY_CODE_YES && ch == KEY_RESIZE) {
    shown_valid = false;
    return std::nullopt;
  }
  if (kind == OK && ch == 27 && escape_starts_unknown_sequence()) return std::nullopt;
  const std::string bytes = kind == KEY_CODE_YES
                                ? dos_bytes_of_key_code(static_cast<int>(ch), key_codes)
                                : dos_bytes_of_char(static_cast<char32_t>(ch), key_codes);
  if (bytes.empty()) return std::nullopt;
  if (!big_enough()) {
    // The program goes on behind the notice; its keys are the notice's own.
    if (size_notice.on_key(bytes, has_unsaved_rules) == SizeNotice::Step::leave)
      throw TerminalClosed::left_by_user();
    return std::nullopt;
  }
  for (std::size_t i = 1; i < bytes.size(); ++i)
    pending.push_back(static_cast<std::uint8_t>(bytes[i]));
  return static_cast<std::uint8_t>(bytes[0]);
}

std::uint8_t CursesTerminal::read_key_byte() {
  State& s = *state_;
  if (auto queued = s.take_pending()) return *queued;
  int failed_reads = 0;
  for (;;) {
    if (closing_signal != 0) throw TerminalClosed(closing_signal);
    s.redraw_if_needed();
    refresh();

    wint_t ch = 0;
    errno = 0;
    const int kind = get_wch(&ch);
    if (kind == ERR) {
      if (closing_signal != 0) throw TerminalClosed(closing_signal);
      if (errno == EINTR) continue;
      // No key and no signal: the input is gone (the terminal was closed without a SIGHUP), or
      // it keeps failing, which ends the run the same way rather than spinning here.
      if (input_hung_up() || errno == EIO || errno == 0 || ++failed_reads > 100)
        throw TerminalClosed(0);
      continue;
    }
    if (auto b = s.key_byte_of(kind, ch)) return *b;
  }
}

std::optional<std::uint8_t> CursesTerminal::poll_key_byte() {
  State& s = *state_;
  if (auto queued = s.take_pending()) return queued;
  check_closed();
  if (s.suspended) return std::nullopt;
  for (;;) {
    s.redraw_if_needed();
    nodelay(stdscr, TRUE);
    wint_t ch = 0;
    const int kind = get_wch(&ch);
    nodelay(stdscr, FALSE);
    if (kind == ERR) {
      check_closed();
      return std::nullopt;
    }
    // Input that makes no key (a resize, an unknown sequence) is passed over.
    if (auto b = s.key_byte_of(kind, ch)) return b;
  }
}

void CursesTerminal::check_closed() {
  if (closing_signal != 0) throw TerminalClosed(closing_signal);
  if (input_hung_up()) throw TerminalClosed(0);
}

void CursesTerminal::set_unsaved_rules_check(std::function<bool()> check) {
  state_->has_unsaved_rules = check ? std::move(check) : [] { return false; };
}

void CursesTerminal::suspend() {
  State& s = *state_;
  if (s.suspended) return;
  def_prog_mode();
  endwin();
  s.suspended = true;
}

void CursesTerminal::resume() {
  State& s = *state_;
  if (!s.suspended) return;
  s.suspended = false;
  reset_prog_mode();
  s.shown_valid = false;
  if (State::big_enough()) s.draw();
  refresh();
}

}  // namespace vur
