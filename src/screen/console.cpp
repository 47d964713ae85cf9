/*
 * Keeps a stack of text windows, each with its own cell buffer and cursor, and paints them into
 * one screen grid. Calls that change what is shown work on the last element of windows_ and set
 * dirty_; grid() then recomposes on demand, and refresh() hands grid and cursor to the terminal
 * before a key is read. While output_ is set, write and new_line feed its buffer instead of a
 * window, but fields, cursor moves and typed echo still go to the window. Window output needs an
 * existing window, otherwise current() throws.
 */
#include "screen/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"
#include "platform/real_text.h"
#include "platform/system_services.h"

namespace vur {

struct Console::Window {
  WindowSpec shape;
  long id = 0;
  std::vector<Cell> cells;  // outer area, height x width
  int cur_row = 0;
  // May equal or pass text_cols(): put_char keeps counting beyond the right edge, so readers of
  // this field clamp or test it first.
  int cur_col = 0;

  bool framed() const { return shape.frame_attr != 0; }
  int inset() const { return framed() ? 1 : 0; }
  int text_rows() const { return shape.height - 2 * inset(); }
  int text_cols() const { return shape.width - 2 * inset(); }
  // Unchecked: callers must keep r and c inside the text area. In a framed window 10 wide, text
  // cell (0, 0) is cells[11].
  Cell& text_cell(int r, int c) { return cells[(r + inset()) * shape.width + c + inset()]; }

  // fn(cell, i) for the cells of a field of `length` cells from (row, col) that lie in the text
  // area; i is the cell's place in the field. Any numbers are safe: only the overlap is visited.
  template <class Fn>
  void for_each_field_cell(int row, int col, int length, Fn fn) {
    if (row < 0 || row >= text_rows()) return;
    // Computed in long long so that a large col plus length cannot overflow int. For col -2 and
    // length 5 the loop visits columns 0 to 2 with i running from 2 to 4, so the text is clipped
    // on the left rather than shifted.
    const long long first = std::max<long long>(col, 0);
    const long long end = std::min<long long>(static_cast<long long>(col) + length, text_cols());
    for (long long c = first; c < end; ++c)
      fn(text_cell(row, static_cast<int>(c)), static_cast<std::size_t>(c - col));
  }

  void clear_text() {
    for (int r = 0; r < text_rows(); ++r)
      for (int c = 0; c < text_cols(); ++c) text_cell(r, c) = Cell{' ', shape.screen_attr};
    cur_row = cur_col = 0;
  }

  void draw_frame() {
    if (!framed()) return;
    const auto& f = shape.frame;
    const std::uint8_t a = shape.frame_attr;
    const int h = shape.height, w = shape.width;
    auto at = [&](int r, int c) -> Cell& { return cells[r * w + c]; };
    for (int c = 1; c < w - 1; ++c) at(0, c) = at(h - 1, c) = Cell{f[4], a};
    for (int r = 1; r < h - 1; ++r) at(r, 0) = at(r, w - 1) = Cell{f[5], a};
    at(0, 0) = Cell{f[0], a};
    at(0, w - 1) = Cell{f[1], a};
    at(h - 1, 0) = Cell{f[2], a};
    at(h - 1, w - 1) = Cell{f[3], a};
    std::string_view title = shape.title;
    if (title.empty()) return;
    if (static_cast<int>(title.size()) > w - 2) title = title.substr(0, w - 2);
    // A width of 20 and a title of 6 give column 7. A title cut to w - 2 starts at column 1, so
    // the corners survive.
    int start = (w - static_cast<int>(title.size())) / 2;
    for (std::size_t i = 0; i < title.size(); ++i)
      at(0, start + static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(title[i]), a};
  }

  // Moves the text only; the cursor stays, and callers holding screen positions must lower them by
  // one row themselves.
  void scroll_up() {
    for (int r = 1; r < text_rows(); ++r)
      for (int c = 0; c < text_cols(); ++c) text_cell(r - 1, c) = text_cell(r, c);
    for (int c = 0; c < text_cols(); ++c)
      text_cell(text_rows() - 1, c) = Cell{' ', shape.screen_attr};
  }
};

struct Console::OutputFile {
  int fd = -1;
  std::string name;  // CP866
  std::string buffer;

