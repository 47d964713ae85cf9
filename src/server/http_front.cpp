#include "server/http_front.h"

#include <httplib.h>
#include <pthread.h>
#include <sys/socket.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/slow_client_guard.h"

namespace vur::server {

namespace {

// What every reply carries: the page's script and style come from this server only, nothing
// inline runs, and no reply is taken for another type than it says.
const httplib::Headers kSecurityHeaders = {
    {"X-Content-Type-Options", "nosniff"},
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
     "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
};

// The workers of the HTTP library, as many as the limit says and as can be started: under a low
// limit of memory fewer start (none at all: each connection is then served on the listening
// thread), where the library's own pool would end the program with the threads it had started.
// enqueue and shutdown are called on the listening thread.
class Workers : public httplib::TaskQueue {
 public:
  explicit Workers(std::size_t count) {
    threads_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      try {
        threads_.emplace_back([this] {
          pthread_setname_np(pthread_self(), "http-worker");
          work();
        });
      } catch (const std::exception&) {
        break;
      }
    }
  }
  ~Workers() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    if (threads_.empty()) {
      run(fn);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(fn));
    }
    ready_.notify_one();
  }
  // The tasks queued are done first.
  void shutdown() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      run(task);
    }
  }
  // A connection that cannot be served (no memory for it, say) is given up; the others go on.
  static void run(const std::function<void()>& task) {
    try {
      task();
    } catch (...) {
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

struct HttpFront::Impl {
  Handler handler;
  HttpLimits limits;
  httplib::Server server;
  std::unique_ptr<SlowClientGuard> guard;
  // The listening socket, once the library has made it; shut down by the first stop(), and
  // no longer ours once run() is over (the library closes it).
  std::mutex listening_mutex;
  int listening = -1;
  bool stopped = false;

  Impl(Handler h, HttpLimits l) : handler(std::move(h)), limits(l) {}

  void handle(const httplib::Request& req, httplib::Response& res) {
    ApiResponse reply = handler({req.method, req.path, req.body});
    res.status = reply.status;
    res.set_content(std::move(reply.body), reply.content_type.c_str());
  }
};

HttpFront::HttpFront(Api& api, HttpLimits limits)
    : HttpFront([&api](const ApiRequest& request) { return api.handle(request); }, limits) {}

HttpFront::HttpFront(Handler handler, HttpLimits limits)
    : impl_(std::make_unique<Impl>(std::move(handler), limits)) {
  auto& server = impl_->server;
  Impl* impl = impl_.get();
  server.new_task_queue = [impl] { return new Workers(impl->limits.workers); };
  server.set_payload_max_length(limits.max_body);
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  // The library gives a kept-alive connection its worker until it has been idle this long, so a
  // browser between two answers is let go soon.
  server.set_keep_alive_timeout(1);
  server.set_keep_alive_max_count(1000);
  server.set_tcp_nodelay(true);
  // The library's own options would let a second server bind the same port (SO_REUSEPORT), and
  // the kernel would then share the connections between the two without a word.
  server.set_socket_options([impl](int socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    std::lock_guard lock(impl->listening_mutex);
    impl->listening = socket;
  });
  server.set_default_headers(kSecurityHeaders);
  auto route = [impl](const httplib::Request& req, httplib::Response& res) {
    impl->handle(req, res);
  };
  server.Get(".*", route);
  server.Post(".*", route);
  server.Delete(".*", route);
  server.Put(".*", route);
  server.Patch(".*", route);
  server.Options(".*", route);
  // What the library refuses itself (a body too large, a malformed request line, too long a
  // header) gets a JSON body as well.
  server.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const std::string message = res.status == 413 ? "тело запроса слишком велико"
                                    : res.status == 414 ? "слишком длинный адрес"
                                                        : "неверный запрос";
        res.set_content(error_body(res.status, message), "application/json; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
      }));
  server.set_logger([impl](const httplib::Request& req, const httplib::Response&) {
    if (impl->guard) impl->guard->request_done(req.remote_addr, req.remote_port);
  });
}

HttpFront::~HttpFront() {
  stop();
}

int HttpFront::bind(const std::string& host, int port) {
  int bound = port;
  if (port == 0) {
    bound = impl_->server.bind_to_any_port(host);
  } else if (!impl_->server.bind_to_port(host, port)) {
    bound = -1;
  }
  std::lock_guard lock(impl_->listening_mutex);
  if (bound <= 0) {
    impl_->listening = -1;  // closed by the library
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  }
  // The library listens with a queue of 5 connections not yet accepted: when more clients
  // connect at once than that, the kernel drops their handshakes and they wait for its
  // retransmissions, seconds at a time. Listening again on the same socket only lengthens the
  // queue.
  if (impl_->listening >= 0) ::listen(impl_->listening, SOMAXCONN);
  impl_->guard = std::make_unique<SlowClientGuard>(
      bound, std::chrono::duration_cast<std::chrono::milliseconds>(impl_->limits.request_time));
  return bound;
}

void HttpFront::run() {
  impl_->server.listen_after_bind();
  std::lock_guard lock(impl_->listening_mutex);
  impl_->listening = -1;
}

void HttpFront::close_connections() {
  if (impl_->guard) impl_->guard->close_all();
}

// The library's own stop does nothing before its loop has started, and a stop lost so would
// leave run() waiting for ever. A listening socket shut down instead makes the loop end at its
// next accept, whenever it starts; the library then closes the socket itself.
void HttpFront::stop() {
  std::lock_guard lock(impl_->listening_mutex);
  if (impl_->stopped || impl_->listening < 0) return;
  impl_->stopped = true;
  ::shutdown(impl_->listening, SHUT_RDWR);
}

}  // namespace vur::server
