// A network of the test's own, for a program that must reach a fixed host name unchanged: a network namespace
// whose only interface is loopback, and a mount namespace in which /etc/hosts maps the given names to
// 127.0.0.1 and chosen system files are replaced (the trust store by a test certificate, say). Nothing sent
// inside leaves it, and any port is free there. The test's processes join it through nsenter.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace tbtest {

class PrivateNetwork {
 public:
  struct Options {
    std::vector<std::string> hosts;  // names that resolve to 127.0.0.1 inside
    // (system file, what is seen in its place inside); the system file must exist
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> replaced;
  };

  explicit PrivateNetwork(const Options& options);

  bool started() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // `argv` as run inside: nsenter's arguments, then `argv`, whose process keeps its pid (nsenter execs it).
  std::vector<std::string> inside(const std::vector<std::string>& argv) const;

 private:
  TempDir dir_{"tokbell-network"};
  // Holds the namespaces open: they live while a process is in them.
  std::unique_ptr<ChildProcess> holder_;
  std::string error_;
};

}  // namespace tbtest
