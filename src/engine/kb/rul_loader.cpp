// Loading a rule file: read in pieces of whole lines, the pieces parsed on several threads into
// stores of their own and joined in file order. The result is the one a parse of the whole text
// in one go gives, errors included: the first error in file order with its line number, and a
// UTF-8 character without a CP866 form anywhere before any malformed line.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/cpu_count.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"
#include "platform/started_tasks.h"
#include "platform/system_services.h"

namespace vur {

namespace {

// More threads gain nothing: joining the parsed pieces on the calling thread sets the pace.
constexpr unsigned kMaxThreads = 16;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whole lines of the file, ending with a line end unless they are the rest of the file.
struct Piece {
  std::unique_ptr<char[]> bytes;  // not zero-filled: the read fills it
  std::size_t capacity = 0;
  std::size_t size = 0;
  std::size_t offset = 0;  // in the file
  // Room for the CP866 text of a UTF-8 piece, kept with the piece's bytes to be used again.
  std::unique_ptr<char[]> converted;
  std::size_t converted_capacity = 0;
  std::string_view text() const { return {bytes.get(), size}; }
};

struct ParsedPiece {
  explicit ParsedPiece(std::size_t offset) : guess(offset) {}
  FactStore facts;
  EncodingGuess guess;  // over the bytes of the piece
  long line_ends = 0;
  // Read as UTF-8 with characters beyond ASCII: right only if the whole file is UTF-8.
  bool decoded = false;
  // Line numbers counted from the piece's first line.
  std::optional<PlatformError> decode_error;
  std::optional<PlatformError> parse_error;
  bool out_of_memory = false;
  // A check's reading: refused lines are noted here instead of failing the piece.
  LineNotes notes;
  // Of the facts read, made while their texts are in this thread's cache.
  NodeTextHashes hashes;
  Piece spent;  // the bytes, handed back to be read into again
};

bool has_non_ascii(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Whether the first byte beyond ASCII could begin a UTF-8 character: in a CP866 text it seldom
// can, and the piece need not be tried as UTF-8.
bool may_be_utf8(std::string_view bytes) {
  const auto first = std::find_if(bytes.begin(), bytes.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (first == bytes.end() || first + 1 == bytes.end()) return false;
  const auto lead = static_cast<unsigned char>(*first);
  const auto next = static_cast<unsigned char>(*(first + 1));
  return lead >= 0xC2 && lead <= 0xF4 && (next & 0xC0) == 0x80;
}

// The facts of a piece's text, with its line ends counted.
void parse_converted(ParsedPiece& out, std::string_view text, const std::string& file_name,
                     bool noting) {
  if (noting) {
    parse_facts_noting(out.facts, text, file_name, out.notes);
    out.line_ends = std::count(text.begin(), text.end(), '\n');
    return;
  }
  try {
    // Every piece but the last ends with a line end, and in the last one the count is needed
    // by no later piece.
    out.line_ends = parse_facts(out.facts, text, file_name);
  } catch (const PlatformError& e) {
    // A character without a CP866 form further on would still be the error of the file.
    out.line_ends = std::count(text.begin(), text.end(), '\n');
    out.parse_error = e;
    out.facts.clear_knowledge_base();
  }
}

// The encoding is known only at the end of the file; while the bytes are well-formed UTF-8 the
// piece is read as UTF-8, and the join finds out whether that was right.
ParsedPiece parse_piece_facts(Piece& piece, const std::string& file_name, bool noting) {
  ParsedPiece out(piece.offset);
  try {
    std::string_view text = piece.text();
    // Most pieces of a UTF-8 file are converted and checked in one pass; any other piece is
    // looked at byte by byte below.
    if (may_be_utf8(text) && !(piece.offset == 0 && text.starts_with(kByteOrderMark))) {
      if (piece.converted_capacity < text.size()) {
        piece.converted.reset(new char[text.size()]);
        piece.converted_capacity = text.size();
      }
      std::size_t letters = 0;
      if (auto size = convert_to_cp866(text, piece.converted.get(), letters)) {
        out.guess.feed_converted(text, letters);
        out.decoded = true;
        parse_converted(out, std::string_view(piece.converted.get(), *size), file_name, noting);
        return out;
      }
    }
    out.guess.feed(text);
    if (out.guess.well_formed_utf8() && has_non_ascii(text)) {
      out.decoded = true;
      const bool marked = piece.offset == 0 && text.starts_with(kByteOrderMark);
      if (noting) {
        // Line by line, so that a character without a CP866 form refuses its line only.
        parse_utf8_noting(out.facts, text, piece.offset == 0, file_name, out.notes);
        out.line_ends = std::count(text.begin(), text.end(), '\n');
        return out;
      }
      try {
        piece.size =
            decode_in_place(piece.bytes.get(), piece.size,
                            marked ? TextEncoding::utf8_bom : TextEncoding::utf8, file_name);
      } catch (const PlatformError& e) {
        // No line of a later piece matters after this error: its lines are not counted (nor can
        // they be, the bytes being half converted).
        out.decode_error = e;
        return out;
      }
      text = piece.text();
    }
    parse_converted(out, text, file_name, noting);
  } catch (const std::bad_alloc&) {
    out.out_of_memory = true;
    // Emptied in place: a new store would need memory of its own.
    out.facts.clear_knowledge_base();
  }
  return out;
}

ParsedPiece parse_piece(Piece piece, const std::string& file_name, bool noting) {
  ParsedPiece out = parse_piece_facts(piece, file_name, noting);
  out.spent = std::move(piece);
  if (out.out_of_memory || out.decode_error || out.parse_error) return out;
  try {
    out.hashes.add(out.facts.vur, out.facts.terminal_node);
  } catch (const std::bad_alloc&) {
    out.out_of_memory = true;
    out.facts.clear_knowledge_base();
  }
  return out;
}

// Fills buffer[used, size) from the file as far as it goes; returns the new fill.
std::size_t fill(FileReader& file, char* buffer, std::size_t used, std::size_t size) {
  while (used < size) {
    const std::size_t n = file.read(buffer + used, size - used);
    if (n == 0) break;
    used += n;
  }
  return used;
}

// Cuts the file into pieces of whole lines, each about piece_size bytes.
class PieceCutter {
 public:
  PieceCutter(FileReader& file, std::size_t piece_size) : file_(file), piece_size_(piece_size) {}

  bool at_end() const { return at_end_; }

  Piece next() {
    Piece piece = take_buffer(std::max(piece_size_, carry_.size() + 1));
    piece.offset = offset_;
    std::memcpy(piece.bytes.get(), carry_.data(), carry_.size());
    std::size_t used = carry_.size();
    std::size_t size = piece.capacity;
    carry_.clear();
    for (;;) {
      const std::size_t before = used;
      used = fill(file_, piece.bytes.get(), used, size);
      if (used < size) {
        at_end_ = true;
        break;
      }
      const char* last_end =
          static_cast<const char*>(::memrchr(piece.bytes.get() + before, '\n', used - before));
      if (last_end) {
        const std::size_t cut = static_cast<std::size_t>(last_end - piece.bytes.get()) + 1;
        carry_.assign(piece.bytes.get() + cut, used - cut);
        used = cut;
        break;
      }
      // No line end yet: the line goes on past the piece, which grows to hold it.
      size *= 2;
      std::unique_ptr<char[]> larger(new char[size]);
      std::memcpy(larger.get(), piece.bytes.get(), used);
      piece.bytes = std::move(larger);
      piece.capacity = size;
    }
    piece.size = used;
    offset_ += used;
    return piece;
  }

  // The bytes of a piece that has been parsed, to be read into again: fresh memory costs more
  // than reused memory.
  void recycle(Piece piece) {
    if (piece.bytes && piece.capacity == piece_size_) spare_.push_back(std::move(piece.bytes));
    if (piece.converted && piece.converted_capacity >= piece_size_)
      spare_converted_.push_back({std::move(piece.converted), piece.converted_capacity});
  }

 private:
  Piece take_buffer(std::size_t size) {
    Piece piece;
    piece.capacity = size;
    if (size == piece_size_ && !spare_.empty()) {
      piece.bytes = std::move(spare_.back());
      spare_.pop_back();
    } else {
      piece.bytes.reset(new char[size]);
    }
    if (!spare_converted_.empty()) {
      piece.converted = std::move(spare_converted_.back().first);
      piece.converted_capacity = spare_converted_.back().second;
      spare_converted_.pop_back();
    }
    return piece;
  }

  FileReader& file_;
  std::size_t piece_size_;
  std::vector<std::unique_ptr<char[]>> spare_;
  std::vector<std::pair<std::unique_ptr<char[]>, std::size_t>> spare_converted_;
  std::string carry_;  // the start of a line cut off at the end of the last piece
  std::size_t offset_ = 0;
  bool at_end_ = false;
};

// Takes the parsed pieces in file order and comes to what one parse of the whole text would
// have come to: its facts, its encoding, its first error.
class PieceJoin {
 public:
  // notes: a check's reading, which notes refused lines and goes on.
  PieceJoin(FactStore& loaded, LineNotes* notes) : loaded_(loaded), notes_(notes) {}

  void take(ParsedPiece& p) {
    if (notes_) notes_->append(std::move(p.notes), lines_);
    guess_.join(p.guess);
    decoded_ = decoded_ || p.decoded;
    out_of_memory_ = out_of_memory_ || p.out_of_memory;
    if (p.decode_error && !decode_error_) decode_error_ = at_line_after(*p.decode_error, lines_);
    if (p.parse_error && !parse_error_) parse_error_ = at_line_after(*p.parse_error, lines_);
    lines_ += p.line_ends;
    // A malformed line of a piece that is no UTF-8 is the error of the file, whatever follows.
    settled_ = settled_ || p.out_of_memory || (p.parse_error && !p.guess.well_formed_utf8());
    if (!failed()) {
      loaded_.append(std::move(p.facts));
      hashes_.append(std::move(p.hashes));
    } else if (!loaded_.empty()) {
      loaded_ = FactStore{};
      hashes_ = NodeTextHashes{};
    }
  }

  // The hashes of the node texts of the facts joined.
  NodeTextHashes take_hashes() { return std::move(hashes_); }

  // Nothing the rest of the file holds can change the outcome.
  bool settled() const { return settled_; }

  // The encoding of the file; none when a piece was read as UTF-8 and the file turned out not
  // to be. Throws the error of the file.
  std::optional<TextEncoding> finish() const {
    const TextEncoding encoding = guess_.result();
    const bool utf8 = encoding != TextEncoding::cp866;
    if (!utf8 && decoded_) return std::nullopt;
    if (out_of_memory_) throw std::bad_alloc();
    // A whole UTF-8 file is converted before a line of it is parsed.
    if (utf8 && decode_error_) throw *decode_error_;
    if (parse_error_) throw *parse_error_;
    return encoding;
  }

 private:
  bool failed() const { return out_of_memory_ || decode_error_ || parse_error_; }
  static PlatformError at_line_after(const PlatformError& e, long lines_before) {
    return PlatformError(e.cause(), e.number(), e.file(), e.line() + lines_before);
  }

  FactStore& loaded_;
  LineNotes* notes_;
  NodeTextHashes hashes_;
  EncodingGuess guess_;
  long lines_ = 0;
  bool decoded_ = false;
  bool out_of_memory_ = false;
  bool settled_ = false;
  std::optional<PlatformError> decode_error_;
  std::optional<PlatformError> parse_error_;
};

std::optional<TextEncoding> load_in_pieces(FactStore& loaded, NodeTextHashes& hashes,
                                           const std::string& cp866_name, const LoadSplit& split,
                                           LineNotes* notes) {
  FileReader file(existing_fs_path(cp866_name), cp866_name);
  PieceCutter cutter(file, std::max<std::size_t>(split.piece_size, 1));
  PieceJoin joined(loaded, notes);
  const bool noting = notes != nullptr;

  Piece first = cutter.next();
  if (cutter.at_end()) {
    ParsedPiece only = parse_piece(std::move(first), cp866_name, noting);
    joined.take(only);
    const std::optional<TextEncoding> encoding = joined.finish();
    hashes = joined.take_hashes();
    return encoding;
  }

  const unsigned threads =
      split.threads != 0 ? split.threads : std::clamp(usable_processors(), 1u, kMaxThreads);
  std::deque<std::future<ParsedPiece>> running;
  // Joined while the later pieces are parsed.
  auto join_oldest = [&] {
    // Out of the queue before its result is taken: a task that failed leaves no future without
    // a state behind.
    std::future<ParsedPiece> oldest = std::move(running.front());
    running.pop_front();
    ParsedPiece p = oldest.get();
    joined.take(p);
    cutter.recycle(std::move(p.spent));
  };
  auto start = [&](Piece piece) {
    // Where no thread can be started the piece is parsed when its result is collected.
    auto shared = std::make_shared<Piece>(std::move(piece));
    auto task = [shared, &cp866_name, noting] {
      return parse_piece(std::move(*shared), cp866_name, noting);
    };
    // One thread: every piece is parsed on this one, where it is collected.
    running.push_back(std::async(
        threads == 1 ? std::launch::deferred : std::launch::async | std::launch::deferred, task));
  };
  try {
    start(std::move(first));
    while (!cutter.at_end() && !joined.settled()) {
      while (running.size() >= threads ||
             (!running.empty() &&
              running.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready))
        join_oldest();
      start(cutter.next());
    }
    while (!running.empty()) join_oldest();
  } catch (...) {
    // No thread may outlive the names it reads.
    wait_for_started(running);
    throw;
  }
  const std::optional<TextEncoding> encoding = joined.finish();
  hashes = joined.take_hashes();
  return encoding;
}

// The whole file at once: for a file read as UTF-8 piece by piece that turned out to be CP866.
TextEncoding load_whole(FactStore& loaded, const std::string& cp866_name, LineNotes* notes) {
  const std::string bytes = read_text_file(cp866_name);
  const TextEncoding encoding = guess_encoding(bytes);
  if (notes && encoding == TextEncoding::cp866)
    parse_facts_noting(loaded, bytes, cp866_name, *notes);
  else if (notes)
    parse_utf8_noting(loaded, bytes, true, cp866_name, *notes);
  else if (encoding == TextEncoding::cp866)
    parse_facts(loaded, bytes, cp866_name);
  else
    parse_facts(loaded, decode_text(bytes, encoding, cp866_name), cp866_name);
  return encoding;
}

// A file read into a store of its own, so that a file that fails part-way adds nothing.
struct LoadedFile {
  FactStore facts;
  LineNotes notes;        // a check's reading
  NodeTextHashes hashes;  // of facts, when the pieces made them
  TextEncoding encoding = TextEncoding::cp866;
};

LoadedFile load_file(const std::string& cp866_name, const LoadSplit& split, bool noting) {
  LoadedFile loaded;
  std::optional<TextEncoding> encoding = load_in_pieces(loaded.facts, loaded.hashes, cp866_name,
                                                        split, noting ? &loaded.notes : nullptr);
  if (!encoding) {
    loaded.facts = FactStore{};
    loaded.notes = LineNotes{};
    loaded.hashes = NodeTextHashes{};
    encoding = load_whole(loaded.facts, cp866_name, noting ? &loaded.notes : nullptr);
  }
  loaded.encoding = *encoding;
  return loaded;
}

TextEncoding read_all(FactStore& store, const std::string& cp866_name, const LoadSplit& split,
                      LineNotes* notes) {
  try {
    std::optional<LoadedFile> loaded;
    try {
      loaded.emplace(load_file(cp866_name, split, notes != nullptr));
    } catch (const std::bad_alloc&) {
      if (split.threads == 1) throw;
    }
    // Each thread costs memory of its own (its stack, and the allocator's arena for it, which
    // weighs most under a limit of the address space): what several threads could not read,
    // this one alone may.
    if (!loaded)
      loaded.emplace(load_file(cp866_name, LoadSplit{split.piece_size, 1}, notes != nullptr));
    if (notes) notes->append(std::move(loaded->notes), 0);
    // The hashes stand for the rule and terminal tables only when these hold nothing else.
    const bool only_these = store.vur.empty() && store.terminal_node.empty();
    store.append(std::move(loaded->facts));
    if (only_these) store.keep_node_text_hashes(std::move(loaded->hashes));
    return loaded->encoding;
  } catch (const std::bad_alloc&) {
    throw unreadable_for_memory(cp866_name);
  }
}

}  // namespace

TextEncoding read_all(FactStore& store, const std::string& cp866_name, const LoadSplit& split) {
  return read_all(store, cp866_name, split, nullptr);
}

TextEncoding read_all(FactStore& store, const std::string& cp866_name) {
  return read_all(store, cp866_name, LoadSplit{}, nullptr);
}

TextEncoding read_all_noting(FactStore& store, const std::string& cp866_name, LineNotes& notes,
                             const LoadSplit& split) {
  return read_all(store, cp866_name, split, &notes);
}

}  // namespace vur
