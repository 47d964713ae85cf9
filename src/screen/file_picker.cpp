/*
 * Lists the files of a directory that match a mask and lets the user choose one from a scrolling
 * list. Matching, sorting and the jump by first letter all compare names through the same CP866
 * case folding, so they agree on what counts as equal. The list is read once before the key loop;
 * each pass then redraws the text area, applies one key to the chosen index, and corrects the
 * index and the scroll position.
 */
#include "screen/file_picker.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"
#include "screen/attributes.h"
#include "screen/keys.h"

namespace vur {

namespace {

// Latin and Cyrillic capitals to small letters, in CP866.
std::uint8_t fold_case(std::uint8_t b) {
  if (b >= 'A' && b <= 'Z') return static_cast<std::uint8_t>(b + 0x20);
  // The small Cyrillic letters lie in two separate blocks in CP866, so the two halves need
  // different offsets: 0x80 becomes 0xA0, but 0x90 becomes 0xE0.
  if (b >= 0x80 && b <= 0x8F) return static_cast<std::uint8_t>(b + 0x20);  // А-П
  if (b >= 0x90 && b <= 0x9F) return static_cast<std::uint8_t>(b + 0x50);  // Р-Я
  if (b == 0xF0) return 0xF1;                                              // Ё
  return b;
}

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(fold_case(static_cast<std::uint8_t>(c)));
  return out;
}

bool matches_mask(const std::string& name, const std::string& mask) {
  if (mask == "*" || mask == "*.*") return true;
  // A mask of just "*." is too short for this branch and is compared as a literal name below.
  // Dropping the star keeps the dot, so "*.txt" matches "A.TXT" but not "atxt".
  if (mask.size() > 2 && mask.starts_with("*.")) {
    // ".ext" alone matches too: a rule set saved under an empty name is still found.
    return folded(name).ends_with(folded(mask.substr(1)));
  }
  // No other wildcards are understood: the mask must equal the whole name apart from case.
  return folded(name) == folded(mask);
}

void show_no_files(Console& console, const std::string& mask, int rows, int cols) {
  console.write_field(0, 0, cols, "Нет файлов "_cp + mask);
  if (rows > 2) console.write_field(2, 0, cols, "Нажмите любую клавишу"_cp);
  console.set_cursor(0, 0);
  read_key(console);
}

// A name too long for the column ends in a mark, so that two long names alike at the start do
// not look the same as a short one.
std::string shown_name(const std::string& name, int cols) {
  constexpr char kCutMark = '\x10';  // shown as a right-pointing triangle
  const auto width = static_cast<std::size_t>(cols);
  // The zero-width test keeps width - 1 from wrapping around. With 12 columns, a 15-byte name
  // shows 11 bytes and the mark.
  if (name.size() <= width || width == 0) return name;
  return name.substr(0, width - 1) + kCutMark;
}

// The first name after `from` (cyclically) that begins with the letter, if any.
std::optional<int> find_by_letter(const std::vector<std::string>& names, int from,
                                  std::uint8_t letter) {
  const int n = static_cast<int>(names.size());
  const std::uint8_t wanted = fold_case(letter);
  // The search starts after the current entry and tries it last, so repeated presses walk through
  // the names sharing a letter. With 3 names and from = 2, the order is 0, 1, 2.
  for (int step = 1; step <= n; ++step) {
    int i = (from + step) % n;
    if (!names[i].empty() && fold_case(static_cast<std::uint8_t>(names[i][0])) == wanted) return i;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> matching_files(const std::string& directory, const std::string& mask) {
  namespace fs = std::filesystem;
  const fs::path dir = directory.empty() ? fs::path(".") : to_fs_path(directory);
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  // An unreadable directory is reported by exception, while an empty one yields an empty list.
  if (ec)
    throw PlatformError("Не удается прочитать каталог: "_cp + system_error_text(ec.value()), 0,
                        directory.empty() ? "." : directory);
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // An entry whose type cannot be determined is skipped and does not end the scan.
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    const fs::path file_name = it->path().filename();
    // A character without a CP866 form shows as '?'; opening the name finds the file again.
    std::string name = from_fs_path(file_name);
    if (matches_mask(name, mask)) names.push_back(std::move(name));
  }
  // Directory order is unspecified. Names differing just in case fall back to plain byte order,
  // which keeps the result the same from run to run.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string fa = folded(a), fb = folded(b);
    return fa != fb ? fa < fb : a < b;
  });
  return names;
}

std::optional<std::string> pick_file(Console& console, const std::string& directory,
                                     const std::string& mask) {
  const std::vector<std::string> names = matching_files(directory, mask);
  const WindowGeometry g = console.window_geometry();
  const int rows = g.text_rows;
  const int cols = g.text_cols;
  if (names.empty()) {
    show_no_files(console, mask, rows, cols);
    return std::nullopt;
  }

  const int count = static_cast<int>(names.size());
  // The number of rows holding names, used as the page size; the drawing loop still covers all
  // rows, blanking those beyond the list.
  const int visible = std::min(rows, count);
  int top = 0;
  int chosen = 0;
  for (;;) {
    for (int r = 0; r < rows; ++r) {
      const int i = top + r;
      console.write_field(r, 0, cols, i < count ? shown_name(names[i], cols) : std::string());
      // Each row's attribute is set again on every pass, which also removes the highlight from the
      // row chosen before.
      console.set_field_attribute(r, 0, cols,
                                  i == chosen ? reverse_attribute(g.screen_attr) : g.screen_attr);
    }
    console.set_cursor(chosen - top, 0);

    const Key key = read_key(console);
    switch (key.kind) {
      case KeyKind::esc:
        return std::nullopt;
      case KeyKind::cr:
        return names[chosen];
      case KeyKind::fkey:
        if (key.fkey == 10) return names[chosen];
        break;
      case KeyKind::up:
        --chosen;
        break;
      case KeyKind::down:
        ++chosen;
        break;
      case KeyKind::pgup:
        chosen -= visible;
        break;
      case KeyKind::pgdn:
        chosen += visible;
        break;
      case KeyKind::home:
      case KeyKind::ctrlhome:
      case KeyKind::ctrlpgup:
        chosen = 0;
        break;
      case KeyKind::end:
      case KeyKind::ctrlend:
      case KeyKind::ctrlpgdn:
        chosen = count - 1;
        break;
      case KeyKind::chr:
        // A letter that begins no name leaves the highlight where it is.
        if (auto found = find_by_letter(names, chosen, key.ch)) chosen = *found;
        break;
      default:
        break;
    }
    // The key cases may step outside the list; this brings them back. With 3 names, PgDn from 0
    // gives 3 and ends at 2.
    chosen = std::clamp(chosen, 0, count - 1);
    // Scrolls by the least amount that keeps the chosen row in view: with 10 rows visible and top
    // 0, choosing 12 moves top to 3, showing 3 to 12.
    if (chosen < top) top = chosen;
    if (chosen >= top + visible) top = chosen - visible + 1;
  }
}

}  // namespace vur
