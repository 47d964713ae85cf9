// A host program driving `vurshell consult --protocol json` through pipes: it reads each object
// as soon as it is written (the program flushes every line) and answers it, as a real host does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vur::e2e {
namespace {

const std::string kExamples = VUR_SOURCE_DATA_DIR "/examples/";

// Holds a child process with one pipe to its stdin and one from its stdout; its stderr is thrown
// away. A test exchanges lines through read and write, then calls finish once for the exit status.
// If an assertion leaves the test earlier, the destructor kills and reaps the child.
class Host {
 public:
  explicit Host(const std::vector<std::string>& argv) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    // Made before the fork: the child only calls what is safe after it.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      // The child must drop its copy of the write end of its own stdin, or it would never see the
      // end of input when the host closes that pipe.
      for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1], null}) close(fd);
      // No PATH search here: argv[0] has to be a path to the program.
      execv(args[0], args.data());
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
  }
  ~Host() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The next line, waiting at most five seconds for it; empty at the end or on time-out.
  nlohmann::ordered_json read() {
    // One read may bring part of a line or several lines, so whatever follows the first newline
    // stays in buffer_ for the next call.
    for (;;) {
      const auto end = buffer_.find('\n');
      if (end != std::string::npos) {
        const std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        // With exceptions turned off, a malformed line gives a discarded value instead of
        // throwing.
        return nlohmann::ordered_json::parse(line, nullptr, false);
      }
      pollfd fd{out_, POLLIN, 0};
      if (poll(&fd, 1, 5000) <= 0) return {};
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      // A closed pipe also wakes poll, and read then returns 0. An unfinished last line is not
      // returned.
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  void write(const std::string& line) {
    const std::string text = line + "\n";
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(::write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Closing the input tells the program that no more answers come. Resetting in_ and setting
  // waited_ keep the destructor from closing or reaping a second time. A child ended by a signal
  // gives -1.
  int finish() {
    close(in_);
    in_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool waited_ = false;
  std::string buffer_;
};

TEST(ProtocolPipe, AHostAnswersEachObjectAsItComesAndAsksHow) {
  Host host({VUR_SHELL_BINARY, "consult", kExamples + "triage.rul", "--protocol", "json"});
  auto first = host.read();
  ASSERT_EQ(first.value("type", ""), "question");
  EXPECT_EQ(first["version"], 1);
  // Asking why does not use up the question: the same node comes back with the explanation added,
  // and still waits for its answer.
  host.write(R"({"why": true})");
  auto again = host.read();
  EXPECT_EQ(again["node"], first["node"]);
  EXPECT_EQ(again["why"].size(), 1u);
  host.write(R"({"answer": "да"})");
  // Starts at 1 for the question answered above, so the second question gets 0.6, the third "нет",
  // and so on in turn.
  int questions = 1;
  nlohmann::ordered_json object;
  for (object = host.read(); object.value("type", "") == "question"; object = host.read()) {
    ++questions;
    host.write(questions % 2 ? R"({"answer": "нет"})" : R"({"answer": 0.6})");
  }
  ASSERT_EQ(object.value("type", ""), "results");
  EXPECT_FALSE(object["results"].empty());
  // The session stays open after the results, so a conclusion can still be explained; closing the
  // input then ends it with 0.
  host.write(R"({"how": "грипп"})");
  const auto how = host.read();
  EXPECT_EQ(how.value("type", ""), "how");
  EXPECT_EQ(how["lines"][0], "ПРАВИЛА, ПОДДЕРЖИВАЮЩИЕ ЭТО ЗАКЛЮЧЕНИЕ:");
  EXPECT_EQ(host.finish(), 0);
}

// The question is left pending, which sets this ending apart from the 0 of a finished
// consultation.
TEST(ProtocolPipe, TheInputClosedAtAQuestionEndsWithThree) {
  Host host({VUR_SHELL_BINARY, "consult", kExamples + "car.rul", "--protocol", "json"});
  ASSERT_EQ(host.read().value("type", ""), "question");
  EXPECT_EQ(host.finish(), 3);
}

}  // namespace
}  // namespace vur::e2e
