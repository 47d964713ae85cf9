// A request the server refuses: the HTTP status and the message for the user (UTF-8).
#pragma once

#include <stdexcept>
#include <string>

namespace vur::server {

class ApiError : public std::runtime_error {
 public:
  ApiError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

}  // namespace vur::server
