/*
 * Keeps consultations in memory for quick answers and in the store as a list of inputs from which
 * they can be rebuilt. find returns the live one or lets resume replay the stored inputs; give
 * applies a new input and commits it together with any ending. places_ counts the places taken:
 * make_room takes one before an insert, and let_go or expire_idle gives it back. A background
 * thread drops idle consultations. mutex_ guards ended_ and saved_versions_, and each
 * consultation's own mutex guards its state.
 */
#include "server/consultation_service.h"

#include <sys/random.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/cp866.h"
#include "platform/real_text.h"
#include "server/api_error.h"

namespace vur::server {

namespace {

// Reads back the answer names kept in StoredInput. For an unknown name it returns none, which
// apply reports as a StoreError.
std::optional<Answer> answer_from(const std::string& name) {
  if (name == "yes") return Answer::yes;
  if (name == "no") return Answer::no;
  if (name == "certainty") return Answer::certainty;
  if (name == "why") return Answer::why;
  return std::nullopt;
}

[[noreturn]] void not_open(const std::string& what) {
  throw ApiError(409, what);
}

// The stored form of an input for the open step; throws ApiError 409 when it does not fit.
StoredInput stored_form(const Step& step, const Input& input) {
  // Changes nothing in the consultation, so an input that does not fit the open step is refused
  // with the question still open.
  StoredInput out;
  switch (step.kind) {
    case StepKind::question:
      if (input.kind != InputKind::answer && !input.why)
        not_open("открыт вопрос об условии, а не о значении переменной");
      out.kind = InputKind::answer;
      out.key = cp866::to_utf8(step.node);
      out.answer = answer_name(input.why ? Answer::why : input.answer.kind);
      // Only a certainty carries a number; yes, no and WHY are stored without one, and apply
      // passes the engine 0 for them.
      if (!input.why && input.answer.kind == Answer::certainty) out.value = input.answer.certainty;
      return out;
    case StepKind::variable:
      if (input.kind != InputKind::value) not_open("открыт вопрос о значении переменной");
      out.kind = InputKind::value;
      out.key = cp866::to_utf8(step.variable);
      out.answer = "value";
      // May be none. It is stored all the same, so that a replay gives the engine the same answer
      // without a number.
      out.value = input.value;
      return out;
    case StepKind::formula_choice:
      if (input.kind != InputKind::choice && !input.why)
        not_open("ожидается ДАЛЬШЕ или ПОЧЕМУ после оценки формулы");
      out.kind = InputKind::choice;
      out.key = cp866::to_utf8(step.node);
      out.answer = input.why || input.choice == FormulaChoice::why ? "why" : "next";
      return out;
    case StepKind::finished:
    case StepKind::stopped:
      break;
  }
  not_open("консультация окончена");
}

}  // namespace

std::string random_id() {
  // 128 bits from the kernel's random source in one call (std::random_device would take a few
  // slow hardware draws for every digit).
  unsigned char bits[16];
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // from got and treats only errors other than EINTR as failures.
  std::size_t got = 0;
  while (got < sizeof bits) {
    const ssize_t n = getrandom(bits + got, sizeof bits - got, 0);
    if (n > 0)
      got += static_cast<std::size_t>(n);
    else if (errno != EINTR)
      throw std::system_error(errno, std::generic_category(), "getrandom");
  }
  std::string id;
  for (unsigned char b : bits) {
    // High half first: the byte 0xa7 becomes "a7". Sixteen bytes give the 32 lower-case digits
    // that looks_like_id demands.
    id += "0123456789abcdef"[b >> 4];
    id += "0123456789abcdef"[b & 15];
  }
  return id;
}

bool looks_like_id(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The text is stored as the consultation's results and later placed unquoted in the state reply,
// so it must stay a complete JSON value. A hypothesis without a certainty gets null for both
// certainty and text.
std::string results_json(const Consultation& engine) {
  nlohmann::json results = nlohmann::json::array();
  for (const HypothesisResult& r : engine.results()) {
    results.push_back(
        {{"hypothesis", cp866::to_utf8(r.hypothesis)},
         {"certainty", r.certainty ? nlohmann::json(*r.certainty) : nlohmann::json()},
         {"text", r.certainty ? nlohmann::json(real_to_text(*r.certainty)) : nlohmann::json()}});
  }
  return results.dump();
}

ConsultationService::ConsultationService(RuleCatalog& catalog, ConsultationStore& store,
                                         ServiceLimits limits)
    : catalog_(catalog), store_(store), limits_(limits) {
  // What was idle for too long before this start is abandoned now; the rest is resumed when it
  // is next asked for.
  const double cutoff = now() - std::chrono::duration<double>(limits_.idle_timeout).count();
  // Wall-clock time is used here because the stored times come from earlier runs; steady_now
  // values are compared only within one process.
  for (const StoredConsultation& c : store_.with_status("open"))
    if (c.updated < cutoff) store_.set_status(c.id, "abandoned", "", now());
  sweeper_ = std::thread([this] {
    std::unique_lock lock(sweep_mutex_);
    // wait_for returns the predicate's value: false after a second without a stop, which runs a
    // sweep, and true once stopping_ is set, which ends the thread.
    while (!sweep_wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; })) {
      // Unlocked during the sweep, so that the destructor can set stopping_ without waiting for
      // the store. An exception leaving this thread would end the process, hence the catch.
      lock.unlock();
      try {
        expire_idle();
      } catch (const std::exception&) {
        // A store that fails now is tried again at the next sweep.
      }
      lock.lock();
    }
  });
}

