#include "platform/text_file_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "support/files.h"
#include "support/recording_file_system.h"
#include "support/screen.h"

namespace vur {
namespace {

namespace fs = std::filesystem;
using test::cp;

std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

std::string save_error(const std::string& name) {
  try {
    save_text_file(name, "new");
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.file(), name);
    return cp866::to_utf8(e.cause());
  }
  return "no error";
}

TEST(SaveTextFile, ReplacesOnlyARegularFileAndLeavesEveryOtherNodeAsItWas) {
  test::TempDir dir;
  // A character device like the null device, made here so that nothing outside is at risk;
  // a user who may not make one links to the real one, which that user cannot replace anyway.
  if (::mknod("null", S_IFCHR | 0666, makedev(1, 3)) != 0) fs::create_symlink("/dev/null", "null");
  ASSERT_EQ(::mkfifo("fifo.rul", 0644), 0);
  fs::create_directory("folder");
  fs::create_symlink("null", "device.rul");
  fs::create_symlink("folder", "folder.rul");
  fs::create_symlink("nowhere", "dangling.rul");
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"device.rul", "это не обычный файл"},
      {"null", "это не обычный файл"},
      {"fifo.rul", "это не обычный файл"},
      {"folder.rul", "это каталог"},
      {"folder", "это каталог"},
      {"dangling.rul", "ссылка ведет на несуществующий файл"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(save_error(c.name), std::string("Не удается записать файл: ") + c.reason) << c.name;

  EXPECT_TRUE(fs::is_character_file("null"));
  EXPECT_TRUE(fs::is_fifo("fifo.rul"));
  EXPECT_TRUE(fs::is_directory("folder"));
  EXPECT_TRUE(fs::is_empty("folder"));
  EXPECT_FALSE(fs::exists("nowhere"));
  EXPECT_EQ(entries("."), 6u);  // no temporary file left behind
}

TEST(SaveTextFile, EveryNameTheFileSystemAllowsCanBeSaved) {
  test::TempDir dir;
  for (std::size_t letters : {248, 251}) {
    const std::string name = std::string(letters, 'a') + ".rul";
    save_text_file(name, "new");
    EXPECT_EQ(dir.read(name), "new") << name.size();
  }
  // Two bytes a letter: 125 Cyrillic letters and the extension are 254 bytes.
  std::string cyrillic;
  for (int i = 0; i < 125; ++i) cyrillic += "я";
  save_text_file(cp(cyrillic + ".rul"), "new");
  EXPECT_EQ(dir.read(cyrillic + ".rul"), "new");
  EXPECT_EQ(entries("."), 3u);
}

TEST(SaveTextInItsEncoding, WritesTheEncodingTheReplacedFileHasOnDisk) {
  const std::string text = cp("terminal_node(\"кашель\")\r\n");
  struct Case {
    const char* what;
    std::string old_bytes;  // empty: no file yet
    std::string written;
    TextEncoding encoding;
  };
  const Case cases[] = {
      {"a new file", "", text, TextEncoding::cp866},
      {"over CP866", cp("terminal_node(\"жар\")\r\n"), text, TextEncoding::cp866},
      {"over UTF-8", "terminal_node(\"жар\")\r\n", cp866::to_utf8(text), TextEncoding::utf8},
      {"over UTF-8 with a byte-order mark", "\xEF\xBB\xBFterminal_node(\"a\")\r\n",
       "\xEF\xBB\xBF" + cp866::to_utf8(text), TextEncoding::utf8_bom},
      {"over ASCII", "terminal_node(\"a\")\r\n", text, TextEncoding::cp866},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    if (!c.old_bytes.empty()) dir.write("kb.rul", c.old_bytes);
    EXPECT_EQ(save_text_in_its_encoding("kb.rul", text), c.encoding);
    EXPECT_EQ(dir.read("kb.rul"), c.written);
  }
  // Through a link, the file it leads to decides.
  test::TempDir dir;
  dir.write("real.rul", "terminal_node(\"жар\")\r\n");
  fs::create_symlink("real.rul", "link.rul");
  EXPECT_EQ(save_text_in_its_encoding("link.rul", text), TextEncoding::utf8);
  EXPECT_EQ(dir.read("real.rul"), cp866::to_utf8(text));
  EXPECT_TRUE(fs::is_symlink("link.rul"));
}

TEST(TextFileWriter, PiecesGoOutInOrderAndReplaceTheFileOnlyAtTheCommit) {
  test::TempDir dir;
  dir.write("kb.rul", "old");
  ::chmod("kb.rul", 0640);
  TextFileWriter file("kb.rul");
  for (const char* piece : {"new ", "", "text", "\r\n"}) file.write(piece);
  EXPECT_EQ(dir.read("kb.rul"), "old");
  EXPECT_EQ(entries("."), 2u);  // the file and the temporary one beside it
  file.commit();
  EXPECT_EQ(dir.read("kb.rul"), "new text\r\n");
  EXPECT_EQ(fs::status("kb.rul").permissions(), fs::perms(0640));
  EXPECT_EQ(entries("."), 1u);
}

// A caller that gives up part-way (its own error thrown), and a write the disk refuses: the old
// file stays, no temporary file is left, and the writer takes nothing more.
TEST(TextFileWriter, AWriteThatFailsOrAWriterNeverCommittedLeavesTheOldFileAndNoTemporary) {
  test::TempDir dir;
  dir.write("kb.rul", "old");
  {
    TextFileWriter file("kb.rul");
    file.write("half of it");
  }
  EXPECT_EQ(dir.read("kb.rul"), "old");
  EXPECT_EQ(entries("."), 1u);

  TextFileWriter file("kb.rul");
  {
    test::FileSizeLimit limit(4096);
    file.write(std::string(4000, 'x'));
    try {
      file.write(std::string(4000, 'y'));
      ADD_FAILURE() << "the write did not fail";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.file(), "kb.rul");
      EXPECT_EQ(cp866::to_utf8(e.cause()).rfind("Не удается записать файл: ", 0), 0u);
    }
  }
  EXPECT_EQ(entries("."), 1u);
  EXPECT_THROW(file.write("more"), PlatformError);
  EXPECT_THROW(file.commit(), PlatformError);
  EXPECT_EQ(dir.read("kb.rul"), "old");
  EXPECT_EQ(entries("."), 1u);
}

