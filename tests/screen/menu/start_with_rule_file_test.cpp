// The shell started with a rule file named: loaded as the load command loads it.
#include <gtest/gtest.h>

#include "engine/kb/rul_file.h"
#include "screen/layout.h"
#include "screen/menu/main_menu.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::cp;
using test::pad;

TEST(StartWithRuleFile, TheFileIsLoadedAndReportedOnTheTitleLine) {
  test::TempDir dir;
  const std::string rules = test::fixture_bytes("kb/known_store.rul");
  dir.write("kb.rul", rules);
  test::Rig rig;
  rig.terminal.record_frames(true);
  rig.terminal.push(keys::kEsc);  // leaves at once
  run_main_menu(rig.ctx, std::string("kb.rul"));
  EXPECT_EQ(format_facts(rig.store), rules);
  // The frame of the main menu, as after "Загрузка набора правил из файла".
  const ScreenGrid& menu = rig.terminal.frames().front();
  EXPECT_EQ(test::row_text(menu, 0),
            pad(std::string(8, ' ') + " Загружены правила из файла: kb.rul"));
}

TEST(StartWithRuleFile, AFileThatCannotBeLoadedIsShownAndTheShellStartsEmpty) {
  struct Case {
    const char* name;
    const char* says;
  };
  test::TempDir dir;
  dir.write("bad.rul", test::fixture_bytes("kb/bad_third_line.rul"));
  for (const Case& c : {Case{"bad.rul", "1409"}, Case{"missing.rul", "missing.rul"}}) {
    SCOPED_TRACE(c.name);
    test::Rig rig;
    rig.terminal.record_frames(true);
    rig.terminal.push(keys::kEnter);  // closes the message
    rig.terminal.push(keys::kEsc);
    run_main_menu(rig.ctx, std::string(c.name));
    EXPECT_TRUE(rig.store.empty());
    const auto& frames = rig.terminal.frames();
    ASSERT_GE(frames.size(), 2u);
    const std::string message = test::screen_dump(frames.front());
    EXPECT_NE(message.find("ОШИБКА"), std::string::npos) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_EQ(test::row_text(frames.at(1), 0),  // the main menu after the message
              pad("                             ЭКСПЕРТНАЯ ОБОЛОЧКА VUR"));
  }
}

// The last frame that shows the error message.
ScreenGrid error_frame(const test::Rig& rig) {
  const auto& frames = rig.terminal.frames();
  for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    if (test::screen_dump(*it).find("ОШИБКА") != std::string::npos) return *it;
  ADD_FAILURE() << "no error message was shown";
  return {};
}

TEST(StartWithRuleFile, TheErrorShowsOnTheScreenTheLoadCommandShowsItOn) {
  test::TempDir dir;
  dir.write("comma.rul", test::fixture_bytes("kb/comma_decimal_second_line.rul"));

  test::Rig started;
  started.terminal.record_frames(true);
  started.terminal.push(keys::kEnter);  // closes the message
  started.terminal.push(keys::kEsc);
  run_main_menu(started.ctx, std::string("comma.rul"));

  test::Rig picked;
  picked.terminal.record_frames(true);
  picked.terminal.push(keys::kDown + keys::kDown + keys::kEnter);  // the load command
  picked.terminal.push(keys::kEnter);                              // picks comma.rul
  picked.terminal.push(keys::kEnter);                              // closes the message
  picked.terminal.push(keys::kEsc);
  run_main_menu(picked.ctx);

  EXPECT_TRUE(started.store.empty());
  const ScreenGrid on_start = error_frame(started);
  const ScreenGrid from_menu = error_frame(picked);
  for (int row = 0; row < kScreenRows; ++row)
    EXPECT_EQ(test::row_text(on_start, row), test::row_text(from_menu, row))
        << "row " << row << "\n"
        << test::screen_dump(on_start);
  EXPECT_EQ(on_start, from_menu);  // the colours too
}

}  // namespace
}  // namespace vur
