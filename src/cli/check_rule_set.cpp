#include "cli/check_rule_set.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <vector>

#include "cli/check_evidence.h"
#include "cli/check_graph.h"
#include "cli/check_nodes.h"
#include "cli/check_paths.h"
#include "cli/in_parts.h"
#include "platform/cpu_count.h"
#include "platform/memory_use.h"
#include "platform/started_tasks.h"

namespace vur::cli {

namespace {

// Runs the tasks, each writing findings of its own, on as many threads as there are processors,
// each taking the next task not yet begun: no more tasks hold their working memory at once than
// can run at once. The first task to throw stops the others from beginning.
void run_parallel(const std::vector<std::function<void()>>& tasks, bool give_back_memory) {
  const std::size_t threads =
      std::clamp<std::size_t>(usable_processors(), 1, std::max<std::size_t>(tasks.size(), 1));
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    try {
      for (std::size_t t; (t = next.fetch_add(1)) < tasks.size();) {
        tasks[t]();
        if (give_back_memory) release_free_memory();
      }
    } catch (...) {
      next = tasks.size();
      throw;
    }
  };
  std::vector<std::future<void>> running;
  running.reserve(threads - 1);
  try {
    for (std::size_t i = 1; i < threads; ++i)
      running.push_back(std::async(std::launch::async | std::launch::deferred, work));
    work();
    for (auto& r : running) r.get();
  } catch (...) {
    // No thread may outlive what it reads.
    wait_for_started(running);
    throw;
  }
}

}  // namespace

FindingsByCheck check_read_rule_set_apart(ReadRuleSet& read, const CheckScope& scope) {
  const RuleSetModel& model = read.model;
  // The findings of each check apart, joined in this order: then the report is the one the
  // checks run one after another give, whichever finishes first.
  // The checks per conclusion in this many parts of the nodes.
  constexpr std::size_t kParts = 4;
  enum Slot : std::size_t {
    dead,
    repeats,
    look_alike = repeats + kParts,
    cycles,
    blowups,
    evidence,
    hypothesis_premises = evidence + kParts,
    paths,
    futile,
    slots
  };
  std::vector<FindingList> found(slots);
  std::vector<std::function<void()>> tasks = {
      [&] {
        const LookAlikes look_alikes = find_look_alikes(model);
        std::vector<FindingList> parts(parts_for(model.rules.size()));
        in_these_parts(model.rules.size(), parts.size(),
                       [&](std::size_t part, std::size_t from, std::size_t to) {
                         find_dead_premises(model, look_alikes, from, to, parts[part]);
                       });
        for (FindingList& part : parts) found[dead].append(std::move(part));
        in_these_parts(model.nodes.size(), parts.size(),
                       [&](std::size_t part, std::size_t from, std::size_t to) {
                         find_unused_nodes(model, look_alikes, static_cast<NodeId>(from),
                                           static_cast<NodeId>(to), parts[part]);
                       });
        for (FindingList& part : parts) found[dead].append(std::move(part));
        find_look_alike_nodes(model, look_alikes, found[look_alike]);
      },
      [&] { find_cycles(model, found[cycles]); },
      [&] { find_evaluation_blowups(model, found[blowups]); },
  };
  const std::vector<NodeId> bounds = model.parts_by_rules(kParts);
  auto part_from = [&bounds](std::size_t part) { return bounds[part]; };
  if (!scope.evidence) {
    for (std::size_t part = 0; part < kParts; ++part)
      tasks.push_back([&, part] {
        const auto slot = static_cast<Slot>(repeats + part);
        find_duplicate_rules(model, part_from(part), part_from(part + 1), part + 1 == kParts,
                             found[slot]);
      });
  } else {
    // The repeats and the evidence read the same rules of each conclusion: taken turn about over
    // a few hundred nodes at a time, the second finds them in the cache.
    constexpr NodeId kNodesAtATime = 512;
    for (std::size_t part = 0; part < kParts; ++part)
      tasks.push_back([&, part] {
        const NodeId end = part_from(part + 1);
        for (NodeId from = part_from(part); from < end;) {
          const NodeId to = end - from > kNodesAtATime ? from + kNodesAtATime : end;
          find_duplicate_rules(model, from, to, false, found[repeats + part]);
          find_conclusion_anomalies(model, from, to, found[evidence + part]);
          from = to;
        }
        // The rules of unknown kinds, which conclude no node, come after all the nodes' repeats.
        if (part + 1 == kParts) find_duplicate_rules(model, end, end, true, found[repeats + part]);
      });
    tasks.push_back([&] { find_hypothesis_premises(model, found[hypothesis_premises]); });
    tasks.push_back([&] { find_repeated_paths(model, found[paths]); });
    tasks.push_back([&] { find_futile_questions(model, found[futile]); });
  }
  // A small rule set's checks hold too little to be worth it.
  constexpr std::size_t kManyRules = 100'000;
  run_parallel(tasks, scope.give_back_memory && model.rules.size() >= kManyRules);
  FindingsByCheck apart;
  apart.checks.reserve(found.size() + 1);
  apart.checks.push_back(std::move(read.findings));
  for (FindingList& f : found) {
    apart.checks.push_back(std::move(f));
  }
  apart.put_in_line_order();
  return apart;
}

