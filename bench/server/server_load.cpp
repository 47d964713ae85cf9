// The server under load on the loopback address: 50 and 500 clients, each doing whole
// consultations of car.rul and loan.rul with scripted answers for a fixed time, every answer
// committed to SQLite before it is acknowledged. Beside it, in the same run: the same HTTP layer
// serving a fixed JSON reply (the floor of HTTP on this machine) and the consultations driven
// in-process through the session, as `consult --protocol json` does (the floor of the engine).
// Prints answers per second and the 50th and 99th percentile latency of an answer, each as a
// ratio to the fixed reply, and the memory per open consultation.
//
// usage: [VUR_BENCH_NULL_STORE=1] [VUR_BENCH_HANDLER_TIME=1] vur_server_bench [--cpus N]
//        [--seconds S] [--examples DIR]
//        [--only PART] [--clients N]
// PART (for profiling one part alone): http, served (http without the fixed reply), engine, api
// or memory; --clients N loads with N clients only. VUR_BENCH_NULL_STORE serves the loads with a
// store that keeps nothing: what HTTP and the API cost without the commit. VUR_BENCH_HANDLER_TIME
// also prints how long an answer spent inside the API at the server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "reply_fields.h"
#include "seam/consultation_session.h"
#include "server/api.h"
#include "server/consultation_service.h"
#include "server/http_front.h"
#include "server/rule_catalog.h"
#include "server/sqlite_store.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

const std::map<std::string, Json, std::less<>> kAnswers = {{"стартер крутит", "нет"},
                                                           {"фары горят", "0.3"},
                                                           {"были просрочки", "нет"},
                                                           {"постоянная работа", "да"},
                                                           {"платеж", 30},
                                                           {"доход", 100},
                                                           {"кредит", 50},
                                                           {"залог", 100}};

// The scripted input for a need: the member of the answer's body and its value.
std::pair<const char*, Json> scripted_input(std::string_view need_type, std::string_view key) {
  if (need_type == "question") {
    auto it = kAnswers.find(key);
    return {"answer", it == kAnswers.end() ? Json("да") : it->second};
  }
  if (need_type == "variable") {
    auto it = kAnswers.find(key);
    return {"value", it == kAnswers.end() ? Json(1) : it->second};
  }
  return {"next", true};
}

Json input_for(const Json& need) {
  const std::string type = need.at("type");
  const char* key = type == "variable" ? "name" : "node";
  auto [member, value] =
      scripted_input(type, need.contains(key) ? need.at(key).get<std::string>() : "");
  return {{member, value}};
}

// The body of an answer to `fields`' open need, as the API reads it: {"answer": ..., "step": N}.
std::string answer_body(const vur::bench::ReplyFields& fields) {
  auto [member, value] = scripted_input(fields.need_type, fields.need_key);
  return std::string("{\"") + member + "\":" + value.dump() +
         ",\"step\":" + std::to_string(*fields.step) + "}";
}

struct Reply {
  int status = 0;
  std::string body;
};

// What a reply's text says, read by the reader of the few members needed; the rare text it
// leaves (an escaped string) is read as a document, whose strings `doc` then holds. Every 64th
// reply is read both ways and the two compared.
class ReplyCheck {
 public:
  std::optional<vur::bench::ReplyFields> read(const std::string& body, Json& doc) {
    auto fields = vur::bench::ReplyReader::read(body);
    const bool compare = ++count_ % kCheckEvery == 0;
    if (fields && !compare) return fields;
    doc = Json::parse(body, nullptr, false);
    if (!doc.is_object()) {
      if (fields) ++mismatches_;
      return std::nullopt;
    }
    vur::bench::ReplyFields from_doc = fields_of(doc);
    if (fields && !same(*fields, from_doc)) ++mismatches_;
    return from_doc;
  }
  std::size_t mismatches() const { return mismatches_; }

 private:
  static constexpr std::size_t kCheckEvery = 64;