  void flush() {
    const bool written = write_fully(fd, buffer);
    // Saved at once, because later calls may change errno before the message is built.
    const int err = errno;
    // Emptied even after a failed write, so a later flush does not send the same bytes again.
    buffer.clear();
    if (!written)
      throw PlatformError("Ошибка записи в файл: "_cp + system_error_text(err), 0, name);
  }
  void put(std::string_view bytes) {
    buffer.append(bytes);
    // Output collects until 65536 bytes are held; the rest reaches the file on close or in the
    // destructor.
    if (buffer.size() >= (1 << 16)) flush();
  }
};

Console::Console(Terminal& terminal) : terminal_(terminal) {}

Console::~Console() {
  // A write error is swallowed here, since an exception leaving a destructor would end the
  // program. Call close_output_file() to learn of it.
  if (output_) {
    try {
      output_->flush();
    } catch (...) {
    }
    ::close(output_->fd);
  }
}

void Console::make_window(const WindowSpec& shape) {
  // A frame takes two rows and two columns, so 3 leaves at least one text cell; clamping and
  // scrolling rely on that.
  const int min_size = shape.frame_attr != 0 ? 3 : 1;
  // Row and col are checked for negatives first, so the subtractions cannot overflow as row +
  // height could. At row 20 of 25 a window may be at most 5 high.
  if (shape.row < 0 || shape.col < 0 || shape.height < min_size || shape.width < min_size ||
      shape.height > kScreenRows - shape.row || shape.width > kScreenCols - shape.col)
    throw std::logic_error("window " + std::to_string(shape.number) + " does not fit the screen");
  auto w = std::make_unique<Window>();
  w->shape = shape;
  w->id = next_id_++;
  w->cells.assign(static_cast<std::size_t>(shape.height * shape.width),
                  Cell{' ', shape.screen_attr});
  w->draw_frame();
  w->clear_text();
  windows_.push_back(std::move(w));
  dirty_ = true;
}

void Console::select_window(int number) {
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    if ((*it)->shape.number == number) {
      auto w = std::move(*it);
      // base() of a reverse iterator points one element past it, so the next one's base() is the
      // slot just moved from. The erase invalidates the loop's iterators, hence the return below.
      windows_.erase(std::next(it).base());
      windows_.push_back(std::move(w));
      dirty_ = true;
      return;
    }
  }
  throw std::logic_error("no window " + std::to_string(number));
}

bool Console::has_window(int number) const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [&](const auto& w) { return w->shape.number == number; });
}

Console::Window& Console::current() {
  if (windows_.empty()) throw std::logic_error("no current window");
  return *windows_.back();
}
const Console::Window& Console::current() const {
  if (windows_.empty()) throw std::logic_error("no current window");
  return *windows_.back();
}

int Console::current_window() const {
  return current().shape.number;
}

WindowGeometry Console::window_geometry() const {
  const Window& w = current();
  const auto& s = w.shape;
  return WindowGeometry{
      s.number, s.screen_attr, s.frame_attr,      s.title,           s.row,         s.col,
      s.height, s.width,       s.row + w.inset(), s.col + w.inset(), w.text_rows(), w.text_cols()};
}

void Console::clear_window() {
  current().clear_text();
  dirty_ = true;
}

void Console::remove_window() {
  // Called for its check alone: pop_back on an empty vector would be undefined.
  current();
  windows_.pop_back();
  dirty_ = true;
}

std::vector<long> Console::window_ids() const {
  std::vector<long> ids;
  for (const auto& w : windows_) ids.push_back(w->id);
  return ids;
}

void Console::remove_windows_except(const std::vector<long>& keep) {
  std::erase_if(windows_, [&](const auto& w) {
    return std::find(keep.begin(), keep.end(), w->id) == keep.end();
  });
  dirty_ = true;
}

void Console::put_char(Window& w, std::uint8_t ch) {
  if (w.cur_col < w.text_cols() && w.cur_row < w.text_rows())
    w.text_cell(w.cur_row, w.cur_col) = Cell{ch, w.shape.screen_attr};
  // Advances even when nothing was drawn, so text past the edge stays hidden instead of wrapping.
  ++w.cur_col;
}

