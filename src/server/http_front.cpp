#include "server/http_front.h"

#include <httplib.h>

#include <stdexcept>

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

// The workers of the HTTP library, as many as the limit says.
class Workers : public httplib::TaskQueue {
 public:
  explicit Workers(std::size_t count) : pool_(count) {}
  void enqueue(std::function<void()> fn) override { pool_.enqueue(std::move(fn)); }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
};

}  // namespace

struct HttpFront::Impl {
  Api& api;
  HttpLimits limits;
  httplib::Server server;
  std::unique_ptr<SlowClientGuard> guard;

  Impl(Api& a, HttpLimits l) : api(a), limits(l) {}

  void handle(const httplib::Request& req, httplib::Response& res) {
    ApiResponse reply = api.handle({req.method, req.path, req.body});
    res.status = reply.status;
    res.set_content(std::move(reply.body), reply.content_type.c_str());
  }
};

HttpFront::HttpFront(Api& api, HttpLimits limits) : impl_(std::make_unique<Impl>(api, limits)) {
  auto& server = impl_->server;
  Impl* impl = impl_.get();
  server.new_task_queue = [impl] { return new Workers(impl->limits.workers); };
  server.set_payload_max_length(limits.max_body);
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  server.set_keep_alive_timeout(5);
  server.set_keep_alive_max_count(1000);
  server.set_tcp_nodelay(true);
  server.set_default_headers(kSecurityHeaders);
  auto handler = [impl](const httplib::Request& req, httplib::Response& res) {
    impl->handle(req, res);
  };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Delete(".*", handler);
  server.Put(".*", handler);
  server.Patch(".*", handler);
  server.Options(".*", handler);
  // What the library refuses itself (a body too large, a malformed request line, too long a
  // header) gets a JSON body as well.
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const std::string message = res.status == 413   ? "тело запроса слишком велико"
                                : res.status == 414 ? "слишком длинный адрес"
                                                    : "неверный запрос";
    res.set_content(error_body(res.status, message), "application/json; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_logger([impl](const httplib::Request& req, const httplib::Response&) {
    if (impl->guard) impl->guard->request_done(req.remote_addr, req.remote_port);
  });
}

HttpFront::~HttpFront() { stop(); }

int HttpFront::bind(const std::string& host, int port) {
  int bound = port;
  if (port == 0) {
    bound = impl_->server.bind_to_any_port(host);
  } else if (!impl_->server.bind_to_port(host, port)) {
    bound = -1;
  }
  if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  impl_->guard = std::make_unique<SlowClientGuard>(
      bound, std::chrono::duration_cast<std::chrono::milliseconds>(impl_->limits.request_time));
  return bound;
}

void HttpFront::run() { impl_->server.listen_after_bind(); }

void HttpFront::close_connections() {
  if (impl_->guard) impl_->guard->close_all();
}

void HttpFront::stop() {
  if (impl_->server.is_running()) impl_->server.stop();
}

}  // namespace vur::server