// The replaced file is read only until its encoding is certain, in pieces: what lies past the
// first of them decides as well.
TEST(TextFileWriter, TheEncodingOnDiskIsTheGuessOverTheWholeFile) {
  const std::string ascii(200000, 'a');
  const std::string letters = test::repeat("жар ", 40000);  // UTF-8
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding expected;
  };
  const Case cases[] = {
      {"UTF-8 letters far into the file", ascii + letters, TextEncoding::utf8},
      {"a CP866 letter far into the file", ascii + cp("ж"), TextEncoding::cp866},
      {"UTF-8 cut off at the very end", letters + "\xD0", TextEncoding::cp866},
      {"UTF-8 after a CP866 letter", cp("ж") + letters, TextEncoding::cp866},
      {"a byte-order mark and ASCII", "\xEF\xBB\xBF" + ascii, TextEncoding::utf8_bom},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.write("kb.rul", c.bytes);
    EXPECT_EQ(TextFileWriter("kb.rul").encoding_on_disk(), c.expected) << c.what;
    EXPECT_EQ(entries("."), 1u);
  }
  test::TempDir dir;
  EXPECT_EQ(TextFileWriter("new.rul").encoding_on_disk(), TextEncoding::cp866);
  EXPECT_EQ(TextFileWriter("new.rul").encoding_at_start(), TextEncoding::cp866);
}

// The guess over the start stops at a line end, never inside a character; it can be wrong only
// where the start is no proof.
TEST(TextFileWriter, TheEncodingAtTheStartIsTheGuessOverItsFirstLines) {
  // Every letter two bytes from an odd offset on: one of them stands across each 64 KiB mark.
  const std::string utf8_lines = "a" + test::repeat(test::repeat("ж", 50) + "\r\n", 2000);
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding at_start;
    TextEncoding on_disk;
  };
  const Case cases[] = {
      {"UTF-8 lines", utf8_lines, TextEncoding::utf8, TextEncoding::utf8},
      {"CP866 lines", cp(utf8_lines), TextEncoding::cp866, TextEncoding::cp866},
      {"UTF-8 letters far into the file", std::string(200000, 'a') + "жар\r\n", TextEncoding::cp866,
       TextEncoding::utf8},
      {"a CP866 letter far into the file", utf8_lines + cp("ж"), TextEncoding::utf8,
       TextEncoding::cp866},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.write("kb.rul", c.bytes);
    const TextFileWriter file("kb.rul");
    EXPECT_EQ(file.encoding_at_start(), c.at_start) << c.what;
    EXPECT_EQ(file.encoding_on_disk(), c.on_disk) << c.what;
  }
}