void Console::write(std::string_view text) {
  if (output_) {
    // Turns each LF into CR LF: "a\nb" goes out as "a", CR LF, "b". Tabs pass to the file
    // unexpanded.
    std::size_t start = 0;
    for (std::size_t lf; (lf = text.find('\n', start)) != std::string_view::npos; start = lf + 1) {
      output_->put(text.substr(start, lf - start));
      output_->put("\r\n");
    }
    output_->put(text.substr(start));
    return;
  }
  Window& w = current();
  for (char c : text) {
    if (c == '\t') {
      // Column 3 goes to 8 and column 8 to 16; the skipped cells are overwritten with blanks.
      int next = (w.cur_col / 8 + 1) * 8;
      while (w.cur_col < next) put_char(w, ' ');
    } else if (c == '\n') {
      new_line();
    } else {
      put_char(w, static_cast<std::uint8_t>(c));
    }
  }
  dirty_ = true;
}

void Console::write(char c) {
  write(std::string_view(&c, 1));
}
void Console::write(long long n) {
  write(std::to_string(n));
}
void Console::lend_terminal() {
  terminal_.suspend();
}

void Console::take_terminal_back() {
  terminal_.resume();
  refresh();
}

void Console::write_real(double value) {
  write(real_to_text(value));
}

void Console::new_line() {
  if (output_) {
    output_->put("\r\n");
    return;
  }
  Window& w = current();
  w.cur_col = 0;
  if (w.cur_row + 1 < w.text_rows())
    ++w.cur_row;
  else
    w.scroll_up();
  dirty_ = true;
}

void Console::write_field(int row, int col, int length, std::string_view text) {
  // Changes characters but keeps attributes; cells beyond the end of the text become blanks.
  current().for_each_field_cell(row, col, length, [&](Cell& cell, std::size_t i) {
    cell.ch = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
  });
  dirty_ = true;
}

void Console::set_field_attribute(int row, int col, int length, std::uint8_t attr) {
  current().for_each_field_cell(row, col, length,
                                [&](Cell& cell, std::size_t) { cell.attr = attr; });
  dirty_ = true;
}

void Console::set_cursor(int row, int col) {
  Window& w = current();
  w.cur_row = std::clamp(row, 0, w.text_rows() - 1);
  // The column may be text_cols(), one past the last cell, which is where a full line leaves the
  // cursor.
  w.cur_col = std::clamp(col, 0, w.text_cols());
  dirty_ = true;
}

std::pair<int, int> Console::get_cursor() const {
  const Window& w = current();
  return {w.cur_row, std::min(w.cur_col, w.text_cols())};
}

std::string Console::read_line() {
  // The dereference holds because without esc_leaves the function has no path that returns
  // nullopt.
  return *read_typed_line(false);
}

std::optional<std::string> Console::read_line_or_esc() {
  return read_typed_line(true);
}

std::optional<std::string> Console::read_typed_line(bool esc_leaves) {
  // The echo wraps at the right edge so that the user always sees what is typed. For Backspace
  // every echoed character keeps its screen place and the cursor it was typed at.
  struct Echo {
    // Goes negative once scrolling has pushed the character off the top; Backspace then has no
    // cell to blank.
    int row, col;          // where the character shows
    int cur_row, cur_col;  // the cursor before it was typed
  };
  std::string line;
  std::vector<Echo> echoed;
  for (;;) {
    std::uint8_t b = read_key_byte();
    if (b == 13) break;
    if (b == 27 && esc_leaves) {
      new_line();
      return std::nullopt;
    }
    if (b == 0) {
      read_key_byte();  // a special key: ignored
      continue;
    }
    Window& w = current();
    if (b == 8) {
      // line and echoed grow and shrink together, so this test also protects echoed.back() below.
      if (line.empty()) continue;
      line.pop_back();
      const Echo e = echoed.back();
      echoed.pop_back();
      if (e.row >= 0) w.text_cell(e.row, e.col) = Cell{' ', w.shape.screen_attr};
      w.cur_row = std::max(e.cur_row, 0);
      w.cur_col = e.cur_col;
      dirty_ = true;
      continue;
    }
    if (b < 0x20 || b == 0x7F) continue;
    Echo e{w.cur_row, w.cur_col, w.cur_row, w.cur_col};
    // Example with 5 rows of 20 columns and the cursor at (4, 20): the window scrolls, the
    // character lands at (4, 0), and its saved cursor becomes (3, 20). Backspace blanks (4, 0) and
    // returns there.
    if (w.cur_col >= w.text_cols()) {
      e.col = 0;
      if (w.cur_row + 1 < w.text_rows()) {
        ++e.row;
      } else {
        w.scroll_up();
        // Earlier characters moved up with the text, so their saved rows must follow or Backspace
        // would blank the wrong cells.
        for (auto& earlier : echoed) {
          --earlier.row;
          --earlier.cur_row;
        }
        --e.cur_row;
      }
      w.cur_row = e.row;
      w.cur_col = e.col;
    }
    line += static_cast<char>(b);
    echoed.push_back(e);
    put_char(w, b);
    dirty_ = true;
  }
  new_line();
  return line;
}

