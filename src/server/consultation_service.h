// The consultations of one server: started over the current version of a rule set, driven one
// input at a time, each input stored before it is applied, and brought back from the store by
// replaying its inputs after a restart or once it was let go from memory.
//
// Thread safety: every method may be called from any thread. Inputs to one consultation are
// applied one at a time; of two inputs for the same step exactly one is taken.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/consultation_engine.h"
#include "server/consultation_store.h"
#include "server/rule_catalog.h"

namespace vur::server {

struct ServiceLimits {
  std::size_t max_open = 1000;  // consultations held in memory at once
  std::chrono::milliseconds idle_timeout{std::chrono::minutes(30)};
  EngineLimits engine{0, 5'000'000};
};

// An input for the open step.
struct Input {
  InputKind kind = InputKind::answer;
  NodeAnswer answer;                           // answer
  std::optional<double> value;                 // value
  FormulaChoice choice = FormulaChoice::next;  // choice
  bool why = false;  // {"why": true}: answer why or choice why, whichever is open
};

// A consultation held in memory. Its members are read and changed under its mutex only.
struct LiveConsultation {
  std::mutex mutex;
  std::string id;
  std::shared_ptr<const RuleVersion> version;
  std::unique_ptr<Consultation> engine;
  std::vector<StoredInput> inputs;
  std::string status = "open";
  std::string error;    // stopped: why (UTF-8)
  std::string results;  // finished: the results as JSON
  double created = 0;
  std::atomic<std::int64_t> last_use{0};  // steady clock, nanoseconds
  bool dropped = false;  // let go after a failed store: the store's copy is the one to use
};

// A consultation locked for one request.
class Held {
 public:
  Held(std::shared_ptr<LiveConsultation> c) : c_(std::move(c)), lock_(c_->mutex) {}
  LiveConsultation* operator->() const { return c_.get(); }
  LiveConsultation& operator*() const { return *c_; }

 private:
  std::shared_ptr<LiveConsultation> c_;
  std::unique_lock<std::mutex> lock_;
};

// The consultations held in memory, by id. The ids are spread over shards with a lock each, so
// that the requests of different consultations seldom wait for one another. Thread safety: every
// method may be called from any thread; none waits for another lock while it holds a shard's
// (erase_if's `pick` may only try one).
class LiveTable {
 public:
  std::shared_ptr<LiveConsultation> find(const std::string& id) const;
  // The one held under c's id if there is one already; else c, now held.
  std::shared_ptr<LiveConsultation> insert(const std::shared_ptr<LiveConsultation>& c);
  // Lets go of the one held under `id` (only when it is `only`, if given) and returns it, so that
  // it is taken apart outside the shard's lock; none when there was none.
  std::shared_ptr<LiveConsultation> erase(const std::string& id,
                                          const LiveConsultation* only = nullptr);
  // Lets go of every one `pick` chooses (called with the shard's lock held, so it must not wait
  // for a lock) and returns them.
  template <class Pick>
  std::vector<std::shared_ptr<LiveConsultation>> erase_if(Pick pick) {
    std::vector<std::shared_ptr<LiveConsultation>> out;
    for (Shard& shard : shards_) {
      std::lock_guard lock(shard.mutex);
      for (auto it = shard.map.begin(); it != shard.map.end();) {
        if (pick(*it->second)) {
          out.push_back(std::move(it->second));
          it = shard.map.erase(it);
        } else {
          ++it;
        }
      }
    }
    return out;
  }

 private:
  static constexpr std::size_t kShards = 64;
  struct alignas(64) Shard {
    mutable std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<LiveConsultation>> map;
  };
  Shard& shard(const std::string& id) const;

  mutable std::array<Shard, kShards> shards_;
};

class ConsultationService {
 public:
  ConsultationService(RuleCatalog& catalog, ConsultationStore& store, ServiceLimits limits);
  ~ConsultationService();
  ConsultationService(const ConsultationService&) = delete;
  ConsultationService& operator=(const ConsultationService&) = delete;

  RuleCatalog& catalog() { return catalog_; }

  // Throws ApiError: 404 unknown rule set, 503 too many open consultations or a store failure.
  Held start(const std::string& rule_set);
  // Throws ApiError 404 for an id never seen, 410 for one abandoned.
  Held find(const std::string& id);
  // Applies the input at step `step` (the number of inputs taken so far). Throws ApiError 409
  // when the consultation is over, the step is not the current one or the input does not fit.
  void give(Held& c, int step, const Input& input);
  void cancel(Held& c);

  // Lets go of the consultations idle for longer than the limit (open ones are then kept as
  // abandoned). Called by a thread of the service every second.
  void expire_idle();
  std::size_t open_count() const;

 private:
  std::shared_ptr<LiveConsultation> resume(const StoredConsultation& stored);
  void apply(LiveConsultation& c, const StoredInput& input);
  void settle(LiveConsultation& c, double time);
  static std::optional<StoredEnd> ending(const LiveConsultation& c);
  void forget(LiveConsultation& c);
  void ended(const LiveConsultation& c);
  // Takes one of the places for a consultation in memory, letting go of one that is over when
  // all are taken; throws ApiError 503 when none is over.
  void make_room();
  // Lets go of the one held under `id` (only when it is `only`, if given) and gives its place
  // back.
  void let_go(const std::string& id, const LiveConsultation* only = nullptr);
  static double now();
  static std::int64_t steady_now();

  RuleCatalog& catalog_;
  ConsultationStore& store_;
  ServiceLimits limits_;
  LiveTable live_;
  // The places taken in memory: those held in live_, and those about to be put there.
  std::atomic<std::size_t> places_{0};
  std::mutex mutex_;                      // for the two below
  std::deque<std::string> ended_;         // ids of those held that are over, oldest end first
  std::set<std::string> saved_versions_;  // rule versions known to be in the store

  std::mutex sweep_mutex_;
  std::condition_variable sweep_wake_;
  bool stopping_ = false;
  std::thread sweeper_;
};

// A random consultation id: 32 hexadecimal digits (128 bits).
std::string random_id();
bool looks_like_id(const std::string& text);
// The results of a finished consultation as JSON text (UTF-8).
std::string results_json(const Consultation& engine);

}  // namespace vur::server
