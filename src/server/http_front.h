// The HTTP side of the server: a listening socket, a pool of workers, the limits on what a
// client may send, and the headers every reply carries. Each request goes to the Api.
//
// Thread safety: stop() may be called from any thread; the rest from the thread that made it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/api.h"

namespace vur::server {

struct HttpLimits {
  std::size_t max_body = 64 * 1024;
  std::size_t workers = 256;
  // A connection that has not finished a request for this long is closed (a client that sends
  // one byte a second keeps no worker for longer).
  std::chrono::seconds request_time{10};
};

class HttpFront {
 public:
  using Handler = std::function<ApiResponse(const ApiRequest&)>;
  HttpFront(Api& api, HttpLimits limits);
  // Any handler in place of the Api (the benchmark's fixed reply).
  HttpFront(Handler handler, HttpLimits limits);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds the address; port 0 picks a free one. Returns the port; throws std::runtime_error when
  // the address cannot be bound.
  int bind(const std::string& host, int port);
  // Serves until stop(); the requests under way are answered first.
  void run();
  // Ends run(), also one that has not started yet (it then returns at once).
  void stop();
  // After stop(): closes the connections of clients still sending a request.
  void close_connections();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vur::server
