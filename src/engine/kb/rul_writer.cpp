// Writing the fact store as a rule file. The text is made in pieces of consecutive facts, several
// at once on threads of their own, and the finished pieces are written in file order while the
// later ones are still being made, so that neither the whole text nor the waiting for the disk
// stands between the first fact and the last.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <future>
#include <initializer_list>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/kb/rul_file.h"
#include "engine/kb/rul_kinds.h"
#include "platform/cp866.h"
#include "platform/cpu_count.h"
#include "platform/real_text.h"
#include "platform/started_tasks.h"
#include "platform/text_file_save.h"

namespace vur {

namespace {

using rul::Kind;

// Beyond this the writing of the pieces in order sets the pace.
constexpr unsigned kMaxThreads = 8;

// The longest text of a fact, each string byte counted per_byte times: 2 for the worst case of
// every byte escaped, 1 for the usual case of hardly any.
struct FactSize {
  std::size_t per_byte;

  static constexpr std::size_t kReal = kMaxRealTextLength;

  static std::size_t line(Kind kind) { return rul::kind_name(kind).size() + 4; }    // ( ) CR LF
  std::size_t string(std::string_view s) const { return 3 + per_byte * s.size(); }  // " " ,
  std::size_t rule_fields(const Rule& r) const {
    return string(r.kind.str()) + string(r.reversibility.str()) + string(r.conclusion) +
           string(r.polarity1.str()) + string(r.premise1) + string(r.polarity2.str()) +
           string(r.premise2) + kReal;
  }

  std::size_t operator()(Kind, const AdjustFlag&) const { return line(Kind::adjustflag); }
  std::size_t operator()(Kind, const ConvStack& r) const {
    return line(Kind::convstack) + string(r.op);
  }
  std::size_t operator()(Kind, const Danswer& r) const {
    return line(Kind::danswer) + string(r.hypothesis) + kReal;
  }
  std::size_t operator()(Kind kind, const Rule& r) const { return line(kind) + rule_fields(r); }
  std::size_t operator()(Kind, const Define& r) const {
    return line(Kind::define) + string(r.variable) + string(r.expression);
  }
  std::size_t operator()(Kind, const Evidence& r) const {
    return line(Kind::evidence) + string(r.node) + kReal;
  }
  std::size_t operator()(Kind, const HypotesisNode& r) const {
    return line(Kind::hypotesis_node) + string(r.text);
  }
  std::size_t operator()(Kind, const InferSummary& r) const {
    return line(Kind::infer_summary) + line(Kind::vur) + rule_fields(r.rule) + kReal;
  }
  std::size_t operator()(Kind, const StackValue&) const { return line(Kind::stackvalue) + kReal; }
  std::size_t operator()(Kind, const TerminalNode& r) const {
    return line(Kind::terminal_node) + string(r.text);
  }
  std::size_t operator()(Kind, const VarValue& r) const {
    return line(Kind::varvalue) + string(r.variable) + kReal;
  }
};

// A piece of the file, in the file's encoding. Its buffer is not zero-filled (the facts fill it)
// and is kept from one piece to the next.
struct TextPiece {
  std::unique_ptr<char[]> bytes;
  std::size_t capacity = 0;
  std::size_t size = 0;

  TextPiece() = default;
  // A piece moved from is left without room: where no thread can be started, std::async hands
  // the deferred task the arguments it had already moved into the thread that failed.
  TextPiece(TextPiece&& other) noexcept
      : bytes(std::move(other.bytes)),
        capacity(std::exchange(other.capacity, 0)),
        size(std::exchange(other.size, 0)) {}
  TextPiece& operator=(TextPiece&& other) noexcept {
    bytes = std::move(other.bytes);
    capacity = std::exchange(other.capacity, 0);
    size = std::exchange(other.size, 0);
    return *this;
  }

  std::string_view text() const { return {bytes.get(), size}; }
};

// The UTF-8 form of each CP866 byte from 0x80 on: its length and up to three bytes.
struct Utf8Form {
  std::uint8_t size;
  char bytes[3];
};
constexpr std::array<Utf8Form, 128> utf8_forms() {
  std::array<Utf8Form, 128> forms{};
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const char32_t cp = cp866::kUpperHalf[i];
    if (cp < 0x800)
      forms[i] = {2, {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))}};
    else
      forms[i] = {
          3,
          {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
           static_cast<char>(0x80 | (cp & 0x3F))}};
  }
  return forms;
}
constexpr std::array<Utf8Form, 128> kUtf8Forms = utf8_forms();