  static std::string_view text(const Json& doc, const char* key) {
    auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>())
                                              : std::string_view();
  }
  static vur::bench::ReplyFields fields_of(const Json& doc) {
    vur::bench::ReplyFields f;
    f.id = text(doc, "id");
    f.status = text(doc, "status");
    f.type = text(doc, "type");
    if (auto it = doc.find("step"); it != doc.end() && it->is_number_integer())
      f.step = it->get<long long>();
    if (auto need = doc.find("need"); need != doc.end() && need->is_object()) {
      f.need_type = text(*need, "type");
      f.need_key = text(*need, need->contains("name") ? "name" : "node");
    }
    return f;
  }
  static bool same(const vur::bench::ReplyFields& a, const vur::bench::ReplyFields& b) {
    return a.id == b.id && a.status == b.status && a.step == b.step && a.type == b.type &&
           a.need_type == b.need_type && a.need_key == b.need_key;
  }

  std::size_t count_ = 0;
  std::size_t mismatches_ = 0;
};

// One kept-alive connection; it connects again when the server closed it.
class Client {
 public:
  explicit Client(int port) : port_(port) {}
  ~Client() { disconnect(); }

  // The reply, or none when the exchange failed twice.
  std::optional<Reply> exchange(const std::string& method, const std::string& path,
                                const std::string& body) {
    const std::string request = method + " " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json"
                                "\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fd_ < 0 && !connect_now()) continue;
      if (auto reply = try_exchange(request)) return reply;
      disconnect();
    }
    return std::nullopt;
  }

 private:
  bool connect_now() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval timeout{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      disconnect();
      return false;
    }
    return true;
  }
  void disconnect() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    buffer_.clear();
  }
  std::optional<Reply> try_exchange(const std::string& request) {
    if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
      return std::nullopt;
    std::size_t header_end;
    while ((header_end = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return std::nullopt;
    const std::size_t length_at = buffer_.find("Content-Length: ");
    if (length_at == std::string::npos || length_at > header_end) return std::nullopt;
    const std::size_t length = std::stoul(buffer_.substr(length_at + 16));
    while (buffer_.size() < header_end + 4 + length)
      if (!fill()) return std::nullopt;
    Reply reply;
    if (buffer_.compare(0, 9, "HTTP/1.1 ") != 0) return std::nullopt;
    reply.status = std::atoi(buffer_.c_str() + 9);
    reply.body = buffer_.substr(header_end + 4, length);
    const bool closing =
        buffer_.substr(0, header_end).find("Connection: close") != std::string::npos;
    buffer_.erase(0, header_end + 4 + length);
    if (closing) disconnect();
    return reply;
  }
  bool fill() {
    char chunk[16384];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, n);
    return true;
  }

  int port_;
  int fd_ = -1;
  std::string buffer_;
};

struct Tally {
  std::vector<double> latencies;  // seconds, of each answer (or fixed request)
  std::vector<double> starts;     // seconds, of each start of a consultation
  std::size_t failures = 0;
  std::size_t mismatches = 0;  // replies the two readers read differently
};

struct Figures {
  double starts_per_second = 0;
  double start_p50_ms = 0;
  double per_second = 0;
  double p50_ms = 0;
  double p99_ms = 0;
  std::size_t failures = 0;
  std::size_t mismatches = 0;
};

// The given percentile of durations sorted in seconds, in milliseconds; 0 for none.
double percentile_ms(const std::vector<double>& sorted, std::size_t percent) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1, sorted.size() * percent / 100)] * 1e3;
}

