// Loading and saving in pieces where no thread can be started (a low limit of memory): the
// pieces are parsed and made on the calling thread, and the result is the one of a single thread.
#include <gtest/gtest.h>

#include <string>

#include "engine/kb/fact_store.h"
#include "engine/kb/rul_file.h"
#include "support/files.h"
#include "support/no_new_threads.h"

namespace vur {
namespace {

// Rules enough for many pieces of a few facts each, in the order a save writes them.
std::string many_rules() {
  std::string rules, terminals;
  for (int i = 0; i < 300; ++i) {
    rules += "vur(\"a\",\"\xA4\",\"hypothesis " + std::to_string(i % 7) + "\",\"pos\",\"sign " +
             std::to_string(i) + "\",\"neg\",\"sign " + std::to_string(i + 1) + "\",0.5)\r\n";
    terminals += "terminal_node(\"sign " + std::to_string(i) + "\")\r\n";
  }
  return rules + terminals;
}

TEST(RulFileWithoutThreads, PiecesAreLoadedAndSavedOnTheCallingThread) {
  test::TempDir dir;
  const std::string text = many_rules();
  dir.write("many.rul", text);
  FactStore reference;
  read_all(reference, "many.rul", LoadSplit{1, 1});
  const std::string expected = format_facts(reference, SaveSplit{1 << 20, 1});
  ASSERT_TRUE(expected == text);

  test::NoNewThreads no_threads;
  FactStore loaded;
  ASSERT_NO_THROW(read_all(loaded, "many.rul", LoadSplit{256, 4}));
  EXPECT_TRUE(format_facts(loaded, SaveSplit{1 << 20, 1}) == expected);
  // Each piece made where no thread could start needs room of its own.
  EXPECT_TRUE(format_facts(reference, SaveSplit{16, 4}) == expected);
  ASSERT_NO_THROW(write_all(reference, "saved.rul", SaveSplit{16, 4}));
  EXPECT_TRUE(dir.read("saved.rul") == expected);
}

}  // namespace
}  // namespace vur
