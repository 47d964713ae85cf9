// The command line of `vurshell serve`: what it refuses before it serves, and the answers files.
#include "server/serve_command.h"

#include <gtest/gtest.h>

#include "server/server_fixture.h"

namespace vur::test {
namespace {

int serve(std::vector<std::string> args) {
  return server::run_serve(args, {});
}

// Exit code 2 is expected where the arguments themselves are unacceptable, 1 where they can be
// read but a file, the store or the address cannot be used.
TEST(ServeCommand, RefusesWhatItCannotServe) {
  TempDir dir;
  dir.write("a.rul", fixture_bytes("server/hostile.rul"));
  dir.write("bad.rul", "vur(\"s\",\r\n");
  std::filesystem::create_directory(dir.path() / "sub");
  dir.write("sub/a.rul", fixture_bytes("server/hostile.rul"));
  const std::string db = (dir.path() / "c.sqlite").string();
  EXPECT_EQ(serve({}), 2);
  EXPECT_EQ(serve({"a.rul", "--listen", "8080", "--db", db}), 2);
  // A port is a 16-bit number, so 65535 is the highest.
  EXPECT_EQ(serve({"a.rul", "--listen", "127.0.0.1:99999", "--db", db}), 2);
  EXPECT_EQ(serve({"a.rul", "--workers", "0", "--db", db}), 2);
  EXPECT_EQ(serve({"a.rul", "--nonsense", "--db", db}), 2);
  EXPECT_EQ(serve({"--help"}), 0);
  EXPECT_EQ(serve({"missing.rul", "--db", db}), 1);
  EXPECT_EQ(serve({"bad.rul", "--db", db}), 1);
  EXPECT_EQ(serve({"a.rul", "sub/a.rul", "--db", db}), 1);
  // The directory none is never created, and SQLite does not make missing directories for a
  // database file.
  EXPECT_EQ(serve({"a.rul", "--db", (dir.path() / "none" / "c.sqlite").string()}), 1);
  EXPECT_EQ(serve({"a.rul", "--listen", "192.0.2.1:1", "--db", db}), 1);  // not this machine's
}

TEST(ServeCommand, ExportsFinishedConsultations) {
  ServerFixture server;
  const std::string id = server.start("hostile.rul");
  server.give(id, {{"answer", "да"}});
  server.give(id, {{"answer", "0.5"}});
  const std::string db = server.db_path;
  // The two answers above must end the consultation, since open ones are not exported. This run
  // opens the database by its path while the fixture's store still has it open.
  EXPECT_EQ(serve({"--export-cases", (server.dir.path() / "cases").string(), "--db", db}), 0);
  const std::string text = server.dir.read("cases/" + id + ".answers");
  // The node names are expected verbatim, with markup and quotes unescaped.
  EXPECT_NE(text.find("<script>alert(1)</script> = да\nвторой \"узел\" = 0.5\n"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace vur::test
