#include "platform/cp866.h"

#include <cstring>

namespace vur::cp866 {

namespace {

// The UTF-8 form of each CP866 byte as text: its length and up to three bytes.
struct Utf8Form {
  std::uint8_t size;
  char bytes[3];
};

constexpr std::array<Utf8Form, 256> utf8_forms() {
  std::array<Utf8Form, 256> forms{};
  for (std::size_t b = 0; b < 256; ++b) {
    const char32_t cp = to_unicode(static_cast<std::uint8_t>(b));
    Utf8Form& f = forms[b];
    if (cp < 0x80) {
      f = {1, {static_cast<char>(cp), 0, 0}};
    } else if (cp < 0x800) {
      f = {2, {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}};
    } else {
      f = {3,
           {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
            static_cast<char>(0x80 | (cp & 0x3F))}};
    }
  }
  return forms;
}

constexpr std::array<Utf8Form, 256> kUtf8Forms = utf8_forms();

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string from_utf8(std::string_view utf8, bool* ok) {
  std::string out;
  out.reserve(utf8.size());
  if (ok) *ok = true;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = decode_utf8(utf8, i);
    if (auto b = from_unicode(cp)) {
      out += static_cast<char>(*b);
    } else if (ok) {
      *ok = false;
    }
  }
  return out;
}

std::string to_utf8(std::string_view cp866) {
  std::string out;
  append_utf8_text(out, cp866);
  return out;
}

void append_utf8_text(std::string& out, std::string_view cp866) {
  const std::size_t start = out.size();
  // Room for the longest form of every byte, given back at the end.
  out.resize(start + 3 * cp866.size());
  char* to = out.data() + start;
  const char* from = cp866.data();
  const char* const end = from + cp866.size();
  auto one = [&](char c) {
    const Utf8Form& f = kUtf8Forms[static_cast<std::uint8_t>(c)];
    // Three bytes stored whatever the length: the room is there, and no branch is taken.
    to[0] = f.bytes[0];
    to[1] = f.bytes[1];
    to[2] = f.bytes[2];
    to += f.size;
  };
  // Eight ASCII bytes at once are copied as they are.
  while (end - from >= 8) {
    std::uint64_t word;
    std::memcpy(&word, from, 8);
    if ((word & 0x8080808080808080u) == 0) {
      std::memcpy(to, from, 8);
      to += 8;
    } else {
      for (int i = 0; i < 8; ++i) one(from[i]);
    }
    from += 8;
  }
  while (from != end) one(*from++);
  out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace vur::cp866