ConsultationService::~ConsultationService() {
  {
    // Set under the mutex so that the sweeper cannot check stopping_, miss the change and then
    // sleep through the notification. The join afterwards waits for a sweep in progress, which
    // still uses the members.
    std::lock_guard lock(sweep_mutex_);
    stopping_ = true;
  }
  sweep_wake_.notify_all();
  sweeper_.join();
}

double ConsultationService::now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::int64_t ConsultationService::steady_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Counts places, not statuses: a consultation that has ended still counts until it is let go.
std::size_t ConsultationService::open_count() const {
  return places_.load();
}

LiveTable::Shard& LiveTable::shard(const std::string& id) const {
  return shards_[std::hash<std::string>{}(id) % kShards];
}

std::shared_ptr<LiveConsultation> LiveTable::find(const std::string& id) const {
  Shard& s = shard(id);
  std::lock_guard lock(s.mutex);
  auto found = s.map.find(id);
  return found == s.map.end() ? nullptr : found->second;
}

// emplace leaves an existing entry alone, so the caller must compare the returned pointer with its
// own to learn whether it was inserted.
std::shared_ptr<LiveConsultation> LiveTable::insert(const std::shared_ptr<LiveConsultation>& c) {
  Shard& s = shard(c->id);
  std::lock_guard lock(s.mutex);
  return s.map.emplace(c->id, c).first->second;
}

// With only given, the entry goes just when it is that very object, so a newer one brought back
// under the same id stays. The pointer is moved out so that the consultation is not destroyed
// under the shard's lock.
std::shared_ptr<LiveConsultation> LiveTable::erase(const std::string& id,
                                                   const LiveConsultation* only) {
  Shard& s = shard(id);
  std::lock_guard lock(s.mutex);
  auto found = s.map.find(id);
  if (found == s.map.end() || (only && found->second.get() != only)) return nullptr;
  auto c = std::move(found->second);
  s.map.erase(found);
  return c;
}

// Takes one place for the caller, who must insert a consultation or give the place back.
void ConsultationService::make_room() {
  for (;;) {
    std::size_t taken = places_.load();
    // A failed exchange reloads taken, and the limit is tested again. With a limit of 100 and 99
    // taken, two threads may both try; one makes it 100, the other sees 100 and goes on to let an
    // ended one go.
    while (taken < limits_.max_open)
      if (places_.compare_exchange_weak(taken, taken + 1)) return;
    // Consultations that are over can be brought back from the store at any time: let go of the
    // one that ended first. (An id may stand here more than once, or for one let go already.)
    std::string oldest;
    {
      std::lock_guard lock(mutex_);
      if (ended_.empty())
        throw ApiError(503, "слишком много открытых консультаций, попробуйте позже");
      oldest = std::move(ended_.front());
      ended_.pop_front();
    }
    // The freed place is not reserved, as another thread may take it first, so the loop tries
    // again. Each round removes one id from ended_, and an empty ended_ gives 503.
    let_go(oldest);
  }
}

void ConsultationService::let_go(const std::string& id, const LiveConsultation* only) {
  // Taken apart here, after the shard's lock is given back.
  if (auto c = live_.erase(id, only)) places_.fetch_sub(1);
}

// Pre: c is no longer open.
void ConsultationService::ended(const LiveConsultation& c) {
  std::lock_guard lock(mutex_);
  ended_.push_back(c.id);
}

