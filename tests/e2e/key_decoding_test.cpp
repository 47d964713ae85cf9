// Keys pressed in a real terminal reach the program as DOS key bytes. A probe program built on
// the curses terminal shows the bytes of each key it reads as "<n>: <byte> [<scan>]".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tmux_session.h"

namespace vur::e2e {
namespace {

struct KeyCase {
  std::string keys;  // tmux key name, or text typed as it stands when `literal`
  std::string bytes;
  bool literal = false;
};

const std::vector<KeyCase>& key_cases() {
  static const std::vector<KeyCase> cases = {
      {"F1", "0 59"},
      {"F10", "0 68"},
      {"S-F1", "0 84"},
      {"S-F10", "0 93"},
      {"C-F1", "0 94"},
      {"C-F10", "0 103"},
      {"Up", "0 72"},
      {"Down", "0 80"},
      {"Left", "0 75"},
      {"Right", "0 77"},
      {"PPage", "0 73"},
      {"NPage", "0 81"},
      {"Home", "0 71"},
      {"End", "0 79"},
      {"IC", "0 82"},
      {"DC", "0 83"},
      {"BTab", "0 15"},
      {"C-Left", "0 115"},
      {"C-Right", "0 116"},
      {"C-End", "0 117"},
      {"C-NPage", "0 118"},
      {"C-Home", "0 119"},
      {"C-PPage", "0 132"},
      {"Enter", "13"},
      {"Escape", "27"},
      {"Tab", "9"},
      {"BSpace", "8"},
      {"C-c", "3"},
      {"q", "113"},
      {"Ж", "134", true},
      {"ё", "241", true},
      {"№", "252", true},
      // A character without a CP866 form is dropped: the next key is the next one shown.
      {"é1", "49", true},
      // Alt with a key, and a sequence no terminal description knows, do nothing (before, their
      // leading ESC acted as the ESC key and ended the program in the main menu).
      {"\x1b"
       "a1",
       "49", true},
      {"\x1b[99~1", "49", true},
  };
  return cases;
}

class KeyDecoding : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TmuxSession::available()) << "tmux is missing: scripts/setup-deps.sh installs it";
  }
};

TEST_P(KeyDecoding, EveryKeyGivesItsDosBytes) {
  TmuxSession::Options options;
  options.term = GetParam();
  TmuxSession tmux({VUR_KEY_PROBE_BINARY}, options);
  ASSERT_TRUE(tmux.wait_for_row(0, "ready")) << tmux.dump();
  int count = 0;
  for (const auto& c : key_cases()) {
    if (c.literal)
      tmux.send_text(c.keys);
    else
      tmux.send_keys({c.keys});
    const std::string expected = std::to_string(++count) + ": " + c.bytes;
    EXPECT_TRUE(tmux.wait_for_row(0, expected))
        << c.keys << ": expected " << expected << ", got " << tmux.rows()[0];
    count = std::stoi(tmux.rows()[0]);  // one lost or extra key does not spoil the rest
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyDecoding,
                         ::testing::Values("tmux-256color", "xterm-256color"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('-'));
                         });

}  // namespace
}  // namespace vur::e2e