void FindingsByCheck::put_in_line_order() {
  // The lists sorted side by side: a list is sorted on its own, and most are sorted already.
  const std::size_t parts =
      std::clamp<std::size_t>(usable_processors(), 1, std::max<std::size_t>(checks.size(), 1));
  in_these_parts(checks.size(), parts, [&](std::size_t, std::size_t from, std::size_t to) {
    for (std::size_t c = from; c < to; ++c) checks[c].sort_by_line();
  });
  std::size_t total = 0;
  long last_line = 0;
  for (const FindingList& list : checks) {
    total += list.size();
    if (!list.empty()) last_line = std::max(last_line, list.view(list.size() - 1).line);
  }
  order_.clear();
  // Among findings of one line, the earlier check's come first. When the lines are not many
  // more than the findings, the findings are dealt out by line, check by check: two passes
  // and no comparison.
  const auto lines = static_cast<std::size_t>(last_line) + 1;
  if (lines <= 8 * total + 1024) {
    std::vector<std::uint32_t> first(lines + 1, 0);
    for (const FindingList& list : checks)
      for (std::size_t i = 0; i < list.size(); ++i) ++first[list.view(i).line + 1];
    for (std::size_t l = 1; l <= lines; ++l) first[l] += first[l - 1];
    order_.resize(total);
    for (std::size_t c = 0; c < checks.size(); ++c)
      for (std::size_t i = 0; i < checks[c].size(); ++i)
        order_[first[checks[c].view(i).line]++] = {static_cast<std::uint32_t>(c),
                                                   static_cast<std::uint32_t>(i)};
    return;
  }
  // Else merged: the lists that still have findings, in check order, each with the line of its
  // next one.
  struct Head {
    std::uint32_t check;
    std::uint32_t next;
    long line;
  };
  std::vector<Head> heads;
  for (std::size_t c = 0; c < checks.size(); ++c)
    if (!checks[c].empty())
      heads.push_back({static_cast<std::uint32_t>(c), 0, checks[c].view(0).line});
  order_.reserve(total);
  while (!heads.empty()) {
    std::size_t best = 0;
    for (std::size_t h = 1; h < heads.size(); ++h)
      if (heads[h].line < heads[best].line) best = h;
    Head& head = heads[best];
    const FindingList& list = checks[head.check];
    // The findings of the best list up to the next line some other list has.
    long bound = std::numeric_limits<long>::max();
    for (std::size_t h = 0; h < heads.size(); ++h)
      if (h != best) bound = std::min(bound, heads[h].line + (h < best ? 0 : 1));
    // Of lists before best, a finding on the same line goes first: the bound is that line.
    do {
      order_.push_back({head.check, head.next++});
    } while (head.next < list.size() && list.view(head.next).line < bound);
    if (head.next == list.size())
      heads.erase(heads.begin() + static_cast<std::ptrdiff_t>(best));
    else
      head.line = list.view(head.next).line;
  }
}

Findings check_read_rule_set(ReadRuleSet& read, const CheckScope& scope) {
  return check_read_rule_set_apart(read, scope).take_all();
}

Findings FindingsByCheck::take_all() {
  // Most texts of a large rule set are made here, from the model: in parts on several threads.
  // The lists hold little beside the values made (the texts they keep are few), so they are let
  // go of at the end.
  Findings out(order_.size());
  in_parts(order_.size(), [&](std::size_t, std::size_t from, std::size_t to) {
    std::string room;
    for (std::size_t k = from; k < to; ++k) {
      const auto [c, i] = order_[k];
      const FindingView f = checks[c].view(i);
      out[k] = {f.line, f.severity, std::string(checks[c].text(i, room))};
    }
  });
  checks.clear();
  order_.clear();
  return out;
}

Findings check_rule_text(std::string_view text) {
  ReadRuleSet read = read_rule_set(text);
  return check_read_rule_set(read);
}

Findings check_rule_bytes(std::string_view bytes) {
  ReadRuleSet read = read_rule_bytes(bytes);
  return check_read_rule_set(read);
}

}  // namespace vur::cli
