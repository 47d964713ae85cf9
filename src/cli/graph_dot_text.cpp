#include "cli/graph_dot_text.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/cp866.h"

namespace vur {

namespace {

// What one CP866 byte becomes inside a DOT quoted string, shown by Graphviz exactly as written:
// quotes, backslashes and "&" escaped, a newline as a centred line break, a tab as a blank, other
// control bytes as their screen glyphs, the rest as UTF-8. At most five bytes, kept in eight so
// that each is copied whole.
struct QuotedForm {
  std::array<char, 8> bytes;
  std::uint8_t size;
};

constexpr QuotedForm form_of(std::string_view text) {
  QuotedForm form{};
  for (std::size_t i = 0; i < text.size(); ++i) form.bytes[i] = text[i];
  form.size = static_cast<std::uint8_t>(text.size());
  return form;
}

constexpr QuotedForm utf8_form(char32_t cp) {
  QuotedForm form{};
  if (cp < 0x80) {
    form.bytes[0] = static_cast<char>(cp);
    form.size = 1;
  } else if (cp < 0x800) {
    form.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    form.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    form.size = 2;
  } else {
    form.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    form.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    form.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    form.size = 3;
  }
  return form;
}

constexpr std::array<QuotedForm, 256> quoted_forms() {
  std::array<QuotedForm, 256> forms{};
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(i);
    switch (b) {
      case '"':
        forms[i] = form_of("\\\"");
        break;
      case '\\':
        forms[i] = form_of("\\\\");
        break;
      case '\n':
        forms[i] = form_of("\\n");
        break;
      case '&':  // Graphviz reads entities such as &lt; in every label
        forms[i] = form_of("&amp;");
        break;
      case '\t':
        forms[i] = form_of(" ");
        break;
      default:
        forms[i] = utf8_form(b < 0x20 || b == 0x7F ? cp866::glyph(b) : cp866::to_unicode(b));
    }
  }
  return forms;
}

constexpr std::array<QuotedForm, 256> kQuotedForms = quoted_forms();
constexpr std::size_t kLongestForm = 5;

}  // namespace

void DotText::id(char prefix, std::uint32_t number) {
  char* to = room(1 + 10);
  *to++ = prefix;
  size_ = static_cast<std::size_t>(std::to_chars(to, to + 10, number).ptr - data_.get());
}

void DotText::quoted_part(std::string_view cp866_text) {
  // The longest form of every byte, and the unused tail of the last one copied.
  char* to = room(kLongestForm * cp866_text.size() + sizeof(QuotedForm::bytes));
  for (const char c : cp866_text) {
    const QuotedForm& form = kQuotedForms[static_cast<std::uint8_t>(c)];
    std::memcpy(to, form.bytes.data(), sizeof form.bytes);
    to += form.size;
  }
  size_ = static_cast<std::size_t>(to - data_.get());
}

void DotText::grow(std::size_t n) {
  const std::size_t capacity = std::max({capacity_ * 2, size_ + n, std::size_t{1} << 12});
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

}  // namespace vur