TEST(TextFileWriter, ARewoundFileHoldsOnlyWhatIsWrittenAfterwards) {
  test::TempDir dir;
  dir.write("kb.rul", "old");
  TextFileWriter file("kb.rul");
  file.write(std::string(100000, 'x'));
  file.rewind();
  file.write("new");
  file.commit();
  EXPECT_EQ(dir.read("kb.rul"), "new");
  EXPECT_EQ(entries("."), 1u);
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The order that makes a save durable and atomic: every byte, then the file synced, then the
// rename, then the directory synced so that the new name survives a crash too.
TEST(TextFileWriter, WritesSyncsRenamesAndSyncsTheDirectoryInThatOrder) {
  test::TempDir dir;
  dir.write("kb.rul", "old");
  test::RecordingFileSystem files;
  {
    TextFileWriter file("kb.rul", files);
    file.write("new ");
    file.write("text");
    file.commit();
  }
  const std::vector<std::string> expected = {
      "lstat kb.rul",    "list .",          "create TEMP", "lock TEMP",  "chmod TEMP",
      "write TEMP new ", "write TEMP text", "fsync TEMP",  "close TEMP", "rename TEMP kb.rul",
      "fsync-dir .",
  };
  EXPECT_EQ(files.calls(), expected);
  EXPECT_EQ(dir.read("kb.rul"), "new text");
  EXPECT_EQ(names_in("."), std::vector<std::string>{"kb.rul"});
}

// Whichever step fails, the temporary is removed, the target keeps its old bytes, and the error
// names the file and the reason. Only the sync of the directory comes after the file is in place:
// its failure is no failed save.
TEST(TextFileWriter, EachFailedStepRemovesTheTemporaryAndLeavesTheTarget) {
  struct Case {
    const char* call;
    int err;
    const char* reason;                // empty: the save succeeds
    std::vector<std::string> cleanup;  // the calls after the failed one
  };
  const Case cases[] = {
      {"create", EACCES, "нет доступа", {}},
      {"write", ENOSPC, "нет места на диске", {"close TEMP", "remove TEMP"}},
      {"write", EFBIG, "файл слишком велик", {"close TEMP", "remove TEMP"}},
      {"fsync", EIO, "Input/output error", {"close TEMP", "remove TEMP"}},
      {"close", EIO, "Input/output error", {"remove TEMP"}},
      {"rename", EROFS, "файловая система только для чтения", {"remove TEMP"}},
      {"fsync-dir", EIO, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.reason);
    test::TempDir dir;
    dir.write("kb.rul", "old");
    test::RecordingFileSystem files;
    files.fail_next(c.call, c.err);
    if (*c.reason == '\0') {
      save_text_file("kb.rul", "new", files);
      EXPECT_EQ(dir.read("kb.rul"), "new");
    } else {
      try {
        save_text_file("kb.rul", "new", files);
        ADD_FAILURE() << "the save did not fail";
      } catch (const PlatformError& e) {
        EXPECT_EQ(e.file(), "kb.rul");
        EXPECT_EQ(cp866::to_utf8(e.cause()), std::string("Не удается записать файл: ") + c.reason);
      }
      EXPECT_EQ(dir.read("kb.rul"), "old");
      const auto& calls = files.calls();
      const auto failed = std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
        return call.starts_with(std::string(c.call) + " ");
      });
      ASSERT_NE(failed, calls.end());
      EXPECT_EQ(std::vector<std::string>(failed + 1, calls.end()), c.cleanup);
    }
    EXPECT_EQ(names_in("."), std::vector<std::string>{"kb.rul"});
  }
}

TEST(TextFileWriter, ATemporaryNameHoldsTheWriterAndTheTargetAndFitsTheFileSystem) {
  test::TempDir dir;
  std::string cyrillic;
  for (int i = 0; i < 125; ++i) cyrillic += "я";  // 250 bytes, and the extension
  // One of the two long names is cut inside a letter unless the cut looks for its start.
  for (const std::string& target :
       {std::string("kb.rul"), cyrillic + ".rul", "a" + cyrillic + ".rul"}) {
    test::RecordingFileSystem files;
    TextFileWriter file(cp(target), files);
    const std::string name = files.last_temporary().filename();
    SCOPED_TRACE(name);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.rfind(".vur-" + std::to_string(::getpid()) + "-", 0), 0u);
    EXPECT_TRUE(name.ends_with(".tmp"));
    const std::string held =
        name.substr(name.find('-', 5) + 8, name.size() - 4 - (name.find('-', 5) + 8));
    EXPECT_EQ(target.rfind(held, 0), 0u) << "not the start of the target's name";
    EXPECT_GE(held.size(), std::min<std::size_t>(target.size(), 200));
    // Cut where a character starts, so that the name stays UTF-8.
    EXPECT_TRUE(held.size() == target.size() || (target[held.size()] & 0xC0) != 0x80);
  }
}

}  // namespace
}  // namespace vur
