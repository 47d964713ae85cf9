// A store let go of at the end of a command is emptied whatever its size; a large one is kept
// for the end of the process, which the leak checker of the sanitizer build is told of.
#include <gtest/gtest.h>

#include <string>

#include "cli/store_at_exit.h"

namespace vur::cli {
namespace {

TEST(StoreAtExit, EmptiesTheStoreSmallOrLarge) {
  for (const std::size_t rules : {std::size_t{3}, kRulesLeftToProcessEnd}) {
    FactStore store;
    for (std::size_t i = 0; i < rules; ++i)
      store.vur.add_last(Rule{"s", "д", "грипп " + std::to_string(i), "pos",
                              "кашель " + std::to_string(i), "empty", "empty", 0.8});
    store.terminal_node.add_last(TerminalNode{"кашель 0"});
    leave_large_store_to_process_end(store);
    EXPECT_EQ(store.vur.size(), 0u) << rules;
    EXPECT_EQ(store.terminal_node.size(), 0u) << rules;
    store.vur.add_last(Rule{"s", "д", "грипп", "pos", "кашель", "empty", "empty", 0.5});
    EXPECT_EQ(store.vur.size(), 1u) << rules;
  }
}

}  // namespace
}  // namespace vur::cli
