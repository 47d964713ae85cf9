/*
 * Builds the main menu screen the tests expect, as text rows and as PC colour attributes, and
 * starts the shell they are compared with. Both the rows and the attributes are worked out from
 * the same menu constants, so moving or resizing the menu there changes them together.
 */
#include "main_menu_screen.h"

#include <array>
#include <string>

namespace vur::e2e {

namespace {

// The top border is row 3, the items are rows 4 to 16 and the bottom border is row 17; the frame
// spans columns 5 to 46, with 40 cells inside.
constexpr int kMenuTop = 3;
constexpr int kMenuLeft = 5;
constexpr int kMenuWidth = 42;
constexpr int kItems = 13;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

Rows main_menu_rows() {
  // Item n is at index n - 1. With an entry too few this still compiles and leaves a null pointer
  // at the end.
  const std::array<const char*, kItems> items = {
      "О программе",
      "Справочная информация",
      "Загрузка набора правил из файла",
      "Ввод правил",
      "Просмотр загруженного множества правил",
      "Сохранение загруженного множества правил",
      "Редактирование набора правил в файле",
      "Добавление правил к выбранному набору",
      "Работа с загруженной экспертной системы",
      "Удаление правил из памяти",
      "Печать текущего набора правил",
      "Выход в DOS",
      "Окончание работы с программой.",
  };
  const std::string margin(kMenuLeft, ' ');
  const std::string line = repeat("─", kMenuWidth - 2);
  Rows rows(25, pad_row(""));
  rows[0] = pad_row(std::string(29, ' ') + "ЭКСПЕРТНАЯ ОБОЛОЧКА VUR");
  rows[kMenuTop] = pad_row(margin + "┌" + line + "┐");
  for (int i = 0; i < kItems; ++i)
    rows[kMenuTop + 1 + i] = pad_row(margin + "│" + pad_row(items[i], kMenuWidth - 2) + "│");
  rows[kMenuTop + kItems + 1] = pad_row(margin + "└" + line + "┘");
  rows[24] = pad_row(" Выбор опции ↑ ↓" + std::string(9, ' ') + "выполнить:ENTER" +
                     std::string(17, ' ') + "выход:ESC");
  return rows;
}

// With item 1 highlighted, row 4 gives 0x17 in columns 6 to 45, while its borders in columns 5 and
// 46 keep 0x71.
int main_menu_attribute(int row, int col, int highlighted_item) {
  if (row == 0 || row == 24) return 0x1E;
  const bool in_menu = row >= kMenuTop && row <= kMenuTop + kItems + 1 && col >= kMenuLeft &&
                       col < kMenuLeft + kMenuWidth;
  if (!in_menu) return 0x34;
  const bool on_item_text = col > kMenuLeft && col < kMenuLeft + kMenuWidth - 1;
  return row == kMenuTop + highlighted_item && on_item_text ? 0x17 : 0x71;
}

// The two orders swap the red and blue bits; the brightness bit is kept. PC 1 becomes 4, and PC 9
// becomes 4 + 8 = 12.
int ansi_of_pc(int pc_colour) {
  constexpr std::array<int, 8> ansi = {0, 4, 2, 6, 1, 5, 3, 7};
  return ansi[pc_colour & 7] + (pc_colour & 8);
}

std::unique_ptr<TmuxSession> start_shell(TmuxSession::Options options) {
  return std::make_unique<TmuxSession>(std::vector<std::string>{VUR_SHELL_BINARY}, options);
}

}  // namespace vur::e2e
