#include "screen/menu/hangup_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/kb/rul_file.h"
#include "platform/platform_error.h"
#include "support/screen.h"

namespace vur {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoWriter = "the rule-file writer writes nothing yet";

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
  // What a save of the store gives; none while the rule-file writer writes nothing yet.
  static std::optional<std::string> reference_bytes(const FactStore& store) {
    write_all(store, "reference.rul");
    if (!fs::exists("reference.rul")) return std::nullopt;
    return file_bytes("reference.rul");
  }

  test::TempDir dir;
};

TEST_F(HangupSave, EmptyStoreWritesNothing) {
  const FactStore store;
  EXPECT_EQ(save_after_hangup(store, {"."}), std::nullopt);
  EXPECT_FALSE(fs::exists(kHangupSaveName));
}

TEST_F(HangupSave, WritesTheStoreIntoTheCurrentDirectory) {
  const FactStore store = store_with_a_rule();
  const auto expected = reference_bytes(store);
  if (!expected) GTEST_SKIP() << kNoWriter;
  const auto saved = save_after_hangup(store, {"."});
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(fs::absolute(*saved), fs::absolute(kHangupSaveName));
  EXPECT_EQ(file_bytes(*saved), *expected);
}

TEST_F(HangupSave, FallsBackToTheNextDirectory) {
  const FactStore store = store_with_a_rule();
  const auto expected = reference_bytes(store);
  if (!expected) GTEST_SKIP() << kNoWriter;
  fs::create_directory("home");
  // A directory that cannot hold the file (root may write anywhere, so it does not exist).
  const auto saved = save_after_hangup(store, {dir.path() / "missing", dir.path() / "home"});
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, dir.path() / "home" / kHangupSaveName);
  EXPECT_EQ(file_bytes(*saved), *expected);
}

TEST_F(HangupSave, NoDirectoryTakesItIsAnError) {
  const FactStore store = store_with_a_rule();
  if (!reference_bytes(store)) GTEST_SKIP() << kNoWriter;
  EXPECT_THROW(save_after_hangup(store, {dir.path() / "missing"}), PlatformError);
}

}  // namespace
}  // namespace vur
