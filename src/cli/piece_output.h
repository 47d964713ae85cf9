// Text put together in pieces of some tens of kilobytes, each written to a stream at once: an
// output of very many short lines costs a write per piece, not per line, and needs little memory.
//
// Thread safety: one object per thread.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace vur::cli {

class PieceOutput {
 public:
  explicit PieceOutput(std::ostream& out) : out_(out) { piece_.reserve(kPiece + 1024); }

  // The piece being put together: append to it, then call item_done.
  std::string& text() { return piece_; }
  // Writes the piece once it is large enough.
  void item_done() {
    if (piece_.size() >= kPiece) write();
  }
  // Writes what is left; call it once at the end.
  void finish() {
    if (!piece_.empty()) write();
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{1} << 16;
  void write() {
    out_.write(piece_.data(), static_cast<std::streamsize>(piece_.size()));
    piece_.clear();
  }

  std::ostream& out_;
  std::string piece_;
};

}  // namespace vur::cli
