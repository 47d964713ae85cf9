// An output of many pieces made on several threads and handed on in the pieces' order, with only
// a few pieces made ahead of the one being handed on, so that an output of any size needs little
// memory beside what it is made from.
//
// Thread safety: make is called on several threads at once, each call with a buffer of its own;
// it may only read what the pieces share. write is called on the calling thread, one piece at a
// time, in order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/cpu_count.h"
#include "platform/worker_threads.h"

namespace vur::cli {

// Threads for an output of items (lines, say): one for a small output, which threads would only
// slow; else no more than the processors this process may use, within a cap beyond which the
// pieces wait for memory rather than for a processor.
inline unsigned piece_threads(std::size_t items) {
  constexpr std::size_t kItemsForAThread = std::size_t{1} << 14;
  constexpr unsigned kMostThreads = 8;
  return static_cast<unsigned>(std::clamp<std::size_t>(
      items / kItemsForAThread, 1, std::min(usable_processors(), kMostThreads)));
}

// make(piece, buffer) for every piece from 0 to count - 1 on up to threads threads, buffer emptied
// before; write(buffer) of each in the order of the pieces, on the calling thread, which makes
// pieces too while none is ready to be written. Buffer: default-constructible, with clear(). The
// first exception thrown by make or write stops the making of further pieces and is thrown again
// here once every thread has ended; what was written before it stays written.
template <class Buffer, class Make, class Write>
void write_in_ordered_pieces(std::size_t count, unsigned threads, Make&& make, Write&& write) {
  if (count == 0) return;
  threads = static_cast<unsigned>(std::clamp<std::size_t>(count, 1, std::max(threads, 1u)));
  // Each buffer holds the piece of one number modulo their count until it has been written.
  const std::size_t ahead = std::size_t{2} * threads;
  // A cache line each, so that threads filling neighbouring buffers do not share one.
  struct alignas(64) Slot {
    Buffer buffer;
    bool ready = false;
  };
  std::vector<Slot> slots(std::min(count, ahead));
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;     // the next piece to make
  std::size_t written = 0;  // pieces written
  bool stopped = false;     // a piece failed

  auto work = [&](unsigned worker) {
    std::unique_lock lock(mutex);
    try {
      while (!stopped) {
        Slot& oldest = slots[written % slots.size()];
        if (worker == 0 && written < count && oldest.ready) {
          lock.unlock();
          write(static_cast<const Buffer&>(oldest.buffer));
          lock.lock();
          oldest.ready = false;
          ++written;
          changed.notify_all();
        } else if (next < count && next < written + slots.size()) {
          const std::size_t piece = next++;
          Slot& slot = slots[piece % slots.size()];
          lock.unlock();
          slot.buffer.clear();
          make(piece, slot.buffer);
          lock.lock();
          slot.ready = true;
          changed.notify_all();
        } else if (worker == 0 ? written == count : next == count) {
          return;
        } else {
          changed.wait(lock);
        }
      }
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      stopped = true;
      changed.notify_all();
      throw;
    }
  };
  run_workers(threads, work);
}

}  // namespace vur::cli
