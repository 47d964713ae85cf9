// The TextMate grammar installed for editors: well-formed, and every rule it includes exists.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

TEST(TextMateGrammar, IsWellFormedAndItsIncludesResolve) {
  std::ifstream in(VUR_SOURCE_DATA_DIR "/editors/textmate/rul.tmLanguage.json");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions switched off, broken JSON comes back as a discarded value, which the next line
  // turns into a plain test failure.
  const auto grammar = nlohmann::json::parse(text.str(), nullptr, false);
  ASSERT_FALSE(grammar.is_discarded());
  EXPECT_EQ(grammar["scopeName"], "source.rul");
  EXPECT_EQ(grammar["fileTypes"], nlohmann::json::array({"rul"}));
  const auto& repository = grammar["repository"];
  int includes = 0;
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
    if (node.is_object()) {
      if (node.contains("include")) {
        const std::string target = node["include"];
        // Only includes of the form #name are accepted. A failed ASSERT leaves just this call of
        // walk, and the search goes on in the other nodes.
        ASSERT_EQ(target.front(), '#') << target;
        EXPECT_TRUE(repository.contains(target.substr(1))) << target;
        ++includes;
      }
      for (const auto& [key, value] : node.items()) walk(value);
    } else if (node.is_array()) {
      for (const auto& value : node) walk(value);
    }
  };
  walk(grammar);
  // Without this the test would pass on a grammar in which the walk met no include at all.
  EXPECT_GT(includes, 0);
}

}  // namespace
