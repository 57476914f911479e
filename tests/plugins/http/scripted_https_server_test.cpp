// The test server's own promise: it never outlives the test process that started it.
#include "tests/plugins/http/scripted_https_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tokbell::testing {
namespace {

// Gone, or dead and waiting to be reaped by whoever adopted it.
bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto state = text.rfind(") ");
  return text.empty() || (state != std::string::npos && text[state + 2] == 'Z');
}

TEST(ScriptedHttpsServerTest, DiesWithATestProcessThatCrashes) {
  tbtest::TempDir folder;
  const Certificate certificate = makeCertificate(folder.path(), "server");
  int pids[2];
  ASSERT_EQ(pipe(pids), 0);
  const pid_t test = fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    close(pids[0]);
    ScriptedHttpsServer server(folder.path(), certificate, {});
    const pid_t started = server.pid();
    if (write(pids[1], &started, sizeof started) != sizeof started) _exit(1);
    kill(getpid(), SIGKILL);  // a crash: no destructor runs
  }
  close(pids[1]);
  pid_t server = 0;
  const ssize_t got = read(pids[0], &server, sizeof server);
  close(pids[0]);
  int status = 0;
  waitpid(test, &status, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof server)) << "the server did not start";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(tbtest::waitUntil([&] { return gone(server); })) << "the server outlived its test";
  if (!gone(server)) kill(server, SIGKILL);
}

}  // namespace
}  // namespace tokbell::testing