std::optional<double> Console::read_real() {
  return parse_typed_number(read_line());
}

std::uint8_t Console::read_key_byte() {
  refresh();
  return terminal_.read_key_byte();
}

void Console::open_output_file(const std::string& cp866_name) {
  redirect_output(cp866_name, O_TRUNC | O_NOFOLLOW);
}

void Console::create_output_file(const std::string& cp866_name) {
  // O_EXCL refuses any name that is taken, a symbolic link too (it is not followed).
  redirect_output(cp866_name, O_EXCL);
}

void Console::redirect_output(const std::string& cp866_name, int open_flags) {
  // The old file is closed first. If that or the open below throws, output_ is empty and output
  // goes to the windows again.
  if (output_) close_output_file();
  auto path = to_fs_path(cp866_name);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | open_flags, 0644);
  if (fd < 0 && errno == EEXIST) {
    PlatformError error("Не удается создать файл: файл с таким именем уже есть"_cp, 0, cp866_name);
    error.set_note("Он оставлен как был; переименуйте или удалите его"_cp);
    throw error;
  }
  if (fd < 0)
    throw PlatformError("Не удается создать файл: "_cp + system_error_text(errno), 0, cp866_name);
  output_ = std::make_unique<OutputFile>();
  output_->fd = fd;
  output_->name = cp866_name;
}

void Console::close_output_file() {
  if (!output_) return;
  // Taken out before flushing, so the redirection is over even if writing fails, and a second
  // close does nothing.
  auto out = std::move(output_);
  try {
    out->flush();
  } catch (...) {
    ::close(out->fd);
    throw;
  }
  // close can report a write error that the earlier writes did not.
  if (::close(out->fd) != 0)
    throw PlatformError("Ошибка записи в файл: "_cp + system_error_text(errno), 0, out->name);
}

bool Console::output_redirected() const {
  return output_ != nullptr;
}

void Console::compose() {
  grid_.cells.fill(Cell{' ', 0x07});
  // Later windows overwrite earlier ones, which puts the current one in front. No bounds test is
  // needed, as make_window refused windows that do not fit.
  for (const auto& w : windows_) {
    const auto& s = w->shape;
    for (int r = 0; r < s.height; ++r)
      for (int c = 0; c < s.width; ++c) grid_.at(s.row + r, s.col + c) = w->cells[r * s.width + c];
  }
  dirty_ = false;
}

const ScreenGrid& Console::grid() {
  if (dirty_) compose();
  return grid_;
}

void Console::refresh() {
  const ScreenGrid& g = grid();
  CursorPos pos{0, 0, false};
  if (!windows_.empty()) {
    const Window& w = current();
    pos.row = w.shape.row + w.inset() + w.cur_row;
    // A cursor past the edge is shown on the last text column: 20 in a 20-column window appears at
    // 19.
    pos.col = w.shape.col + w.inset() + std::min(w.cur_col, w.text_cols() - 1);
    pos.visible = true;
  }
  terminal_.present(g, pos);
}

}  // namespace vur
