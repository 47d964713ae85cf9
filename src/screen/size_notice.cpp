/*
 * Lays out the notice for a terminal that is too small and steps through its keys. Two flags are
 * the whole state: whether the question is open and which answer is highlighted. on_key changes
 * them and rows reads them, so the rows must be built again after a key to show its effect.
 */
#include "screen/size_notice.h"

#include <algorithm>
#include <cstdint>

#include "screen/keys.h"

namespace vur {

namespace {

// The key of the DOS bytes of one key.
Key key_of(std::string_view dos_key) {
  // Needs at least one byte, which on_key checks first.
  const auto first = static_cast<std::uint8_t>(dos_key[0]);
  if (first != 0) return key_from_byte(first);
  return dos_key.size() > 1 ? key_from_scan_code(static_cast<std::uint8_t>(dos_key[1])) : Key{};
}

// The text in lines of at most max_width characters, broken at blanks where it can be.
std::vector<std::wstring> wrapped(const std::wstring& text, int max_width) {
  // At least 1, so that each pass of the loop shortens the rest.
  const std::size_t width = static_cast<std::size_t>(std::max(max_width, 1));
  std::vector<std::wstring> lines;
  std::wstring rest = text;
  while (rest.size() > width) {
    // The search includes the blank just past the line: at width 5, "abcde fg" is cut at 5 into
    // "abcde" and "fg". A cut at 0 would give an empty line, so it is replaced by a cut at the
    // full width.
    std::size_t cut = rest.rfind(L' ', width);
    if (cut == std::wstring::npos || cut == 0) cut = width;
    lines.push_back(rest.substr(0, cut));
    rest.erase(0, cut);
    if (!rest.empty() && rest.front() == L' ') rest.erase(0, 1);
  }
  lines.push_back(rest);
  return lines;
}

}  // namespace

std::vector<SizeNotice::Row> SizeNotice::rows(int width, int height) const {
  std::vector<Row> rows;
  const auto add_text = [&](const std::wstring& text) {
    for (auto& line : wrapped(text, width)) rows.push_back({Piece{std::move(line)}});
  };
  add_text(L"Окно терминала должно быть не меньше 80x25 (сейчас " + std::to_wstring(width) + L"x" +
           std::to_wstring(height) + L")");
  rows.push_back({});
  if (!asking_) {
    add_text(L"выход:ESC");
    return rows;
  }
  add_text(L"Правила не сохранены. Продолжить без сохранения?");
  rows.push_back({});
  // The answers of the Да/Нет pop-up, side by side.
  rows.push_back(
      {Piece{L"  Да   ", yes_highlighted_}, Piece{L" "}, Piece{L"  Нет  ", !yes_highlighted_}});
  return rows;
}

SizeNotice::Step SizeNotice::on_key(std::string_view dos_key,
                                    const std::function<bool()>& has_unsaved_rules) {
  if (dos_key.empty()) return Step::stay;
  const Key key = key_of(dos_key);
  if (!asking_) {
    if (!key.is(KeyKind::esc)) return Step::stay;
    // With nothing unsaved ESC leaves at once, and the question is never opened.
    if (!has_unsaved_rules()) return Step::leave;
    // As the pop-up opens: Да first.
    asking_ = true;
    yes_highlighted_ = true;
    return Step::stay;
  }
  if (key.is(KeyKind::cr) || key.is_fkey(10)) {
    // Confirming Нет closes the question and brings the plain notice back, as ESC does below.
    asking_ = false;
    return yes_highlighted_ ? Step::leave : Step::stay;
  }
  switch (key.kind) {
    case KeyKind::esc:
      asking_ = false;  // ESC at the pop-up is Нет
      break;
    case KeyKind::up:
    case KeyKind::left:
    case KeyKind::home:
    case KeyKind::pgup:
      yes_highlighted_ = true;
      break;
    case KeyKind::down:
    case KeyKind::right:
    case KeyKind::end:
    case KeyKind::pgdn:
      yes_highlighted_ = false;
      break;
    default:
      break;
  }
  return Step::stay;
}

}  // namespace vur
