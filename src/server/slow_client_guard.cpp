/*
 * Finds slow connections from outside the HTTP library, by walking the process's own descriptors
 * in /proc/self/fd. request_done() counts finished requests per peer, and scan() compares those
 * counts with the ones it noted earlier. Both sides build the key as "address:port", so the caller
 * must spell the address as inet_ntop does. scan() runs on the guard's thread and in close_all();
 * mutex_ covers the maps, the counter and the stop flag.
 */
#include "server/slow_client_guard.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>

namespace vur::server {

namespace {

// The peer of a TCP connection whose local port is `port`, as "address:port"; empty otherwise.
std::string peer_of(int fd, int port) {
  sockaddr_storage local{};
  socklen_t size = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return {};
  sockaddr_storage peer{};
  size = sizeof peer;
  // Fails for the listening socket, which has no peer, so that one is never shut down.
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  int local_port = 0;
  int peer_port = 0;
  if (local.ss_family == AF_INET) {
    local_port = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    const auto* p = reinterpret_cast<sockaddr_in*>(&peer);
    inet_ntop(AF_INET, &p->sin_addr, text, sizeof text);
    peer_port = ntohs(p->sin_port);
  } else if (local.ss_family == AF_INET6) {
    local_port = ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
    const auto* p = reinterpret_cast<sockaddr_in6*>(&peer);
    inet_ntop(AF_INET6, &p->sin6_addr, text, sizeof text);
    peer_port = ntohs(p->sin6_port);
  } else {
    return {};
  }
  if (local_port != port) return {};
  return std::string(text) + ":" + std::to_string(peer_port);
}

}  // namespace

SlowClientGuard::SlowClientGuard(int port, std::chrono::milliseconds limit)
    : port_(port), limit_(limit) {
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(500), [&] { return stopping_; })) {
      // scan() takes mutex_ itself, and a std::mutex locked twice by one thread would deadlock.
      lock.unlock();
      scan(limit_);
      lock.lock();
    }
  });
}

SlowClientGuard::~SlowClientGuard() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the thread cannot miss the wake-up between testing the flag and
    // going to sleep.
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SlowClientGuard::request_done(const std::string& peer_address, int peer_port) {
  std::lock_guard lock(mutex_);
  ++finished_[peer_address + ":" + std::to_string(peer_port)];
}

std::size_t SlowClientGuard::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

// Even a connection first seen in this very scan has an age of 0 ms, which is more than -1, so all
// of them qualify.
void SlowClientGuard::close_all() { scan(std::chrono::milliseconds(-1)); }

void SlowClientGuard::scan(std::chrono::milliseconds limit) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  std::set<std::string> present;
  std::set<std::string> peers;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Skips "." and "..", and the descriptor that this listing itself uses.
    if (end == entry->d_name || *end != '\0' || fd == dirfd(dir)) continue;
    struct stat info {};
    if (fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    const std::string peer = peer_of(static_cast<int>(fd), port_);
    if (peer.empty()) continue;
    // The descriptor is part of the key, so a peer that turns up on another descriptor starts with
    // a fresh time.
    const std::string key = std::to_string(fd) + "/" + peer;
    present.insert(key);
    peers.insert(peer);
    std::lock_guard lock(mutex_);
    const std::uint64_t requests = finished_[peer];
    auto [it, added] = seen_.try_emplace(key, Seen{requests, now});
    // A request finished since the last look restarts the clock.
    if (!added && it->second.requests != requests) it->second = Seen{requests, now};
    // The peer is asked for again because a worker may have closed the descriptor meanwhile and
    // its number may now belong to another connection.
    if (now - it->second.since > limit && peer_of(static_cast<int>(fd), port_) == peer) {
      // Shut down, not closed: a worker blocked on the socket wakes up, while the descriptor stays
      // with its owner.
      shutdown(static_cast<int>(fd), SHUT_RDWR);
      ++closed_;
      // Keeps the next scan from counting the same connection again if its owner has not closed it
      // yet.
      it->second.since = now;
    }
  }
  closedir(dir);
  // Entries of connections that are gone are dropped, or both maps would grow with every client.
  std::lock_guard lock(mutex_);
  for (auto it = seen_.begin(); it != seen_.end();)
    it = present.count(it->first) ? std::next(it) : seen_.erase(it);
  for (auto it = finished_.begin(); it != finished_.end();)
    it = peers.count(it->first) ? std::next(it) : finished_.erase(it);
}

}  // namespace vur::server
