// File names between the file system's bytes and the CP866 names the program shows and opens.
#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/system_services.h"
#include "support/files.h"

namespace vur {
namespace {

namespace fs = std::filesystem;

// A name that is no UTF-8 is shown with a mark for each byte that is no character, and the name
// shown opens that very file. An overlong form of "/" or "." is no character either: read as
// one, the name shown would be a path into another folder.
TEST(FileNames, ANameThatIsNoUtf8OpensItsOwnFileByTheNameShown) {
  test::TempDir dir;
  fs::create_directory("д");
  dir.write("д/а", "another file");
  struct Case {
    const char* what;
    std::string name;   // the bytes in the file system
    std::string shown;  // CP866
  };
  const Case cases[] = {
      {"an overlong slash", "д\xC0\xAFа", "\xA4??\xA0"},
      {"overlong dots", "\xC0\xAE\xC0\xAE", "????"},
      {"a CP866 name", "\xA4\xA0", "??"},
      {"a character CP866 lacks", "€.rul", "?.rul"},
  };
  for (const Case& c : cases) {
    dir.write(c.name, c.what);
    EXPECT_EQ(from_fs_path(c.name), c.shown) << c.what;
    EXPECT_EQ(read_text_file(c.shown), c.what) << c.what;
    fs::remove(c.name);
  }
}

}  // namespace
}  // namespace vur