Figures figures_of(std::vector<Tally>& tallies, double seconds) {
  std::vector<double> all;
  std::vector<double> starts;
  Figures f;
  for (auto& t : tallies) {
    starts.insert(starts.end(), t.starts.begin(), t.starts.end());
    all.insert(all.end(), t.latencies.begin(), t.latencies.end());
    f.failures += t.failures;
    f.mismatches += t.mismatches;
  }
  std::sort(all.begin(), all.end());
  std::sort(starts.begin(), starts.end());
  f.starts_per_second = starts.size() / seconds;
  f.start_p50_ms = percentile_ms(starts, 50);
  f.per_second = all.size() / seconds;
  f.p50_ms = percentile_ms(all, 50);
  f.p99_ms = percentile_ms(all, 99);
  return f;
}

// Every client runs `work` until the time is up; returns what they measured.
template <class Work>
Figures load(int clients, double seconds, Work work) {
  std::vector<Tally> tallies(clients);
  std::atomic<bool> go{false};
  const auto deadline_of = [&] {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  };
  Clock::time_point deadline = deadline_of();
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      pthread_setname_np(pthread_self(), "load-client");
      while (!go) std::this_thread::yield();
      work(i, deadline, tallies[i]);
    });
  deadline = deadline_of();
  go = true;
  for (auto& t : threads) t.join();
  return figures_of(tallies, seconds);
}

void refused(Tally& tally, const std::optional<Reply>& reply) {
  if (tally.failures++ == 0)
    std::fprintf(stderr, "refused: %d %s\n", reply ? reply->status : 0,
                 reply ? reply->body.c_str() : "(no reply)");
}

// Every reply is checked alike for both servers: its status, and the members the next request
// needs (for the fixed reply, its status and step).
void consultations(int port, int client, Clock::time_point deadline, Tally& tally) {
  Client c(port);
  ReplyCheck check;
  Json doc;
  const char* sets[] = {R"({"rule_set":"car.rul"})", R"({"rule_set":"loan.rul"})"};
  int n = client;
  while (Clock::now() < deadline) {
    const auto begin = Clock::now();
    auto started = c.exchange("POST", "/api/consultations", sets[n++ % 2]);
    tally.starts.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
    auto fields = started && started->status == 201 ? check.read(started->body, doc) : std::nullopt;
    if (!fields || fields->id.empty() || !fields->step) {
      refused(tally, started);
      continue;
    }
    const std::string id(fields->id);
    bool open = fields->status == "open";
    std::string body = open ? answer_body(*fields) : "";
    while (open && Clock::now() < deadline) {
      const auto begin = Clock::now();
      auto reply = c.exchange("POST", "/api/consultations/" + id + "/answer", body);
      const double took = std::chrono::duration<double>(Clock::now() - begin).count();
      fields = reply && reply->status == 200 ? check.read(reply->body, doc) : std::nullopt;
      if (!fields || fields->id != id || !fields->step ||
          (fields->status == "open" && fields->need_type.empty())) {
        refused(tally, reply);
        break;
      }
      tally.latencies.push_back(took);
      open = fields->status == "open";
      if (open) body = answer_body(*fields);
    }
  }
  tally.mismatches += check.mismatches();
}

void fixed_requests(int port, Clock::time_point deadline, Tally& tally) {
  Client c(port);
  ReplyCheck check;
  Json doc;
  const std::string body = R"({"answer":"да","step":0})";
  while (Clock::now() < deadline) {
    const auto begin = Clock::now();
    auto reply = c.exchange("POST", "/fixed", body);
    const double took = std::chrono::duration<double>(Clock::now() - begin).count();
    auto fields = reply && reply->status == 200 ? check.read(reply->body, doc) : std::nullopt;
    if (fields && fields->status == "open" && fields->step == 1)
      tally.latencies.push_back(took);
    else
      refused(tally, reply);
  }
  tally.mismatches += check.mismatches();
}

