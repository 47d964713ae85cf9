/*
 * Makes the hidden files of a save under names that carry the writer's process id, and later
 * deletes those whose writer is gone. Creation builds a name, opens it as a new file and tries
 * again on a collision. Cleanup lists a directory, reads the id back out of each name, then checks
 * the process, the file and its lock before removing anything. Builder and parser share the
 * constants below, so the name's form has to change in both together.
 */
#include "platform/save_temporary.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace vur {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = ".vur-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomLetters = 6;
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kMostTries = 100;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string random_letters() {
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string letters;
  for (std::size_t i = 0; i < kRandomLetters; ++i) letters += kAlphabet[pick(random)];
  return letters;
}

// At most size bytes of the name, never ending inside a UTF-8 character.
std::string_view cut_name(std::string_view name, std::size_t size) {
  // name[size] is the first byte dropped; while it is a continuation byte, the cut would split a
  // character. "aя" (61 D1 8F) cut to 2 bytes steps back to 1 and gives "a".
  if (name.size() <= size) return name;
  while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
  return name.substr(0, size);
}

std::string temporary_name(std::string_view target_name) {
  std::string name(kPrefix);
  name += std::to_string(::getpid());
  name += '-';
  name += random_letters();
  name += '-';
  // With a five-digit id, 18 bytes stand before the name and 4 after it, so a NAME_MAX of 255
  // leaves 233 for the target's name.
  name += cut_name(target_name, NAME_MAX - name.size() - kSuffix.size());
  name += kSuffix;
  return name;
}

// A process of that id exists here (one of another user too).
bool process_runs(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

int create_save_temporary(FileSystem& files, const fs::path& dir, std::string_view target_name,
                          mode_t mode, SaveTemporary& out) {
  for (int tries = 0; tries < kMostTries; ++tries) {
    const fs::path path = dir / temporary_name(target_name);
    int fd = -1;
    const int err = files.create_new(path, mode, fd);
    // Only a taken name is worth another try, with new letters; other errors would come back the
    // same.
    if (err == EEXIST) continue;
    if (err != 0) return err;
    // A file system without locks still has the process id to tell that the writer lives.
    (void)files.try_lock(fd);
    out = SaveTemporary{path, fd};
    return 0;
  }
  return EEXIST;
}

std::optional<pid_t> save_temporary_writer(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  name.remove_suffix(kSuffix.size());
  std::size_t digits = 0;
  while (digits < name.size() && is_digit(name[digits])) ++digits;
  // Nine digits at most fit a pid_t, so neither stol nor the cast can overflow. Refusing a leading
  // zero also keeps out id 0, which kill() takes for the caller's own process group.
  if (digits == 0 || digits > 9 || name[0] == '0') return std::nullopt;
  const std::string_view rest = name.substr(digits);
  // The length is tested first, so that both hyphens can be indexed. An empty target name still
  // passes.
  if (rest.size() < kRandomLetters + 2 || rest[0] != '-' || rest[kRandomLetters + 1] != '-')
    return std::nullopt;
  for (const char c : rest.substr(1, kRandomLetters))
    if (kAlphabet.find(c) == std::string_view::npos) return std::nullopt;
  return static_cast<pid_t>(std::stol(std::string(name.substr(0, digits))));
}

void remove_stale_save_temporaries(FileSystem& files, const fs::path& dir) {
  std::vector<std::string> names;
  if (files.list_directory(dir, names) != 0) return;
  for (const std::string& name : names) {
    const auto writer = save_temporary_writer(name);
    // The caller's own temporaries stop here too, as its process runs.
    if (!writer || process_runs(*writer)) continue;
    const fs::path path = dir / name;
    int fd = -1;
    if (files.open_existing(path, fd) != 0) continue;
    struct stat opened {};
    struct stat named {};
    // The lock is taken on what was opened, and the name must still be that file.
    const bool stale = files.file_status(fd, opened) == 0 && S_ISREG(opened.st_mode) &&
                       opened.st_uid == ::geteuid() && files.try_lock(fd) == 0 &&
                       files.status(path, false, named) == 0 && named.st_dev == opened.st_dev &&
                       named.st_ino == opened.st_ino;
    if (stale) (void)files.remove(path);
    (void)files.close(fd);
  }
}

}  // namespace vur
