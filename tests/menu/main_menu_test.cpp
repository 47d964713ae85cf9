/*
 * Runs the shell's main menu on a scripted terminal and compares screen rows and colours. Esc is
 * queued before run_shell, so the menu ends at its first key. The first recorded frame then shows
 * the menu as drawn, and the rig's grid shows what is left on the screen after the end.
 */
#include "shell/menu/main_menu.h"

#include <gtest/gtest.h>

#include "support/screen.h"

namespace vur {
namespace {

using test::pad;
using test::Rig;

TEST(MainMenu, ShowsTitleMenuAndHintAndEndsOnEsc) {
  Rig rig;
  rig.terminal.record_frames(true);
  rig.terminal.push(keys::kEsc);
  run_shell(rig.ctx);
  ASSERT_FALSE(rig.terminal.frames().empty());
  const ScreenGrid& shown = rig.terminal.frames().front();
  EXPECT_EQ(test::row_text(shown, 0),
            pad("                             ЭКСПЕРТНАЯ ОБОЛОЧКА VUR"));
  EXPECT_EQ(test::row_text(shown, 24),
            pad(" Выбор опции ↑ ↓         выполнить:ENTER                 выход:ESC"));
  EXPECT_EQ(test::row_text(shown, 4), pad("     │О программе                             │"));
  EXPECT_EQ(test::attr_at(shown, 4, 6), 0x17);
  // After the end the screen is light grey on black but for the bottom line.
  EXPECT_EQ(rig.row(4), pad(""));
  EXPECT_EQ(test::attr_at(rig.grid(), 4, 6), 0x07);
  EXPECT_EQ(rig.row(24), pad(" Выбор опции ↑ ↓         выполнить:ENTER                 выход:ESC"));
}

}  // namespace
}  // namespace vur
