#include <utility>

#include "engine/kb/rul_file.h"

namespace vur {

std::shared_ptr<const RuleSet> read_rule_set(const std::string& cp866_name) {
  FactStore store;
  read_all(store, cp866_name);
  return share_rule_set(std::move(store));
}

std::shared_ptr<const RuleSet> share_rule_set(FactStore&& store) {
  // Taken before the tables move: their versions go with them, the store's start anew.
  NodeTextHashes hashes = store.take_node_text_hashes();
  return std::make_shared<const RuleSet>(std::move(static_cast<RuleTables&>(store)),
                                         std::move(hashes));
}

}  // namespace vur
