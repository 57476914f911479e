// The private network's promises: inside, the names and files are the test's and nothing outside is reached;
// outside, the machine's files stay as they are (a bind mount that leaked would replace the system's trust
// store for every program).
#include "tests/support/private_network.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace tbtest {
namespace {

// Checks that a program inside finds the name at 127.0.0.1 and the replacement in the system file's place,
// binds a privileged port as the test's own user, and cannot reach a server listening on the machine's
// loopback; and that the machine sees its own hosts and system file all the while.
TEST(PrivateNetwork, NamesAndFilesAreTheTestsInsideAndNothingOutsideChanges) {
  TempDir dir("tokbell-network-test");
  const auto system_file = dir / "system-file";
  const auto replacement = dir / "replacement";
  std::ofstream(system_file) << "the machine's\n";
  std::ofstream(replacement) << "the test's\n";
  const std::string host = "tokbell-private.example";
  PrivateNetwork network({.hosts = {host}, .replaced = {{system_file, replacement}}});
  ASSERT_TRUE(network.started()) << network.error();

  const int outside = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(outside, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(outside, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ASSERT_EQ(listen(outside, 1), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));

  const std::string probe =
      "import socket, sys\n"
      "print(socket.gethostbyname(sys.argv[1]))\n"
      "print(open(sys.argv[2]).read(), end='')\n"
      "socket.socket().bind(('127.0.0.1', 443))\n"
      "try:\n"
      "    socket.create_connection(('127.0.0.1', int(sys.argv[3])), timeout=30)\n"
      "    print('reached the machine')\n"
      "except OSError:\n"
      "    print('isolated')\n";
  const CommandResult inside =
      runCommand(network.inside({"python3", "-c", probe, host, system_file.string(), port}));
  close(outside);
  EXPECT_EQ(inside.status, 0) << inside.errors;
  EXPECT_EQ(inside.output, "127.0.0.1\nthe test's\nisolated\n") << inside.errors;

  EXPECT_EQ(readFile(system_file), "the machine's\n");
  EXPECT_EQ(readFile("/etc/hosts").find(host), std::string::npos);
}

}  // namespace
}  // namespace tbtest
