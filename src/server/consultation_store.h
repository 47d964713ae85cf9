// Where the consultations are kept: each one's rule set and version, every input it was given in
// order with the time, and how it ended. A consultation's state is its stored inputs: replayed
// through a fresh consultation of the same rule version they give it back.
//
// The texts here are UTF-8 (keys, results) except the rule version text, which is CP866.
//
// Thread safety: every method may be called from any thread; calls are serialised.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vur::server {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class InputKind { answer, value, choice };

struct StoredInput {
  int seq = 0;  // from 1, without gaps
  InputKind kind = InputKind::answer;
  std::string key;              // the node asked (answer, choice) or the variable (value)
  std::string answer;           // answer: "yes", "no", "certainty", "why"; choice: "next", "why"
  std::optional<double> value;  // answer "certainty", or the variable's value (none: not a number)
  double time = 0;              // seconds since the epoch
};

// How a consultation ended, recorded together with the input that ended it.
struct StoredEnd {
  std::string status;   // "finished" or "stopped"
  std::string results;  // finished: the results as JSON; stopped: why
};

struct StoredConsultation {
  std::string id;
  std::string rule_set;
  std::string hash;
  std::string status;  // "open", "finished", "stopped", "cancelled", "abandoned"
  double created = 0;
  double updated = 0;
  std::string results;  // JSON, when finished
  std::vector<StoredInput> inputs;
};

class ConsultationStore {
 public:
  virtual ~ConsultationStore() = default;
  // Keeps the text of a rule version once; a second call with the same hash changes nothing.
  virtual void save_rule_version(const std::string& hash, const std::string& name,
                                 const std::string& cp866_text) = 0;
  virtual std::optional<std::string> rule_version(const std::string& hash) = 0;
  virtual void create(const StoredConsultation& consultation) = 0;
  // Committed when it returns, with the end when there is one (both or neither are stored).
  // Throws StoreError (and stores nothing) when the sequence number is not the next one.
  virtual void append_input(const std::string& id, const StoredInput& input,
                            const std::optional<StoredEnd>& end) = 0;
  virtual void set_status(const std::string& id, const std::string& status,
                          const std::string& results, double time) = 0;
  // With its inputs; none for an unknown id.
  virtual std::optional<StoredConsultation> find(const std::string& id) = 0;
  // Without their inputs, oldest first.
  virtual std::vector<StoredConsultation> with_status(const std::string& status) = 0;
};

}  // namespace vur::server