// How the CP866 bytes of the texts go into the file: as they are, or as UTF-8. Everything else
// on a line is ASCII, the same in both.
enum class TextBytes { cp866, utf8 };

// Writes facts into a piece through a plain pointer: before each fact, room for its longest text
// is made, so that the bytes themselves go out without a check each.
template <TextBytes kBytes>
class FactFormatter {
 public:
  explicit FactFormatter(TextPiece& piece) : piece_(piece), at_(piece.bytes.get()) {}
  // Bytes that go into the file as they are.
  void raw(std::string_view bytes) {
    room(bytes.size());
    put(bytes);
  }
  // Cuts the piece to the bytes written.
  ~FactFormatter() { piece_.size = used(); }
  FactFormatter(const FactFormatter&) = delete;
  FactFormatter& operator=(const FactFormatter&) = delete;

  // A fact of the table of the kind; only a rule needs the kind, the other records have a table
  // of their own.
  template <class Record>
  void fact(Kind kind, const Record& record) {
    room(kWorstCase(kind, record));
    if constexpr (std::is_same_v<Record, Rule>)
      write(kind, record);
    else
      write(record);
  }

 private:
  // A CP866 byte takes at most three bytes in UTF-8, and an escape two.
  static constexpr FactSize kWorstCase{kBytes == TextBytes::utf8 ? 3u : 2u};

  std::size_t used() const { return static_cast<std::size_t>(at_ - piece_.bytes.get()); }

  void room(std::size_t bytes) {
    const std::size_t used_now = used();
    if (piece_.capacity - used_now >= bytes) return;
    const std::size_t capacity = std::max({2 * piece_.capacity, used_now + bytes, kFirstSize});
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (used_now > 0) std::memcpy(grown.get(), piece_.bytes.get(), used_now);
    piece_.bytes = std::move(grown);
    piece_.capacity = capacity;
    at_ = piece_.bytes.get() + used_now;
  }
  static constexpr std::size_t kFirstSize = std::size_t{1} << 16;

  void put(char c) { *at_++ = c; }
  void put(std::string_view s) {
    std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  void open(Kind kind) {
    put(rul::kind_name(kind));
    put('(');
  }
  void close() { put(")\r\n"); }

  // Newline, double quote and backslash are escaped; every other byte goes out unchanged, or in
  // its UTF-8 form. Eight bytes at a time while none of them needs an escape or a UTF-8 form.
  void string(std::string_view s) {
    char* out = at_;  // a local, so that the byte stores need not reload it
    *out++ = '"';
    const char* in = s.data();
    const char* const end = in + s.size();
    while (in != end) {
      if (end - in >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in, 8);
        if (!needs_escape(word)) {
          std::memcpy(out, &word, 8);
          out += 8;
          in += 8;
          continue;
        }
      }
      const char c = *in++;
      if (c == '\n' || c == '"' || c == '\\') {
        *out++ = '\\';
        *out++ = c == '\n' ? 'n' : c;
      } else if (kBytes == TextBytes::utf8 && static_cast<unsigned char>(c) >= 0x80) {
        const Utf8Form& form = kUtf8Forms[static_cast<unsigned char>(c) - 0x80];
        std::memcpy(out, form.bytes, 3);  // the room counts three bytes for each
        out += form.size;
      } else {
        *out++ = c;
      }
    }
    *out++ = '"';
    at_ = out;
  }
  // Whether any of the eight bytes is a newline, a double quote or a backslash, or in UTF-8 a
  // byte beyond ASCII.
  static bool needs_escape(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    auto has = [&](char c) {
      const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
      return (x - kOnes) & ~x & kHigh;
    };
    const std::uint64_t beyond_ascii = kBytes == TextBytes::utf8 ? word & kHigh : 0;
    return (has('\n') | has('"') | has('\\') | beyond_ascii) != 0;
  }
  // Rule sets hold few distinct numbers, mostly the same certainties again and again: the text of
  // each is remembered by the bits of its value.
  void real(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    RealText& known = reals_[(bits * 0x9E3779B97F4A7C15) >> (64 - kRealsBits)];
    if (known.size == 0 || known.bits != bits) {
      known.bits = bits;
      known.size = static_cast<std::uint8_t>(write_real_text(known.text, value) - known.text);
    }
    std::memcpy(at_, known.text, kMaxRealTextLength);  // the room counts the longest text
    at_ += known.size;
  }
  struct RealText {
    std::uint64_t bits = 0;
    std::uint8_t size = 0;  // none remembered yet: every text has a character at least
    char text[kMaxRealTextLength];
  };
  static constexpr int kRealsBits = 6;
  std::array<RealText, std::size_t{1} << kRealsBits> reals_{};

