#include "screen/menu/hangup_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/kb/rul_file.h"
#include "platform/platform_error.h"
#include "support/screen.h"

namespace vur {
namespace {

namespace fs = std::filesystem;

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

FactStore store_with_a_rule() {
  FactStore store;
  store.vur.add_last(Rule{"s", test::cp("д"), test::cp("двигатель не заводится"), "pos",
                          test::cp("нет искры"), "empty", "", 0.8});
  store.terminal_node.add_last(TerminalNode{test::cp("нет искры")});
  return store;
}

class HangupSave : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(HangupSave, EmptyStoreWritesNothing) {
  const FactStore store;
  EXPECT_EQ(save_after_hangup(store, {"."}), std::nullopt);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(HangupSave, WritesTheStoreIntoTheCurrentDirectory) {
  const FactStore store = store_with_a_rule();
  const auto saved = save_after_hangup(store, {"."});
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(fs::absolute(*saved), fs::absolute("vurshell-saved.rul"));
  EXPECT_EQ(file_bytes(*saved), format_facts(store));
}

TEST_F(HangupSave, NeverReplacesAnEarlierRescueAndTakesTheNextFreeNumber) {
  dir.write("vurshell-saved.rul", "first rescue");
  dir.write("vurshell-saved-1.rul", "second rescue");
  fs::create_symlink("elsewhere.rul", "vurshell-saved-2.rul");  // a dangling link counts as taken
  const FactStore store = store_with_a_rule();
  const auto saved = save_after_hangup(store, {"."});
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(fs::absolute(*saved), fs::absolute("vurshell-saved-3.rul"));
  EXPECT_EQ(file_bytes(*saved), format_facts(store));
  EXPECT_EQ(dir.read("vurshell-saved.rul"), "first rescue");
  EXPECT_EQ(dir.read("vurshell-saved-1.rul"), "second rescue");
  EXPECT_FALSE(fs::exists("elsewhere.rul"));

  // The next rescue after that one takes the number after it.
  EXPECT_EQ(fs::absolute(*save_after_hangup(store, {"."})), fs::absolute("vurshell-saved-4.rul"));
}

TEST_F(HangupSave, FallsBackToTheNextDirectory) {
  const FactStore store = store_with_a_rule();
  fs::create_directory("home");
  // A directory that cannot hold the file (root may write anywhere, so it does not exist).
  const auto saved = save_after_hangup(store, {dir.path() / "missing", dir.path() / "home"});
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, dir.path() / "home" / "vurshell-saved.rul");
  EXPECT_EQ(file_bytes(*saved), format_facts(store));
}

TEST_F(HangupSave, NoDirectoryTakesItIsAnError) {
  const FactStore store = store_with_a_rule();
  EXPECT_THROW(save_after_hangup(store, {dir.path() / "missing"}), PlatformError);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace vur
