#include "platform/new_file.h"

#include <cerrno>
#include <string>

#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"
#include "platform/save_temporary.h"
#include "platform/system_services.h"

namespace vur {

namespace {

namespace fs = std::filesystem;

constexpr int kMostNumbers = 1000;
constexpr mode_t kNewFileMode = 0644;

fs::path numbered(const fs::path& stem, std::string_view suffix, int n) {
  std::string name = stem.string();
  if (n > 0) name += "-" + std::to_string(n);
  name += suffix;
  return name;
}

PlatformError write_error(const fs::path& path, int err) {
  return PlatformError("Не удается записать файл: "_cp + system_error_text(err), 0,
                       from_fs_path(path));
}

PlatformError no_free_name(const fs::path& stem, std::string_view suffix) {
  return PlatformError("Не удается записать файл: все имена заняты"_cp, 0,
                       from_fs_path(numbered(stem, suffix, 0)));
}

// The errors of a file system that has no hard links (FAT, some network and FUSE file systems).
bool means_no_hard_links(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == ENOSYS;
}

// Writes, syncs and closes the open file; 0 or the first error.
int write_and_close(FileSystem& files, int fd, std::string_view bytes) {
  int err = files.write(fd, bytes);
  if (err == 0) err = files.sync(fd);
  const int closed = files.close(fd);
  return err != 0 ? err : closed;
}

// The bytes written straight under the first free name, for a file system without hard links.
fs::path write_under_free_name(FileSystem& files, const fs::path& stem, std::string_view suffix,
                               std::string_view bytes) {
  for (int n = 0; n < kMostNumbers; ++n) {
    const fs::path path = numbered(stem, suffix, n);
    int fd = -1;
    // An existing file (or a link of that name) is never written through.
    if (const int err = files.create_new(path, kNewFileMode, fd); err != 0) {
      if (err == EEXIST) continue;
      throw write_error(path, err);
    }
    if (const int err = write_and_close(files, fd, bytes); err != 0) {
      (void)files.remove(path);
      throw write_error(path, err);
    }
    return path;
  }
  throw no_free_name(stem, suffix);
}

}  // namespace

fs::path write_new_file(const fs::path& stem, std::string_view suffix, std::string_view bytes,
                        FileSystem& files) {
  const fs::path first = numbered(stem, suffix, 0);
  const fs::path dir = first.has_parent_path() ? first.parent_path() : fs::path(".");
  SaveTemporary temporary;
  if (const int err =
          create_save_temporary(files, dir, first.filename().native(), kNewFileMode, temporary);
      err != 0)
    throw write_error(first, err);
  if (const int err = write_and_close(files, temporary.fd, bytes); err != 0) {
    (void)files.remove(temporary.path);
    throw write_error(first, err);
  }
  for (int n = 0; n < kMostNumbers; ++n) {
    const fs::path path = numbered(stem, suffix, n);
    // A second name never replaces anything, a link of that name neither.
    const int err = files.link(temporary.path, path);
    if (err == EEXIST) continue;
    (void)files.remove(temporary.path);
    if (err == 0) {
      (void)files.sync_directory(dir);
      return path;
    }
    if (means_no_hard_links(err)) return write_under_free_name(files, stem, suffix, bytes);
    throw write_error(path, err);
  }
  (void)files.remove(temporary.path);
  throw no_free_name(stem, suffix);
}

}  // namespace vur