// The same consultations through the session in this process, one per processor.
double engine_answers_per_second(const std::filesystem::path& examples, unsigned threads,
                                 double seconds) {
  std::vector<std::shared_ptr<const vur::RuleSet>> sets;
  for (const char* name : {"car.rul", "loan.rul"})
    sets.push_back(vur::read_rule_set(vur::cp866::from_utf8((examples / name).string())));
  std::atomic<std::size_t> answers{0};
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      std::size_t mine = 0;
      for (std::size_t n = t; Clock::now() < deadline; ++n) {
        vur::ConsultationSession session(sets[n % 2]);
        const vur::Need* need = &session.start();
        while (need->kind != vur::NeedKind::finished && need->kind != vur::NeedKind::stopped) {
          Json as_json;
          if (need->kind == vur::NeedKind::question) {
            const Json input =
                input_for({{"type", "question"}, {"node", vur::cp866::to_utf8(need->node)}});
            const Json& a = input.at("answer");
            vur::NodeAnswer answer{vur::Answer::yes, 0};
            if (a == "нет") answer.kind = vur::Answer::no;
            if (a.is_string() && a != "да" && a != "нет")
              answer = {vur::Answer::certainty, std::stod(a.get<std::string>())};
            need = &session.answer(answer);
          } else if (need->kind == vur::NeedKind::variable) {
            const Json input =
                input_for({{"type", "variable"}, {"name", vur::cp866::to_utf8(need->variable)}});
            need = &session.value(input.at("value").get<double>());
          } else {
            need = &session.choose(vur::FormulaChoice::next);
          }
          ++mine;
        }
      }
      answers += mine;
    });
  for (auto& t : pool) t.join();
  return answers / seconds;
}

// How long each answer spent in Api::handle (the API's work and the wait for its commit), from the
// request threads of the server: beside the answer's whole latency at the client, what the HTTP
// exchange and the scheduling add. Each thread keeps its own list, so that timing adds no lock.
class HandlerClock {
 public:
  vur::server::ApiResponse timed(vur::server::Api& api, const vur::server::ApiRequest& request) {
    const auto begin = Clock::now();
    vur::server::ApiResponse reply = api.handle(request);
    if (request.path.ends_with("/answer"))
      mine().push_back(std::chrono::duration<double>(Clock::now() - begin).count());
    return reply;
  }
  // The 50th and 99th percentile in ms since the last call, and forgets them.
  std::pair<double, double> take() {
    std::vector<double> all;
    std::lock_guard lock(mutex_);
    for (auto& list : lists_) {
      all.insert(all.end(), list->begin(), list->end());
      list->clear();
    }
    std::sort(all.begin(), all.end());
    return {percentile_ms(all, 50), percentile_ms(all, 99)};
  }

 private:
  std::vector<double>& mine() {
    thread_local std::vector<double>* list = nullptr;
    if (list == nullptr) {
      std::lock_guard lock(mutex_);
      list = lists_.emplace_back(std::make_unique<std::vector<double>>()).get();
    }
    return *list;
  }
  // Read by take() between two loads only, when no request is under way.
  std::mutex mutex_;
  std::vector<std::unique_ptr<std::vector<double>>> lists_;
};

// A store that keeps nothing: what the API costs without the commit.
struct NullStore : vur::server::ConsultationStore {
  void save_rule_version(const std::string&, const std::string&, const std::string&) override {}
  std::optional<std::string> rule_version(const std::string&) override { return std::nullopt; }
  void create(const vur::server::StoredConsultation&) override {}
  void append_input(const std::string&, const vur::server::StoredInput&,
                    const std::optional<vur::server::StoredEnd>&) override {}
  void set_status(const std::string&, const std::string&, const std::string&, double) override {}
  std::optional<vur::server::StoredConsultation> find(const std::string&) override {
    return std::nullopt;
  }
  std::vector<vur::server::StoredConsultation> with_status(const std::string&) override {
    return {};
  }
};

