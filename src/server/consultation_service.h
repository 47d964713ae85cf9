// The consultations of one server: started over the current version of a rule set, driven one
// input at a time, each input stored before it is applied, and brought back from the store by
// replaying its inputs after a restart or once it was let go from memory.
//
// Thread safety: every method may be called from any thread. Inputs to one consultation are
// applied one at a time; of two inputs for the same step exactly one is taken.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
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
  void make_room();
  static double now();
  static std::int64_t steady_now();

  RuleCatalog& catalog_;
  ConsultationStore& store_;
  ServiceLimits limits_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<LiveConsultation>> live_;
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
