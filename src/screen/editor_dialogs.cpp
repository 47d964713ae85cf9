/*
 * Implements the editor's three dialogs on top of one scoped popup window. Each dialog creates the
 * popup as a local object, loops or waits on read_key, and returns; the destructor then takes the
 * window away on every path, including an exception thrown while a key is awaited. Answers come
 * back as values, so the editor decides what to do with them.
 */
#include "screen/editor_dialogs.h"

#include <algorithm>
#include <cstdint>

#include "platform/cp866.h"
#include "screen/keys.h"
#include "screen/layout.h"

namespace vur {

namespace {

constexpr int kPromptWindow = win::editor_prompt;
constexpr int kMessageWindow = win::editor_message;

// A window centred on the screen for as long as the object lives; removing it (and anything left
// above it) makes the window beneath current again.
class PopupWindow {
 public:
  PopupWindow(Console& console, int number, std::uint8_t attr, const std::string& title,
              int text_rows, int text_cols)
      : console_(console), below_(console.window_ids()) {
    // The frame takes two rows and two columns. On an 80-column screen, 62 text columns give a
    // width of 64 and a left edge at column 8.
    const int height = std::min(text_rows + 2, kScreenRows);
    const int width = std::min(text_cols + 2, kScreenCols);
    console.make_window(WindowSpec{number, attr, attr, title, (kScreenRows - height) / 2,
                                   (kScreenCols - width) / 2, height, width, kDoubleFrame});
  }
  ~PopupWindow() { console_.remove_windows_except(below_); }
  PopupWindow(const PopupWindow&) = delete;
  PopupWindow& operator=(const PopupWindow&) = delete;

 private:
  Console& console_;
  std::vector<long> below_;
};

bool is_one_of(const Key& key, const std::string& cp866_letters) {
  // The kind is tested first because ch carries a character for chr keys alone.
  return key.is(KeyKind::chr) && cp866_letters.find(static_cast<char>(key.ch)) != std::string::npos;
}

}  // namespace

std::optional<std::string> ask_file_name(Console& console, const std::string& offered) {
  const std::string label = " Имя файла: "_cp;
  constexpr int kTextCols = 62;
  PopupWindow popup(console, kPromptWindow, 0x1F, " Запись файла "_cp, 1, kTextCols);
  const int field_col = static_cast<int>(label.size());
  // One column is held back for the cursor. The label is 12 bytes long, so 62 - 12 - 1 leaves 49
  // for the name; of a 60-byte name the last 49 bytes show, and the cursor stands in column 61,
  // the last one.
  const std::size_t field = static_cast<std::size_t>(kTextCols - field_col - 1);
  console.write_field(0, 0, field_col, label);
  std::string name = offered;
  for (;;) {
    // A long name shows its end, where the typing happens.
    const std::size_t shown = std::min(name.size(), field);
    console.write_field(0, field_col, static_cast<int>(field + 1),
                        name.substr(name.size() - shown));
    console.set_cursor(0, field_col + static_cast<int>(shown));
    const Key key = read_key(console);
    if (key.is(KeyKind::esc)) return std::nullopt;
    // ENTER on an empty name matches none of these tests, so the prompt just waits for another
    // key.
    if (key.is(KeyKind::cr) && !name.empty()) return name;
    if (key.is(KeyKind::bdel) && !name.empty()) name.pop_back();
    if (key.is(KeyKind::chr) && key.ch >= 0x20) name += static_cast<char>(key.ch);
  }
}

SaveChoice ask_save_changes(Console& console) {
  const std::string question = " Сохранить изменения? (Д/Н) "_cp;
  // The extra column leaves room for the cursor after the question.
  PopupWindow popup(console, kPromptWindow, 0x1F, "", 1, static_cast<int>(question.size()) + 1);
  console.write(question);
  // Both alphabets are accepted, so the answer does not depend on the keyboard layout. Other keys
  // are ignored.
  const std::string yes = "ДдYy"_cp;
  const std::string no = "НнNn"_cp;
  for (;;) {
    const Key key = read_key(console);
    if (is_one_of(key, yes)) return SaveChoice::save;
    if (is_one_of(key, no)) return SaveChoice::discard;
    if (key.is(KeyKind::esc)) return SaveChoice::keep_editing;
  }
}

void show_editor_message(Console& console, const std::vector<std::string>& lines) {
  std::vector<std::string> shown = lines;
  shown.push_back("");
  shown.push_back("Нажмите любую клавишу"_cp);
  std::size_t widest = 0;
  for (const auto& line : shown) widest = std::max(widest, line.size());
  // Two columns go to side margins and two of the screen's to the frame. A widest line of 21 gives
  // 23, raised to the minimum of 30.
  const int text_cols = static_cast<int>(std::clamp<std::size_t>(widest + 2, 30, kScreenCols - 2));
  PopupWindow popup(console, kMessageWindow, 0x4F, " ОШИБКА "_cp, static_cast<int>(shown.size()),
                    text_cols);
  for (std::size_t i = 0; i < shown.size(); ++i)
    console.write_field(static_cast<int>(i), 1, text_cols - 1, shown[i]);
  console.set_cursor(static_cast<int>(shown.size()) - 1, 0);
  // The key just dismisses the message; its value is dropped.
  read_key(console);
}

}  // namespace vur