// Whole consultations through Api::handle on `clients` threads, without HTTP: answers per second.
double api_answers_per_second(vur::server::ConsultationStore& store,
                              const std::filesystem::path& examples, int clients, double seconds) {
  vur::server::RuleCatalog catalog({examples / "car.rul", examples / "loan.rul"});
  vur::server::ServiceLimits limits;
  limits.max_open = 1000;
  vur::server::ConsultationService service(catalog, store, limits);
  vur::server::Api api(service, std::nullopt);
  std::vector<Tally> tallies(clients);
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      const char* sets[] = {R"({"rule_set":"car.rul"})", R"({"rule_set":"loan.rul"})"};
      ReplyCheck check;
      Json doc;
      for (int n = i; Clock::now() < deadline; ++n) {
        vur::server::ApiResponse reply = api.handle({"POST", "/api/consultations", sets[n % 2]});
        auto fields = check.read(reply.body, doc);
        if (!fields || fields->id.empty()) break;
        const std::string path = "/api/consultations/" + std::string(fields->id) + "/answer";
        while (fields && fields->status == "open" && Clock::now() < deadline) {
          reply = api.handle({"POST", path, answer_body(*fields)});
          fields = reply.status == 200 ? check.read(reply.body, doc) : std::nullopt;
          tallies[i].latencies.push_back(0);
        }
      }
    });
  for (auto& t : threads) t.join();
  return figures_of(tallies, seconds).per_second;
}

std::size_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

