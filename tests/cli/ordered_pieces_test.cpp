#include "cli/ordered_pieces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace vur::cli {
namespace {

struct Piece {
  std::string text;
  void clear() { text.clear(); }
};

// Pieces of different sizes, so that they end out of order on several threads.
void make_piece(std::size_t piece, Piece& out) {
  out.text += std::to_string(piece) + ':';
  out.text.append((piece * 7919) % 5000, 'x');
  out.text += ';';
}

TEST(WriteInOrderedPieces, EveryPieceOnceInItsOrderOnAnyNumberOfThreads) {
  for (const unsigned threads : {1u, 2u, 3u, 8u, 40u}) {
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{500}}) {
      std::string expected;
      for (std::size_t piece = 0; piece < count; ++piece) {
        Piece alone;
        make_piece(piece, alone);
        expected += alone.text;
      }
      std::string written;
      write_in_ordered_pieces<Piece>(count, threads, make_piece,
                                     [&](const Piece& piece) { written += piece.text; });
      EXPECT_EQ(written, expected) << threads << " threads, " << count << " pieces";
    }
  }
}

// A failed piece stops the rest: the pieces before it were written, none after it, and its
// exception reaches the caller.
TEST(WriteInOrderedPieces, TheFirstFailureEndsTheWritingAndIsThrownAgain) {
  for (const unsigned threads : {1u, 4u}) {
    std::vector<std::size_t> written;
    std::atomic<std::size_t> made_after{0};
    auto make = [&](std::size_t piece, Piece& out) {
      if (piece == 100) throw std::runtime_error("piece 100");
      if (piece > 100) ++made_after;
      out.text = std::to_string(piece);
    };
    auto write = [&](const Piece& piece) { written.push_back(std::stoul(piece.text)); };
    EXPECT_THROW(write_in_ordered_pieces<Piece>(10000, threads, make, write), std::runtime_error);
    // The pieces before the failing one that were written are the first ones, in order; those
    // still waiting when it failed may stay unwritten, since the output is failing anyway.
    ASSERT_LE(written.size(), 100u) << threads;
    for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], i);
    if (threads == 1) EXPECT_EQ(written.size(), 100u);
    // Only the few made ahead while the failing one was being made.
    EXPECT_LE(made_after.load(), 2u * threads);
  }
}

TEST(WriteInOrderedPieces, AFailedWriteStopsTheMaking) {
  std::atomic<std::size_t> made{0};
  auto make = [&](std::size_t, Piece& out) {
    ++made;
    out.text = "x";
  };
  std::size_t written = 0;
  auto write = [&](const Piece&) {
    if (++written == 3) throw std::runtime_error("disk full");
  };
  EXPECT_THROW(write_in_ordered_pieces<Piece>(10000, 4, make, write), std::runtime_error);
  EXPECT_EQ(written, 3u);
  EXPECT_LE(made.load(), 3u + 2u * 4u);
}

}  // namespace
}  // namespace vur::cli
