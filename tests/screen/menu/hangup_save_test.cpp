/*
 * Runs save_after_hangup against real files in a temporary directory and checks the name taken,
 * the bytes written, the failures kept and the report text. Most cases pass a store, a flag
 * telling whether it holds unsaved rules, and a list of directories tried in order; the expected
 * bytes come from format_facts on the same store. Where a step must fail or be interrupted, a
 * RecordingFileSystem is passed as the last argument. The last case goes through the shell context
 * instead, where note_rules_kept must come first to set the state that rescue_unsaved_rules
 * compares with.
 */
#include "screen/menu/hangup_save.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/save_temporary.h"
#include "platform/system_services.h"
#include "screen/menu/unsaved_rules.h"
#include "support/files.h"
#include "support/recording_file_system.h"
#include "support/screen.h"

namespace vur {
namespace {

namespace fs = std::filesystem;

// Opened in binary so that line ends are compared exactly as they lie on disk. A file that cannot
// be opened gives an empty string, just like an empty file, so callers assert first that there is
// a saved path.
std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The smallest store worth rescuing: one rule and the terminal node its condition names. The
// Russian text goes through test::cp because the store holds CP866 bytes, not the UTF-8 of this
// source.
FactStore store_with_a_rule() {
  FactStore store;
  store.vur.add_last(Rule{"s", test::cp("д"), test::cp("двигатель не заводится"), "pos",
                          test::cp("нет искры"), "empty", "", 0.8});
  store.terminal_node.add_last(TerminalNode{test::cp("нет искры")});
  return store;
}

class HangupSave : public ::testing::Test {
 protected:
  // Being a member, it exists before the test body starts and lasts until the body is over. The
  // tests rely on it also being the current directory: "." and bare file names mean the same place
  // as dir.path().
  test::TempDir dir;
};

// Sorted because directory_iterator gives no fixed order. Names that begin with a dot are listed
// too, so a leftover temporary would show up whatever it is called.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(HangupSave, NothingUnsavedOrAnEmptyStoreWritesNothingAndSaysSo) {
  const FactStore empty;
  const FactStore store = store_with_a_rule();
  // Two separate reasons to write nothing: the flag says unsaved but the store is empty, or the
  // store has a rule but the flag says it is kept. Both must give the same result and the same
  // report.
  for (const auto& [what, rescue] : {std::pair{"empty", save_after_hangup(empty, true, {"."})},
                                     std::pair{"kept", save_after_hangup(store, false, {"."})}}) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(rescue.unsaved);
    EXPECT_EQ(rescue.saved, std::nullopt);
    EXPECT_EQ(rescue.report(), "vurshell: несохраненных правил нет, файл с ними не записан\n");
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(HangupSave, WritesTheStoreIntoTheCurrentDirectoryAndNamesTheFile) {
  const FactStore store = store_with_a_rule();
  const RuleRescue rescue = save_after_hangup(store, true, {"."});
  ASSERT_TRUE(rescue.saved.has_value());
  // The rescue may name its file by a relative path, so both sides are made absolute before they
  // are compared.
  EXPECT_EQ(fs::absolute(*rescue.saved), fs::absolute("vurshell-saved.rul"));
  EXPECT_EQ(file_bytes(*rescue.saved), format_facts(store));
  EXPECT_EQ(names_in("."), std::vector<std::string>{"vurshell-saved.rul"});
  EXPECT_EQ(rescue.report(), "vurshell: правила сохранены в файле " +
                                 (dir.path() / "vurshell-saved.rul").string() + "\n");
}

TEST_F(HangupSave, NeverReplacesAnEarlierRescueAndTakesTheNextFreeNumber) {
  // The plain name and the numbers 1 and 2 are taken, so the first free name is the one with 3.
  dir.write("vurshell-saved.rul", "first rescue");
  dir.write("vurshell-saved-1.rul", "second rescue");
  fs::create_symlink("elsewhere.rul", "vurshell-saved-2.rul");  // a dangling link counts as taken
  const FactStore store = store_with_a_rule();
  const auto saved = save_after_hangup(store, true, {"."}).saved;
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(fs::absolute(*saved), fs::absolute("vurshell-saved-3.rul"));
  EXPECT_EQ(file_bytes(*saved), format_facts(store));
  EXPECT_EQ(dir.read("vurshell-saved.rul"), "first rescue");
  EXPECT_EQ(dir.read("vurshell-saved-1.rul"), "second rescue");
  // Had the rescue opened the link and written through it, the link's target would now exist.
  EXPECT_FALSE(fs::exists("elsewhere.rul"));

  // The next rescue after that one takes the number after it.
  EXPECT_EQ(fs::absolute(*save_after_hangup(store, true, {"."}).saved),
            fs::absolute("vurshell-saved-4.rul"));
  // The two earlier rescues, the link and the two files saved here: 2 + 1 + 2 = 5.
  EXPECT_EQ(names_in(".").size(), 5u);  // no temporary left
}

// A directory that does not take the whole file keeps nothing of it (neither the rescue's name
// nor a temporary), is reported, and the next one is tried.
TEST_F(HangupSave, ADirectoryThatFailsKeepsNothingAndTheNextIsTried) {
  const FactStore store = store_with_a_rule();
  fs::create_directory("first");
  fs::create_directory("home");
  struct Case {
    const char* call;
    int err;
  };
  // The steps of a save in the order they happen, each with an error it can give. The injected
  // failure is used up in "first", so the same step succeeds in "home" through the same files
  // object.
  for (const Case& c : {Case{"create", EACCES}, Case{"write", EFBIG}, Case{"fsync", EIO},
                        Case{"close", EIO}, Case{"link", ENOSPC}}) {
    SCOPED_TRACE(c.call);
    test::RecordingFileSystem files;
    files.fail_next(c.call, c.err);
    const RuleRescue rescue =
        save_after_hangup(store, true, {dir.path() / "first", dir.path() / "home"}, files);
    ASSERT_TRUE(rescue.saved.has_value());
    EXPECT_EQ(file_bytes(*rescue.saved), format_facts(store));
    EXPECT_TRUE(fs::is_empty("first"));
    ASSERT_EQ(rescue.failures.size(), 1u);
    // Only the first line is compared, since the report goes on after the failure with the outcome
    // in the second directory.
    EXPECT_EQ(rescue.report().substr(0, rescue.report().find('\n')),
              "vurshell: правила не удалось сохранить в файле " +
                  (dir.path() / "first" / "vurshell-saved.rul").string() +
                  ": Не удается записать файл: " + cp866::to_utf8(system_error_text(c.err)));
    // Empties "home" again, so that a later case does not meet a name taken by an earlier one.
    fs::remove(*rescue.saved);
  }
}

// A file-size limit fails every directory: the rescue says so and leaves no part of the file.
TEST_F(HangupSave, UnderAFileSizeLimitNoTruncatedRescueIsLeft) {
  FactStore store = store_with_a_rule();
  // A line such as terminal_node("0") has 18 characters before its line end, so a hundred of them
  // go far beyond the limit of 200 bytes set below.
  for (int i = 0; i < 100; ++i) store.terminal_node.add_last(TerminalNode{std::to_string(i)});
  fs::create_directory("home");
  test::FileSizeLimit limit(200);
  const RuleRescue rescue = save_after_hangup(store, true, {".", dir.path() / "home"});
  EXPECT_EQ(rescue.saved, std::nullopt);
  EXPECT_EQ(rescue.failures.size(), 2u);
  // "home" was made by the test itself; neither a shortened rescue nor a temporary may stand
  // beside it.
  EXPECT_EQ(names_in("."), std::vector<std::string>{"home"});
  EXPECT_TRUE(fs::is_empty("home"));
  const std::string report = rescue.report();
  EXPECT_NE(report.find("файл слишком велик"), std::string::npos) << report;
  EXPECT_TRUE(report.ends_with("vurshell: правила сохранить не удалось\n")) << report;
}

// A rescue killed part-way leaves no file under the rescue's name, only a temporary that the next
// save into the directory removes.
TEST_F(HangupSave, ARescueKilledPartWayLeavesNoFileUnderItsName) {
  const FactStore store = store_with_a_rule();
  // The kill has to end a process part-way through a save, so the save runs in a child and the
  // test itself lives on to look at the directory.
  const pid_t child = ::fork();
  if (child == 0) {
    test::RecordingFileSystem files;
    // At this point the bytes have gone to the temporary but the rescue's name is not linked yet.
    // SIGKILL cannot be caught, so no destructor gets to remove the temporary.
    files.before("fsync", [] { ::raise(SIGKILL); });
    (void)save_after_hangup(store, true, {"."}, files);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Had the hook not run, the child would have left through _exit(0) and the checks below would
  // prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_FALSE(fs::exists("vurshell-saved.rul"));
  ASSERT_EQ(names_in(".").size(), 1u);
  // The temporary's name carries the process id of its writer, which is how a leftover can be
  // traced to a process.
  EXPECT_EQ(save_temporary_writer(names_in(".")[0]), child);
}

// Where the file system has no hard links, the file is written under its name directly.
TEST_F(HangupSave, WithoutHardLinksTheFileIsWrittenUnderItsName) {
  dir.write("vurshell-saved.rul", "first rescue");
  const FactStore store = store_with_a_rule();
  test::RecordingFileSystem files;
  // EPERM from link means that hard links are not to be had here, so the same directory is still
  // used. An error such as ENOSPC, in the test above, gives the directory up instead.
  files.fail_next("link", EPERM);
  const auto saved = save_after_hangup(store, true, {"."}, files).saved;
  ASSERT_TRUE(saved.has_value());
  // Writing directly must still respect taken names: the plain one is occupied, so number 1 is
  // used.
  EXPECT_EQ(fs::absolute(*saved), fs::absolute("vurshell-saved-1.rul"));
  EXPECT_EQ(file_bytes(*saved), format_facts(store));
  EXPECT_EQ(dir.read("vurshell-saved.rul"), "first rescue");
  EXPECT_EQ(names_in("."),
            (std::vector<std::string>{"vurshell-saved-1.rul", "vurshell-saved.rul"}));
}

TEST_F(HangupSave, NoDirectoryTakesItIsReported) {
  const FactStore store = store_with_a_rule();
  // The directory is not created for the rescue; the failed attempt is reported with the full
  // path, followed by the line that nothing was saved.
  const RuleRescue rescue = save_after_hangup(store, true, {dir.path() / "missing"});
  EXPECT_EQ(rescue.saved, std::nullopt);
  EXPECT_EQ(rescue.report(), "vurshell: правила не удалось сохранить в файле " +
                                 (dir.path() / "missing" / "vurshell-saved.rul").string() +
                                 ": Не удается записать файл: нет такого файла или каталога\n"
                                 "vurshell: правила сохранить не удалось\n");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The shell's rules are rescued only while they differ from those last loaded or saved.
TEST_F(HangupSave, TheShellsRulesAreRescuedOnlyWhenUnsaved) {
  test::Rig rig;
  rig.store = store_with_a_rule();
  // Takes the store as it is now for the kept state. The node added further down makes the store
  // differ from it, and that alone turns the second call into a rescue.
  note_rules_kept(rig.ctx);
  EXPECT_FALSE(rescue_unsaved_rules(rig.ctx).unsaved);
  EXPECT_TRUE(fs::is_empty(dir.path()));
  rig.store.terminal_node.add_last(TerminalNode{test::cp("нет бензина")});
  const RuleRescue rescue = rescue_unsaved_rules(rig.ctx);
  ASSERT_TRUE(rescue.saved.has_value());
  EXPECT_EQ(file_bytes(*rescue.saved), format_facts(rig.store));
}

}  // namespace
}  // namespace vur