  void rule_fields(const Rule& r) {
    for (std::string_view field :
         {std::string_view(r.kind.str()), std::string_view(r.reversibility.str()),
          std::string_view(r.conclusion), std::string_view(r.polarity1.str()),
          std::string_view(r.premise1), std::string_view(r.polarity2.str()),
          std::string_view(r.premise2)}) {
      string(field);
      put(',');
    }
    real(r.certainty);
  }

  void write(const AdjustFlag&) {
    put(rul::kind_name(Kind::adjustflag));
    put("\r\n");
  }
  void write(const ConvStack& r) { named(Kind::convstack, r.op); }
  void write(const Danswer& r) { named_real(Kind::danswer, r.hypothesis, r.certainty); }
  void write(Kind kind, const Rule& r) {
    open(kind);
    rule_fields(r);
    close();
  }
  void write(const Define& r) {
    open(Kind::define);
    string(r.variable);
    put(',');
    string(r.expression);
    close();
  }
  void write(const Evidence& r) { named_real(Kind::evidence, r.node, r.certainty); }
  void write(const HypotesisNode& r) { named(Kind::hypotesis_node, r.text); }
  void write(const InferSummary& r) {
    open(Kind::infer_summary);
    open(Kind::vur);
    rule_fields(r.rule);
    put("),");
    real(r.certainty);
    close();
  }
  void write(const StackValue& r) {
    open(Kind::stackvalue);
    real(r.value);
    close();
  }
  void write(const TerminalNode& r) { named(Kind::terminal_node, r.text); }
  void write(const VarValue& r) { named_real(Kind::varvalue, r.variable, r.value); }

  void named(Kind kind, std::string_view name) {
    open(kind);
    string(name);
    close();
  }
  void named_real(Kind kind, std::string_view name, double value) {
    open(kind);
    string(name);
    put(',');
    real(value);
    close();
  }

  TextPiece& piece_;
  char* at_;
};

// Calls visit(kind, table) for the 13 tables of the store in kind order.
template <class Visit>
void for_each_table(const FactStore& store, Visit&& visit) {
  vur::for_each_table([&](Kind kind, auto table) { visit(kind, store.*table); });
}

std::size_t fact_count(const FactStore& store) {
  std::size_t count = 0;
  for_each_table(store, [&](Kind, const auto& table) { count += table.size(); });
  return count;
}

