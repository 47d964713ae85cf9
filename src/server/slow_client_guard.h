// Closes the connections that have kept a worker for too long without finishing a request: the
// HTTP library waits for each byte with a timeout of its own, so a client that sends one byte a
// second would otherwise hold a worker for as long as it likes.
//
// Every half second the guard looks at this process's sockets connected to the server's port;
// a connection whose count of finished requests has not moved for the limit is shut down (an
// idle kept-alive connection is closed by the library itself well before that).
//
// Thread safety: request_done() may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vur::server {

class SlowClientGuard {
 public:
  SlowClientGuard(int port, std::chrono::milliseconds limit);
  ~SlowClientGuard();
  SlowClientGuard(const SlowClientGuard&) = delete;
  SlowClientGuard& operator=(const SlowClientGuard&) = delete;

  void request_done(const std::string& peer_address, int peer_port);
  // Shuts down every connection to the port now (when the server stops, those still sending).
  void close_all();
  // Connections shut down so far.
  std::size_t closed() const;

 private:
  struct Seen {
    std::uint64_t requests = 0;
    std::chrono::steady_clock::time_point since;
  };
  void scan(std::chrono::milliseconds limit);

  int port_;
  std::chrono::milliseconds limit_;
  mutable std::mutex mutex_;
  std::map<std::string, std::uint64_t> finished_;  // peer -> requests finished
  std::map<std::string, Seen> seen_;               // fd/peer -> state at the last change
  std::size_t closed_ = 0;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vur::server
