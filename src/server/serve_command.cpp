/*
 * Turns the words after "serve" into either a one-off export of finished consultations or a
 * running HTTP server, and every failure caught on the way into an exit status. run_serve parses
 * and checks the options, then opens the store for an export or calls serve. There the catalog and
 * the store are handed to the service, the service to the API and the API to the HTTP front; as
 * locals they are destroyed in reverse, so none outlives what it was given. The calling thread
 * stays in front.run() while a second thread waits for a stop signal and ends that run.
 */
#include "server/serve_command.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <thread>

#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"
#include "server/api.h"
#include "server/case_export.h"
#include "server/consultation_service.h"
#include "server/http_front.h"
#include "server/rule_catalog.h"
#include "server/sqlite_store.h"

namespace vur::server {

namespace {

constexpr int kUsageError = 2;

struct ServeOptions {
  std::vector<std::string> files;
  std::string listen = "127.0.0.1:8080";
  // Empty means default_db(), which is called only once a store is about to be opened, so --help
  // or a bad option creates no directory.
  std::string db;
  // Not empty selects the export instead of the server.
  std::string export_dir;
  std::size_t max_open = 1000;
  double idle_minutes = 30;
  std::size_t max_body = 64 * 1024;
  std::size_t max_evaluations = 5'000'000;
  std::size_t max_memory_mb = 64;
  std::size_t workers = 256;
};

// $XDG_STATE_HOME/vurshell/consultations.sqlite, or the same below ~/.local/state.
std::string default_db() {
  std::filesystem::path base;
  // A relative XDG_STATE_HOME is passed over and HOME tried instead, as the XDG convention asks.
  // With only HOME=/home/u set, the result is /home/u/.local/state/vurshell/consultations.sqlite.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && *home != '\0') {
    base = std::filesystem::path(home) / ".local" / "state";
  } else {
    return "vurshell-consultations.sqlite";
  }
  // SQLite creates a database file but not the directories above it. Existing ones are no error; a
  // failure throws and reaches run_serve's handler as status 1.
  std::filesystem::create_directories(base / "vurshell");
  return (base / "vurshell" / "consultations.sqlite").string();
}

// The current directory is tried first, then data_dirs in their order, and the first file that
// opens wins. None at all is no error: the API is then given an empty optional.
std::optional<std::string> read_help(const std::vector<std::filesystem::path>& data_dirs) {
  std::vector<std::filesystem::path> places{"vurshell.hlp"};
  for (const auto& dir : data_dirs) places.push_back(dir / "vurshell.hlp");
  for (const auto& place : places) {
    std::ifstream in(place, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    return cp866::to_utf8(text.str());
  }
  return std::nullopt;
}

// "HOST:PORT", the host without brackets for an IPv6 address.
bool split_address(const std::string& address, std::string& host, int& port) {
  // The last colon is the separator, since an IPv6 address has colons of its own: "[::1]:8080"
  // gives host "::1" and port 8080. An empty host, as in ":8080", is refused.
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = address.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  const std::string digits = address.substr(colon + 1);
  // Five digits at most keep std::stoi from overflowing, and digits alone rule out a sign or
  // spaces. 99999 still gets this far and is refused by the comparison with 65535; 0 is accepted
  // and asks for a free port.
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  port = std::stoi(digits);
  return port <= 65535;
}

// Gives a message in UTF-8 for the terminal. The program's own texts are CP866 and must be
// converted; what() of other exceptions is passed on as it is.
std::string error_text(const std::exception& error) {
  if (const auto* platform = dynamic_cast<const PlatformError*>(&error))
    return cp866::to_utf8(platform->cause());
  if (dynamic_cast<const std::bad_alloc*>(&error)) return cp866::to_utf8(out_of_memory_text());
  return error.what();
}

// Blocks signals on this thread while it lives (the threads started meanwhile inherit it).
class SignalMask {
 public:
  explicit SignalMask(const sigset_t& signals) { pthread_sigmask(SIG_BLOCK, &signals, &old_); }
  ~SignalMask() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalMask(const SignalMask&) = delete;
  SignalMask& operator=(const SignalMask&) = delete;

 private:
  sigset_t old_;
};

int serve(const ServeOptions& options, const std::vector<std::filesystem::path>& data_dirs) {
  std::string host;
  int port = 0;
  if (!split_address(options.listen, host, port)) {
    std::cerr << "vurshell serve: --listen needs ADDRESS:PORT, not " << options.listen << "\n";
    return kUsageError;
  }
  std::vector<std::filesystem::path> files(options.files.begin(), options.files.end());
  // The rule files are loaded before the database is opened, so a bad rule file ends the command
  // without creating or changing a database.
  RuleCatalog catalog(files);
  SqliteStore store(options.db.empty() ? default_db() : options.db);

  // SIGTERM and SIGINT are taken by one thread of their own; every thread started from here on
  // blocks them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // sigtimedwait below needs these signals blocked in every thread: one thread that let them
  // through would take the default action and end the process. The store's threads, started above,
  // block all signals by themselves.
  SignalMask blocked(stop_signals);
  // Writing to a connection the client has closed then fails with an error instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);
  ServiceLimits limits;
  limits.max_open = options.max_open;
  // Fractions of a minute count: 0.5 becomes 30000 ms. What is left below a millisecond is cut
  // off.
  limits.idle_timeout =
      std::chrono::milliseconds(static_cast<long long>(options.idle_minutes * 60000));
  limits.engine.rule_evaluations_per_step = options.max_evaluations;
  // MiB to bytes: 64 becomes 67108864. The option's upper bound of 2^20 MiB gives 2^40 bytes,
  // which a 64-bit size_t holds.
  limits.engine.memory_bytes = options.max_memory_mb << 20;
  ConsultationService service(catalog, store, limits);
  Api api(service, read_help(data_dirs));
  HttpLimits http;
  http.max_body = options.max_body;
  http.workers = options.workers;
  HttpFront front(api, http);
  // Binding comes before the address is printed because port 0 is replaced by the port really
  // obtained. The std::endl flushes the line, so a program reading it through a pipe sees it
  // before run() blocks.
  const int bound = front.bind(host, port);
  const bool v6 = host.find(':') != std::string::npos;
  std::cout << "vurshell serve: http://" << (v6 ? "[" + host + "]" : host) << ":" << bound << "/"
            << std::endl;

  std::atomic<bool> served{false};
  std::thread stopper([&] {
    // The wait ends every 100 ms so that the loop can look at served: without the timeout, a run
    // that ended by itself would leave this thread waiting for a signal and the join would hang.
    const timespec tick{0, 100'000'000};
    while (!served) {
      if (sigtimedwait(&stop_signals, nullptr, &tick) < 0) continue;
      front.stop();
      // Whoever is still sending a request most of a second later is not waited for.
      for (int waited = 0; waited < 80 && !served; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // After 80 waits of 10 ms, about 0.8 s, the connections still open are cut so that run() can
      // return.
      if (!served) front.close_connections();
      return;
    }
  });
  // Joined on every way out: a run that fails (no thread for its workers under a low limit of
  // memory, say) must not leave a joinable thread behind, which would end the program.
  struct StopperJoin {
    std::atomic<bool>& served;
    std::thread& stopper;
    ~StopperJoin() {
      // Set before the join, or the thread would go on looping. This object is declared last, so
      // it is destroyed first, while the front and the flag that the thread uses still exist.
      served = true;
      stopper.join();
    }
  } join_stopper{served, stopper};
  front.run();
  return 0;
}

}  // namespace

int run_serve(const std::vector<std::string>& args,
              const std::vector<std::filesystem::path>& data_dirs) {
  ServeOptions options;
  CLI::App app("Serve rule sets to consult from a web browser and through a JSON API.",
               "vurshell serve");
  app.add_option("files", options.files, "rule files (.rul) to serve");
  app.add_option("--listen", options.listen, "ADDRESS:PORT to listen on (port 0: a free one)")
      ->capture_default_str();
  app.add_option("--db", options.db,
                 "SQLite file of the consultations (default: "
                 "$XDG_STATE_HOME/vurshell/consultations.sqlite, else ~/.local/state/...)");
  app.add_option("--export-cases", options.export_dir,
                 "write every finished consultation as DIR/ID.answers and exit");
  app.add_option("--max-open", options.max_open, "consultations held open at once")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--idle-minutes", options.idle_minutes,
                 "minutes after which an idle consultation is closed as abandoned")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--max-body", options.max_body, "largest request body in bytes")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--max-evaluations", options.max_evaluations,
                 "rule evaluations a consultation may make between two questions")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--max-memory-mb", options.max_memory_mb,
                 "MiB the records of one consultation may hold")
      ->capture_default_str()
      ->check(CLI::Range(1, 1 << 20));
  app.add_option("--workers", options.workers, "threads that answer requests")
      ->capture_default_str()
      ->check(CLI::Range(1, 4096));
  // CLI11 takes its vector of arguments from the back, so they are handed over in reverse order.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    // --help is no error; every other refusal of the arguments is the usage error of the shell.
    return app.exit(error) == 0 ? 0 : kUsageError;
  }
  try {
    // Looked at before the rule files are counted: an export needs only the database, which is why
    // "files" is not marked as required.
    if (!options.export_dir.empty()) {
      SqliteStore store(options.db.empty() ? default_db() : options.db);
      const std::size_t count = export_cases(store, options.export_dir);
      std::cout << "vurshell serve: " << count << " consultations written to " << options.export_dir
                << "\n";
      return 0;
    }
    if (options.files.empty()) {
      std::cerr << "vurshell serve: name at least one rule file\n" << app.help();
      return kUsageError;
    }
    return serve(options, data_dirs);
  } catch (const std::exception& error) {
    std::cerr << "vurshell serve: " << error_text(error) << "\n";
    return 1;
  }
}

}  // namespace vur::server
