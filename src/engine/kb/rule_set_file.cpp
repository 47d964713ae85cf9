#include <utility>

#include "engine/kb/rul_file.h"

namespace vur {

std::shared_ptr<const RuleSet> read_rule_set(const std::string& cp866_name) {
  FactStore store;
  read_all(store, cp866_name);
  return share_rule_set(std::move(store));
}

std::shared_ptr<const RuleSet> share_rule_set(FactStore&& store) {
  return std::make_shared<const RuleSet>(std::move(static_cast<RuleTables&>(store)));
}

}  // namespace vur