Held ConsultationService::start(const std::string& rule_set) {
  auto version = catalog_.current(rule_set);
  if (!version) throw ApiError(404, "нет набора правил " + rule_set);
  auto c = std::make_shared<LiveConsultation>();
  c->id = random_id();
  c->version = version;
  c->created = now();
  c->last_use = steady_now();
  // Held before the insert, so the consultation is already in use when it can first be seen in the
  // table, before its engine exists.
  Held held(c);
  make_room();
  live_.insert(c);
  bool version_saved = false;
  {
    std::lock_guard lock(mutex_);
    version_saved = saved_versions_.count(version->hash) != 0;
  }
  try {
    if (!version_saved) store_.save_rule_version(version->hash, version->name, version->text);
    store_.create({c->id, rule_set, version->hash, "open", c->created, c->created, "", {}});
  } catch (const StoreError&) {
    let_go(c->id, c.get());
    throw ApiError(503, "хранилище консультаций недоступно");
  }
  // Noted only after the store has accepted both writes, so a version whose saving failed is saved
  // again at the next start.
  if (!version_saved) {
    std::lock_guard lock(mutex_);
    saved_versions_.insert(version->hash);
  }
  c->engine = version->book->open(limits_.engine);
  c->engine->start();
  // A rule set may finish without asking anything; settle then records the end before the first
  // reply.
  settle(*c, c->created);
  return held;
}

Held ConsultationService::find(const std::string& id) {
  if (!looks_like_id(id)) throw ApiError(404, "нет такой консультации");
  if (auto c = live_.find(id)) {
    Held held(c);
    // One let go while this request waited for it is brought back from the store below.
    if (!held->dropped) {
      c->last_use = steady_now();
      return held;
    }
  }
  std::optional<StoredConsultation> stored;
  try {
    stored = store_.find(id);
  } catch (const StoreError&) {
    throw ApiError(503, "хранилище консультаций недоступно");
  }
  if (!stored) throw ApiError(404, "нет такой консультации");
  // Only abandoned consultations are refused; finished, stopped and cancelled ones are brought
  // back by resume.
  if (stored->status == "abandoned") throw ApiError(410, "консультация закрыта за давностью");
  return Held(resume(*stored));
}

std::shared_ptr<LiveConsultation> ConsultationService::resume(const StoredConsultation& stored) {
  auto c = std::make_shared<LiveConsultation>();
  c->id = stored.id;
  c->created = stored.created;
  c->last_use = steady_now();
  // Another request may have brought it back meanwhile.
  if (auto found = live_.find(stored.id)) return found;
  // Locked before the insert, so that a request finding it in the table waits until the replay is
  // done.
  std::unique_lock hold(c->mutex);
  make_room();
  // Another request inserted the same id first: the place just taken is given back, and that
  // request's consultation is used.
  if (auto found = live_.insert(c); found != c) {
    places_.fetch_sub(1);
    hold.unlock();
    return found;
  }
  try {
    // Looked up by hash, not as the current version of the name, because the inputs fit only the
    // rules they were given for. The store's text serves when the catalog lacks that version.
    c->version = catalog_.version(stored.hash);
    if (!c->version) {
      auto text = store_.rule_version(stored.hash);
      if (!text) throw StoreError("the rule version is not stored");
      c->version = catalog_.adopt(stored.rule_set, *text);
    }
    c->engine = c->version->book->open(limits_.engine);
    c->engine->start();
    // Replayed in the order given, through the same apply that a new input uses, and without
    // storing them again.
    for (const StoredInput& input : stored.inputs) {
      apply(*c, input);
      c->inputs.push_back(input);
    }
  } catch (const std::exception& error) {
    let_go(c->id, c.get());
    throw ApiError(503, std::string("консультацию не удалось восстановить: ") + error.what());
  }
  // A cancellation is no input, so the replay cannot reproduce it and it is set from the stored
  // status. The other endings are read off the replayed engine by settle.
  if (stored.status == "cancelled") {
    c->engine->cancel();
    c->status = "cancelled";
    ended(*c);
  } else {
    settle(*c, now());
  }
  hold.unlock();
  return c;
}

void ConsultationService::apply(LiveConsultation& c, const StoredInput& input) {
  Consultation& engine = *c.engine;
  const StepKind kind = engine.step().kind;
  if (input.kind == InputKind::answer && kind == StepKind::question) {
    const auto answer = answer_from(input.answer);
    if (!answer) throw StoreError("a stored answer of no known kind");
    engine.answer({*answer, input.value.value_or(0)});
  } else if (input.kind == InputKind::value && kind == StepKind::variable) {
    engine.value(input.value);
  } else if (input.kind == InputKind::choice && kind == StepKind::formula_choice) {
    // A WHY after a formula is stored with kind choice, so it is told from next by its answer
    // text.
    engine.choose(input.answer == "why" ? FormulaChoice::why : FormulaChoice::next);
  } else {
    throw StoreError("a stored input that does not fit its step");
  }
}