// Calls visit(kind, record) for the facts [begin, end) of the store, counted in file order: the
// tables in kind order, each in table order.
template <class Visit>
void for_each_fact_in(const FactStore& store, std::size_t begin, std::size_t end, Visit&& visit) {
  std::size_t table_start = 0;
  for_each_table(store, [&](Kind kind, const auto& table) {
    const std::size_t first = table_start;
    table_start += table.size();
    const std::size_t from = std::max(begin, first);
    const std::size_t to = std::min(end, table_start);
    if (from >= to) return;
    auto record = table.iterator_at(from - first);
    for (std::size_t n = to - from; n > 0; --n, ++record) visit(kind, *record);
  });
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The facts [begin, end) of the store in a file of the encoding. A byte-order mark belongs to the
// first piece only.
void make_piece(const FactStore& store, std::size_t begin, std::size_t end, TextEncoding encoding,
                TextPiece& piece) {
  auto format = [&](auto& out) {
    if (begin == 0 && encoding == TextEncoding::utf8_bom) out.raw(kByteOrderMark);
    for_each_fact_in(store, begin, end,
                     [&](Kind kind, const auto& record) { out.fact(kind, record); });
  };
  if (encoding == TextEncoding::cp866) {
    FactFormatter<TextBytes::cp866> out(piece);
    format(out);
  } else {
    FactFormatter<TextBytes::utf8> out(piece);
    format(out);
  }
}

// Makes the file text piece by piece, up to split.threads pieces at once, and hands every piece
// to take in file order. Buffers of pieces written are formatted into again.
template <class Take>
void make_text(const FactStore& store, const SaveSplit& split, TextEncoding encoding, Take&& take) {
  const std::size_t facts = fact_count(store);
  const std::size_t per_piece = std::max<std::size_t>(split.piece_facts, 1);
  // Even a store without facts has one piece: the byte-order mark of its file stands in it.
  const std::size_t pieces = std::max<std::size_t>(1, (facts + per_piece - 1) / per_piece);
  auto make = [&store, facts, per_piece, encoding](std::size_t i, TextPiece piece) {
    const std::size_t begin = i * per_piece;
    make_piece(store, begin, std::min(facts, begin + per_piece), encoding, piece);
    return piece;
  };
  const unsigned threads =
      split.threads != 0 ? split.threads : std::clamp(usable_processors(), 1u, kMaxThreads);
  if (threads == 1 || pieces == 1) {
    TextPiece piece;
    for (std::size_t i = 0; i < pieces; ++i) {
      piece = make(i, std::move(piece));
      take(piece);
    }
    return;
  }

  std::deque<std::future<TextPiece>> running;
  std::vector<TextPiece> spare;
  std::size_t next = 0;
  auto start_more = [&] {
    while (next < pieces && running.size() < threads) {
      TextPiece piece;
      if (!spare.empty()) {
        piece = std::move(spare.back());
        spare.pop_back();
      }
      // Where no thread can be started the piece is made when it is waited for.
      running.push_back(
          std::async(std::launch::async | std::launch::deferred, make, next++, std::move(piece)));
    }
  };
  try {
    for (start_more(); !running.empty(); start_more()) {
      // Out of the queue before its result is taken: a piece that failed leaves no future
      // without a state behind.
      std::future<TextPiece> oldest = std::move(running.front());
      running.pop_front();
      TextPiece done = oldest.get();
      // The threads go on with the next pieces while this one is written.
      start_more();
      take(done);
      spare.push_back(std::move(done));
    }
  } catch (...) {
    // No thread may outlive the store it reads.
    wait_for_started(running);
    throw;
  }
}

// make(split); where that runs out of memory on several threads, start_again() and then
// make on this thread alone: each thread costs memory of its own (its stack and the allocator's
// arena for it, which weighs most under a limit of the address space).
template <class Make, class StartAgain>
void make_on_fewer_threads_if_need_be(const SaveSplit& split, Make&& make,
                                      StartAgain&& start_again) {
  try {
    make(split);
    return;
  } catch (const std::bad_alloc&) {
    if (split.threads == 1) throw;
  }
  start_again();
  make(SaveSplit{split.piece_facts, 1});
}

}  // namespace

std::string format_facts(const FactStore& store, const SaveSplit& split) {
  // Each real counted at its longest text leaves more room than the escapes of an ordinary rule
  // set take, so the text mostly grows without a copy.
  std::size_t expected = 0;
  for_each_table(store, [&](Kind kind, const auto& table) {
    for (const auto& record : table) expected += FactSize{1}(kind, record);
  });
  std::string text;
  text.reserve(expected);
  make_on_fewer_threads_if_need_be(
      split,
      [&](const SaveSplit& tried) {
        make_text(store, tried, TextEncoding::cp866,
                  [&](const TextPiece& piece) { text += piece.text(); });
      },
      [&] { text.clear(); });
  return text;
}

std::string format_facts(const FactStore& store) {
  return format_facts(store, SaveSplit{});
}

TextEncoding write_all(const FactStore& store, const std::string& cp866_name,
                       const SaveSplit& split) {
  TextFileWriter file(cp866_name);
  auto write_text = [&](TextEncoding encoding) {
    make_on_fewer_threads_if_need_be(
        split,
        [&](const SaveSplit& tried) {
          make_text(store, tried, encoding,
                    [&](const TextPiece& piece) { file.write(piece.text()); });
        },
        [&] { file.rewind(); });
  };
  // The text is written at once in the encoding the start of the replaced file shows, while the
  // whole of that file is read on another thread; where the whole tells otherwise (a file whose
  // first letters come late), the text is written again.
  const TextEncoding likely = file.encoding_at_start();
  auto on_disk = std::async(std::launch::async | std::launch::deferred,
                            [&file] { return file.encoding_on_disk(); });
  write_text(likely);
  const TextEncoding encoding = on_disk.get();
  if (encoding != likely) {
    file.rewind();
    write_text(encoding);
  }
  file.commit();
  return encoding;
}

TextEncoding write_all(const FactStore& store, const std::string& cp866_name) {
  return write_all(store, cp866_name, SaveSplit{});
}

}  // namespace vur