unsigned processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  return static_cast<unsigned>(CPU_COUNT(&set));
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  unsigned cpus = 0;
  double seconds = 3;
  std::filesystem::path examples = VUR_EXAMPLES_DIR;
  std::string only;
  std::vector<int> client_counts = {50, 500};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--cpus") cpus = static_cast<unsigned>(std::stoul(argv[i + 1]));
    if (option == "--seconds") seconds = std::stod(argv[i + 1]);
    if (option == "--examples") examples = argv[i + 1];
    if (option == "--only") only = argv[i + 1];
    if (option == "--clients") client_counts = {std::stoi(argv[i + 1])};
  }
  if (cpus != 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (unsigned c = 0; c < cpus; ++c) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
  }
  const unsigned cpu_count = processors();
  const auto runs = [&](const char* part) { return only.empty() || only == part; };

  const auto scratch =
      std::filesystem::temp_directory_path() / ("vur-server-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  {
    vur::server::SqliteStore store(std::getenv("VUR_BENCH_MEMORY_DB")
                                       ? std::string(":memory:")
                                       : (scratch / "c.sqlite").string());
    // VUR_BENCH_NULL_STORE: the served load with a store that keeps nothing, to see what the
    // commit costs beside HTTP and the API (not the figure of the server).
    NullStore none;
    const bool keep_nothing = std::getenv("VUR_BENCH_NULL_STORE") != nullptr;
    vur::server::RuleCatalog catalog({examples / "car.rul", examples / "loan.rul"});
    vur::server::ServiceLimits limits;
    limits.max_open = 20000;
    vur::server::ConsultationService service(
        catalog, keep_nothing ? static_cast<vur::server::ConsultationStore&>(none) : store, limits);
    vur::server::Api api(service, std::nullopt);
    vur::server::HttpLimits http;
    http.workers = 520;  // the library keeps one worker per open connection
    // VUR_BENCH_HANDLER_TIME: also how long each answer spent inside the API at the server.
    HandlerClock handler_clock;
    const bool time_handler = std::getenv("VUR_BENCH_HANDLER_TIME") != nullptr;
    vur::server::HttpFront front(
        time_handler ? vur::server::HttpFront::Handler([&](const vur::server::ApiRequest& request) {
          return handler_clock.timed(api, request);
        })
                     : vur::server::HttpFront::Handler([&](const vur::server::ApiRequest& request) {
                         return api.handle(request);
                       }),
        http);
    const int port = front.bind("127.0.0.1", 0);
    std::thread serving([&] { front.run(); });

    const std::string fixed_body = Json{{"status", "open"}, {"step", 1}}.dump();
    vur::server::HttpFront fixed(
        [&](const vur::server::ApiRequest&) {
          return vur::server::ApiResponse{200, "application/json; charset=utf-8", fixed_body};
        },
        http);
    const int fixed_port = fixed.bind("127.0.0.1", 0);
    std::thread fixed_serving([&] { fixed.run(); });

    std::printf("Server load, %u processors, %.0f s per run (%s)\n", cpu_count, seconds,
                keep_nothing ? "a store that keeps nothing" : "every answer committed");
    std::printf("%-8s %14s %9s %9s %9s %12s %9s %9s %9s\n", "clients", "fixed req/s", "p50 ms",
                "p99 ms", "answers/s", "x fixed", "p50 ms", "p99 ms", "p99 x");
    for (int clients : client_counts) {
      if (!runs("http") && only != "served") break;
      Figures floor;
      if (only != "served")
        floor = load(clients, seconds,
                     [&](int, Clock::time_point d, Tally& t) { fixed_requests(fixed_port, d, t); });
      const std::size_t commits_before = store.transactions();
      const Figures served = load(clients, seconds, [&](int i, Clock::time_point d, Tally& t) {
        consultations(port, i, d, t);
      });
      const std::size_t commits = store.transactions() - commits_before;
      std::printf("%-8d %14.0f %9.2f %9.2f %9.0f %12.2f %9.2f %9.2f %9.2f\n", clients,
                  floor.per_second, floor.p50_ms, floor.p99_ms, served.per_second,
                  served.per_second / floor.per_second, served.p50_ms, served.p99_ms,
                  served.p99_ms / floor.p99_ms);
      std::printf(
          "%-8s consultations started: %.0f/s, p50 %.2f ms; %.0f commits/s, %.1f writes each\n", "",
          served.starts_per_second, served.start_p50_ms, commits / seconds,
          commits == 0 ? 0.0 : (served.per_second + served.starts_per_second) * seconds / commits);
      if (time_handler) {
        const auto [p50, p99] = handler_clock.take();
        std::printf("%-8s inside the API at the server: p50 %.2f ms, p99 %.2f ms per answer\n", "",
                    p50, p99);
      }
      if (floor.mismatches + served.mismatches != 0)
        std::printf("  replies the two readers read differently: fixed %zu, consultations %zu\n",
                    floor.mismatches, served.mismatches);
      if (floor.failures + served.failures != 0) {
        // A request that found its kept-alive connection closed by the server twice in a row, or
        // a reply of another status or without the members expected.
        std::printf("  exchanges without a good reply: fixed %zu, consultations %zu\n",
                    floor.failures, served.failures);
      }
    }
    if (runs("engine")) {
      const double engine = engine_answers_per_second(examples, cpu_count, seconds);
      std::printf("engine alone (sessions in this process, %u threads): %.0f answers/s\n",
                  cpu_count, engine);
    }
    if (runs("api")) {
      vur::server::SqliteStore sqlite((scratch / "inproc.sqlite").string());
      NullStore none;
      std::printf(
          "the API in this process, 50 threads, no HTTP: %.0f answers/s committed to SQLite, "
          "%.0f with a store that keeps nothing\n",
          api_answers_per_second(sqlite, examples, 50, seconds),
          api_answers_per_second(none, examples, 50, seconds));
    }

    if (runs("memory")) {
      // 10,000 consultations of car.rul open at once, each at its first question.
      const std::size_t before = resident_bytes();
      std::vector<std::string> open;
      for (int i = 0; i < 10000; ++i) {
        auto reply = api.handle({"POST", "/api/consultations", R"({"rule_set":"car.rul"})"});
        open.push_back(reply.body);
      }
      const std::size_t after = resident_bytes();
      std::printf(
          "memory per open consultation of car.rul: %.0f bytes (10,000 open; resident set)\n",
          static_cast<double>(after - before) / 10000);
    }
    front.stop();
    fixed.stop();
    serving.join();
    fixed_serving.join();
  }
  std::filesystem::remove_all(scratch);
  return 0;
}
