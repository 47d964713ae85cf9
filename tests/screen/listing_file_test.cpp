/*
 * Writes a rule set as a text listing and checks both the text and what happens to the file around
 * it. The listing is made under a fixed name in the current directory, which is the test's
 * temporary one, by sending console output to the file; afterwards the output must be back on the
 * screen, on failure as well as on success. ListingFileGuard adds the lifetime: the file exists
 * while the guard does. A name that is already taken is refused, and a listing that fails half-way
 * is removed.
 */
#include "screen/listing_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "platform/platform_error.h"
#include "screen/listing_file_guard.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::cp;
namespace fs = std::filesystem;

Rule rule(const std::string& kind, const std::string& rev, const std::string& conclusion,
          const std::string& pol1, const std::string& prem1, const std::string& pol2,
          const std::string& prem2, double certainty) {
  // Only the fields that may hold Russian text are converted to CP866; the kind and the polarities
  // are plain ASCII codes.
  return Rule{kind, cp(rev), cp(conclusion), pol1, cp(prem1), pol2, cp(prem2), certainty};
}

TEST(Listing, ReproducesTheWorkedExample) {
  test::TempDir dir;
  test::Rig rig;
  // Kind "a" joins the two premises with И, and the polarity "neg" puts ОТРИЦАЕТСЯ after its
  // premise. "д" makes the rule reversible.
  rig.store.vur.add_last(rule("a", "д", "грипп", "pos", "температура", "neg", "насморк", 0.7));
  rig.store.define.add_last({"x", "a+b"});
  rig.store.terminal_node.add_last({cp("температура")});
  rig.store.terminal_node.add_last({cp("насморк")});
  rig.store.hypotesis_node.add_last({cp("грипп")});
  write_listing_file(rig.console, rig.store);
  // Entries come out grouped: rules first, then definitions, facts and hypotheses, with CRLF after
  // each line.
  EXPECT_EQ(dir.read(kListingFile), cp("ПРАВИЛО (обратимое) коэффициент определенности: 0.7\r\n"
                                       "       ЕСЛИ температура \r\n"
                                       "       И насморк ОТРИЦАЕТСЯ \r\n"
                                       "       ТО   грипп\r\n"
                                       "ОБЩАЯ ЦЕЛЬ (переменная:x,выражение:a+b)\r\n"
                                       "ФАКТ (температура).\r\n"
                                       "ФАКТ (насморк).\r\n"
                                       "ГИПОТЕЗА (грипп).\r\n"));
  EXPECT_FALSE(rig.console.output_redirected());
}

TEST(Listing, EachRuleShapeAndTheRulesThatAreLeftOut) {
  test::TempDir dir;
  test::Rig rig;
  auto& rules = rig.store.vur;
  // Reversibility is accepted in two alphabets: "r" and "д" for reversible, "n" and "н" for
  // irreversible. Kinds "s" and "f" both print one premise, and "o" joins two with ИЛИ.
  rules.add_last(rule("s", "r", "грипп", "pos", "кашель", "empty", "empty", 1.0));
  rules.add_last(rule("f", "n", "жар", "neg", "t >= 38", "empty", "empty", 0.85));
  // The certainty is printed with at most 11 significant digits, so 1/3 ends after eleven threes;
  // 2.5e9 below switches to the exponent form 2.5E+09.
  rules.add_last(rule("o", "н", "простуда", "pos", "насморк", "neg", "кашель", 1.0 / 3));
  // One unknown code in the reversibility or in a polarity drops the whole rule, heading included,
  // and the rules after it are still listed.
  rules.add_last(rule("s", "x", "пропущено", "pos", "a", "empty", "empty", 1));  // reversibility
  rules.add_last(rule("s", "д", "пропущено", "no", "a", "empty", "empty", 1));   // polarity1
  rules.add_last(rule("a", "д", "пропущено", "pos", "a", "", "b", 1));           // polarity2
  // An unknown kind: the rule's two lines without the conclusion; the next entry starts on a
  // line of its own.
  rules.add_last(rule("z", "д", "без вывода", "pos", "a", "pos", "b", 2.5e9));
  rules.add_last(rule("s", "д", "последнее", "pos", "b", "empty", "empty", 0));
  write_listing_file(rig.console, rig.store);
  EXPECT_EQ(dir.read(kListingFile),
            cp("ПРАВИЛО (обратимое) коэффициент определенности: 1\r\n"
               "       ЕСЛИ кашель \r\n"
               "       ТО   грипп\r\n"
               "ПРАВИЛО (необратимое) коэффициент определенности: 0.85\r\n"
               "       ЕСЛИ t >= 38 ОТРИЦАЕТСЯ \r\n"
               "       ТО   жар\r\n"
               "ПРАВИЛО (необратимое) коэффициент определенности: 0.33333333333\r\n"
               "       ЕСЛИ насморк \r\n"
               "       ИЛИ кашель ОТРИЦАЕТСЯ \r\n"
               "       ТО   простуда\r\n"
               "ПРАВИЛО (обратимое) коэффициент определенности: 2.5E+09\r\n"
               "       ЕСЛИ a \r\n"
               "ПРАВИЛО (обратимое) коэффициент определенности: 0\r\n"
               "       ЕСЛИ b \r\n"
               "       ТО   последнее\r\n"));
}

