// The server on a loopback port: the headers of every reply, the limits the HTTP layer enforces,
// and a client that sends one byte at a time.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "server/http_front.h"
#include "server/server_fixture.h"

namespace vur::test {
namespace {

class Connection {
 public:
  explicit Connection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{20, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Connection() { close(fd_); }
  bool connected() const { return connected_; }
  bool send_text(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Everything until the server closes the connection.
  std::string read_all() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd_, buffer, sizeof buffer, 0)) > 0) out.append(buffer, n);
    return out;
  }

 private:
  int fd_;
  bool connected_ = false;
};

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server::HttpLimits limits;
    limits.max_body = 1024;
    limits.workers = 4;
    limits.request_time = std::chrono::seconds(1);
    front = std::make_unique<server::HttpFront>(*fixture.api, limits);
    port = front->bind("127.0.0.1", 0);
    runner = std::thread([&] { front->run(); });
  }
  void TearDown() override {
    front->stop();
    runner.join();
  }
  std::string exchange(const std::string& request) {
    Connection c(port);
    EXPECT_TRUE(c.connected());
    c.send_text(request);
    return c.read_all();
  }

  ServerFixture fixture;
  std::unique_ptr<server::HttpFront> front;
  int port = 0;
  std::thread runner;
};

std::string request(const std::string& method, const std::string& path, const std::string& body) {
  return method + " " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nContent-Type: application/json\r\n\r\n" + body;
}

TEST_F(HttpTest, EveryReplyCarriesItsTypeAndTheSecurityHeaders) {
  struct Case {
    std::string request;
    const char* status;
    const char* type;
  };
  const Case cases[] = {
      {request("GET", "/", ""), "200", "text/html; charset=utf-8"},
      {request("GET", "/app.js", ""), "200", "text/javascript; charset=utf-8"},
      {request("GET", "/style.css", ""), "200", "text/css; charset=utf-8"},
      {request("GET", "/api/openapi.json", ""), "200", "application/json"},
      {request("GET", "/api/rule-sets", ""), "200", "application/json"},
      {request("GET", "/nothing", ""), "404", "application/json"},
      {request("POST", "/api/consultations", std::string(2000, ' ')), "413", "application/json"},
      {"GET /" + std::string(10000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "414",
       "application/json"},
      {"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(10000, 'b') + "\r\n\r\n", "4",
       "application/json"},
  };
  for (const Case& c : cases) {
    const std::string reply = exchange(c.request);
    SCOPED_TRACE(c.request.substr(0, 60));
    EXPECT_EQ(reply.substr(9, std::string(c.status).size()), c.status) << reply.substr(0, 200);
    EXPECT_NE(reply.find("Content-Type: " + std::string(c.type)), std::string::npos);
    EXPECT_NE(reply.find("X-Content-Type-Options: nosniff"), std::string::npos);
    const std::size_t csp = reply.find("Content-Security-Policy: ");
    ASSERT_NE(csp, std::string::npos);
    const std::string policy = reply.substr(csp, reply.find("\r\n", csp) - csp);
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
    if (std::string(c.status) != "200") {
      EXPECT_NE(reply.find("{\"message\":"), std::string::npos) << reply;
    }
  }
}

TEST_F(HttpTest, AnswerOverTheSocket) {
  const std::string started =
      exchange(request("POST", "/api/consultations", "{\"rule_set\":\"car.rul\"}"));
  ASSERT_EQ(started.substr(9, 3), "201");
  const std::size_t at = started.find("\"id\":\"") + 6;
  const std::string id = started.substr(at, 32);
  const std::string answered = exchange(
      request("POST", "/api/consultations/" + id + "/answer", "{\"step\":0,\"answer\":\"да\"}"));
  EXPECT_EQ(answered.substr(9, 3), "200");
  EXPECT_NE(answered.find("\"step\":1"), std::string::npos);
}

// The longest queue of connections not yet accepted that a socket of this process listening on
// the port allows; -1 when there is none.
int listen_queue_of(int port) {
  int found = -1;
  DIR* dir = opendir("/proc/self/fd");
  while (dirent* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    int listening = 0;
    socklen_t size = sizeof listening;
    sockaddr_in local{};
    socklen_t local_size = sizeof local;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != port)
      continue;
    tcp_info info{};
    size = sizeof info;
    // For a listening socket the kernel gives the queue's limit here.
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0)
      found = static_cast<int>(info.tcpi_sacked);
  }
  closedir(dir);
  return found;
}

// Hundreds of clients connecting at once are all queued until they are accepted: a short queue
// drops their handshakes, and each then waits a second or more for the kernel to try again.
TEST_F(HttpTest, ListensWithALongQueue) {
  EXPECT_GE(listen_queue_of(port), 512);
}

// A stop that comes before the server's loop has started (a signal right after the address is
// printed) still ends it.
TEST(HttpFront, StopBeforeRunEndsTheRun) {
  ServerFixture fixture;
  server::HttpFront front(*fixture.api, {});
  front.bind("127.0.0.1", 0);
  front.stop();
  front.run();
}

// A port another server listens on is refused, rather than shared with it.
TEST(HttpFront, RefusesAPortInUse) {
  ServerFixture fixture;
  server::HttpFront first(*fixture.api, {});
  const int port = first.bind("127.0.0.1", 0);
  server::HttpFront second(*fixture.api, {});
  EXPECT_THROW(second.bind("127.0.0.1", port), std::runtime_error);
}

// A client that sends a byte now and then loses its connection; the others are served meanwhile.
TEST_F(HttpTest, SlowClientIsCutOff) {
  Connection slow(port);
  ASSERT_TRUE(slow.connected());
  const std::string text = request("GET", "/api/rule-sets", "");
  bool cut = false;
  for (std::size_t i = 0; i < text.size() && !cut; ++i) {
    cut = !slow.send_text(text.substr(i, 1));
    if (i == 3) {
      EXPECT_EQ(exchange(request("GET", "/api/rule-sets", "")).substr(9, 3), "200");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  EXPECT_TRUE(cut) << "the whole request went through";
  EXPECT_EQ(slow.read_all().find("200 OK"), std::string::npos);
}

}  // namespace
}  // namespace vur::test
