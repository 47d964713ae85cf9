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
  run_shell(rig.ctx, std::string("kb.rul"));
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
    run_shell(rig.ctx, std::string(c.name));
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

}  // namespace
}  // namespace vur