TEST(Listing, EmptyRuleSetWritesAnEmptyFile) {
  test::TempDir dir;
  test::Rig rig;
  // The consultation state is not part of the listing.
  rig.store.evidence.add_last({"a", 1});
  rig.store.danswer.add_last({"h", 0.5});
  write_listing_file(rig.console, rig.store);
  EXPECT_EQ(dir.read(kListingFile), "");
}

TEST(Listing, ASymbolicLinkOfTheListingNameIsNotFollowed) {
  test::TempDir dir;
  test::Rig rig;
  dir.write("precious", "keep me");
  // The link text is relative, so it resolves next to the link, to the file written just above.
  fs::create_symlink("precious", kListingFile);
  rig.store.terminal_node.add_last({"a"});
  EXPECT_THROW(write_listing_file(rig.console, rig.store), PlatformError);
  EXPECT_EQ(dir.read("precious"), "keep me");
  EXPECT_FALSE(rig.console.output_redirected());
}

// Whatever has the listing name before the listing is made is not the program's to write over or
// to remove: a file of the user's, a link (to a file, or leading nowhere), a directory.
TEST(Listing, ANameTakenBeforeIsRefusedAndLeftAsItWas) {
  // Lambdas without captures convert to these plain function pointers, so the preparation and its
  // check can stand side by side in the table. Both get the directory as an argument.
  struct Case {
    const char* what;
    void (*make)(test::TempDir&);
    void (*check)(test::TempDir&);
  };
  const Case cases[] = {
      {"a file", [](test::TempDir& dir) { dir.write(kListingFile, "my precious data\n"); },
       [](test::TempDir& dir) { EXPECT_EQ(dir.read(kListingFile), "my precious data\n"); }},
      {"a link to a file",
       [](test::TempDir& dir) {
         dir.write("victim.txt", "keep me");
         fs::create_symlink("victim.txt", dir.path() / kListingFile);
       },
       [](test::TempDir& dir) {
         EXPECT_TRUE(fs::is_symlink(dir.path() / kListingFile));
         EXPECT_EQ(fs::read_symlink(dir.path() / kListingFile), "victim.txt");
         EXPECT_EQ(dir.read("victim.txt"), "keep me");
       }},
      {"a link leading nowhere",
       [](test::TempDir& dir) { fs::create_symlink("absent.txt", dir.path() / kListingFile); },
       [](test::TempDir& dir) {
         // Asks about the link itself; exists() would follow it and report false for a missing
         // target. Had the listing been created through the link, absent.txt would now be there.
         EXPECT_TRUE(fs::is_symlink(dir.path() / kListingFile));
         EXPECT_FALSE(fs::exists(dir.path() / "absent.txt"));
       }},
      {"a directory", [](test::TempDir& dir) { fs::create_directory(dir.path() / kListingFile); },
       [](test::TempDir& dir) { EXPECT_TRUE(fs::is_directory(dir.path() / kListingFile)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::Rig rig;
    rig.store.terminal_node.add_last({"a"});
    c.make(dir);
    try {
      // The constructor writes the listing. When it throws, the guard's destructor does not run,
      // so the refusal cannot end in removing what was there before.
      ListingFileGuard listing(rig.console, rig.store);
      ADD_FAILURE() << "the listing was written";
    } catch (const PlatformError& error) {
      EXPECT_EQ(error.file(), kListingFile);
      EXPECT_EQ(error.cause(), cp("Не удается создать файл: файл с таким именем уже есть"));
      EXPECT_EQ(error.note(), cp("Он оставлен как был; переименуйте или удалите его"));
    }
    c.check(dir);
    EXPECT_FALSE(rig.console.output_redirected());
  }
}

TEST(Listing, AListingThatCannotBeWrittenLeavesNoFileBehind) {
  test::TempDir dir;
  test::Rig rig;
  rig.store.terminal_node.add_last({"a"});
  // A file size limit makes the write fail part-way, as a full disk would.
  struct sigaction ignore {
  }, previous{};
  // By default SIGXFSZ ends the process; ignored, it lets the write return an error that the
  // program can handle.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // The only entry, "ФАКТ (a)." with CRLF, takes 11 bytes in CP866, so 4 bytes cut it off. Just
  // the soft limit is lowered, which lets the process raise it again without privileges.
  small.rlim_cur = 4;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The limit and the signal handling belong to the whole process and must be put back for later
  // tests. EXPECT_THROW goes on after a failure, so the two restoring calls are reached either
  // way.
  EXPECT_THROW(write_listing_file(rig.console, rig.store), PlatformError);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  // symlink_status does not follow links, so even a link leading nowhere would count as something
  // left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / kListingFile)));
  EXPECT_FALSE(rig.console.output_redirected());
}

TEST(Listing, TheGuardMakesTheFileAndRemovesItAtTheEndOfItsScope) {
  test::TempDir dir;
  test::Rig rig;
  rig.store.terminal_node.add_last({"a"});
  try {
    ListingFileGuard listing(rig.console, rig.store);
    EXPECT_EQ(dir.read(kListingFile), cp("ФАКТ (a).\r\n"));
    // Leaves the scope by an exception, as a failing viewer would; unwinding runs the guard's
    // destructor, which has to remove the file.
    throw PlatformError("viewing failed");
  } catch (const PlatformError&) {
  }
  EXPECT_FALSE(fs::exists(dir.path() / kListingFile));
}

}  // namespace
}  // namespace vur