// Records how the consultation ended once it has.
void ConsultationService::settle(LiveConsultation& c, double time) {
  // Serves start and resume, where no new input is stored. give does this work itself, as its end
  // is committed with the input.
  if (c.status != "open") return;
  if (auto end = ending(c)) {
    c.status = end->status;
    ended(c);
    (c.status == "stopped" ? c.error : c.results) = end->results;
    store_.set_status(c.id, end->status, end->results, time);
  }
}

// How the consultation ended, if its last input ended it.
std::optional<StoredEnd> ConsultationService::ending(const LiveConsultation& c) {
  const Step& step = c.engine->step();
  if (step.kind == StepKind::finished) return StoredEnd{"finished", results_json(*c.engine)};
  if (step.kind == StepKind::stopped) return StoredEnd{"stopped", cp866::to_utf8(step.error)};
  return std::nullopt;
}

// Pre: the caller holds c. Requests already waiting for it see dropped once they get it, and find
// turns to the store.
void ConsultationService::forget(LiveConsultation& c) {
  c.dropped = true;
  let_go(c.id, &c);
}

void ConsultationService::give(Held& c, int step, const Input& input) {
  if (c->status != "open") not_open("консультация окончена");
  // Guards against an answer sent twice: if step 3 arrives again after it was taken, inputs.size()
  // is 4 and the second gets 409.
  if (step != static_cast<int>(c->inputs.size()))
    not_open("этот вопрос уже не открыт: ответ на него уже получен");
  StoredInput stored = stored_form(c->engine->step(), input);
  stored.seq = step + 1;
  stored.time = now();
  // Applied before it is stored, so that the input and the end it brings are one commit. Should
  // the store fail, the consultation in memory is one input ahead of the store: it is let go,
  // and the next request brings it back from the store.
  std::optional<StoredEnd> end;
  try {
    apply(*c, stored);
    end = ending(*c);
    store_.append_input(c->id, stored, end);
  } catch (const StoreError&) {
    forget(*c);
    throw ApiError(503, "ответ не удалось сохранить, повторите его");
  } catch (...) {
    forget(*c);
    throw;
  }
  // Added only after the commit, since its size is the step number that clients see.
  c->inputs.push_back(std::move(stored));
  if (end) {
    c->status = end->status;
    ended(*c);
    (c->status == "stopped" ? c->error : c->results) = end->results;
  }
}

void ConsultationService::cancel(Held& c) {
  if (c->status != "open") not_open("консультация окончена");
  // The store is changed first, so if it fails the consultation stays open both there and in
  // memory.
  try {
    store_.set_status(c->id, "cancelled", "", now());
  } catch (const StoreError&) {
    throw ApiError(503, "хранилище консультаций недоступно");
  }
  c->engine->cancel();
  c->status = "cancelled";
  ended(*c);
}

void ConsultationService::expire_idle() {
  // With a timeout of 60 s and a steady clock at 100 s the cutoff is 40 s: a last use at 39 s
  // goes, one at 40 s stays.
  const std::int64_t cutoff =
      steady_now() -
      std::chrono::duration_cast<std::chrono::nanoseconds>(limits_.idle_timeout).count();
  const auto idle = live_.erase_if([&](LiveConsultation& c) {
    // One a request holds now is in use, whatever its time says.
    std::unique_lock busy(c.mutex, std::try_to_lock);
    return busy.owns_lock() && c.last_use < cutoff;
  });
  places_.fetch_sub(idle.size());
  {
    std::lock_guard lock(mutex_);
    // Drops ids that are no longer live, so that ended_ does not keep growing. Shard locks are
    // taken here under mutex_, so mutex_ must never be requested while a shard's lock is held.
    std::erase_if(ended_, [&](const std::string& id) { return live_.find(id) == nullptr; });
  }
  for (auto& c : idle) {
    // The lock tried above was given back, so a request may have got in between; the status is
    // therefore read under a fresh lock. One that had already ended is only dropped from memory.
    std::lock_guard lock(c->mutex);
    if (c->status == "open") {
      c->engine->cancel();
      // A request that found it just before it was let go then gets "over" (409).
      c->status = "abandoned";
      store_.set_status(c->id, "abandoned", "", now());
    }
  }
}

}  // namespace vur::server
