// The namespaces sit in a user namespace of their own, which maps the test's user to itself: the same
// commands work for root and for anyone else, and a program inside keeps its user id, so D-Bus and X let it
// in as the test's own. Abstract unix sockets do not cross a network namespace: what a program inside reaches
// outside it (its X server, its buses) must listen on a path.
#include "tests/support/private_network.h"

#include <fstream>

namespace tbtest {

namespace {

// Run by the holder inside the new namespaces, with (system file, replacement) pairs as arguments. Binding a
// port below 1024 is left to anyone, as the program inside drops its capabilities when it starts.
constexpr const char* kSetUp = R"(set -e
ip link set lo up
echo 0 > /proc/sys/net/ipv4/ip_unprivileged_port_start
while [ $# -gt 0 ]; do mount --bind "$2" "$1"; shift 2; done
echo ready
exec sleep infinity
)";

}  // namespace

PrivateNetwork::PrivateNetwork(const Options& options) {
  const auto hosts = dir_.path() / "hosts";
  {
    std::ofstream out(hosts);
    out << "127.0.0.1 localhost\n::1 localhost\n";
    for (const auto& name : options.hosts) out << "127.0.0.1 " << name << "\n";
  }
  ChildProcess::Options holder;
  holder.argv = {
      "unshare", "--user", "--map-current-user", "--keep-caps", "--net", "--mount", "--", "sh", "-c",
      kSetUp,    "sh",     "/etc/hosts",         hosts.string()};
  for (const auto& [system, replacement] : options.replaced) {
    holder.argv.push_back(system.string());
    holder.argv.push_back(replacement.string());
  }
  // ip lives in sbin, which a user's PATH may lack.
  holder.environment.set("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
  holder.output_dir = dir_.path();
  holder.name = "network";
  holder_ = std::make_unique<ChildProcess>(std::move(holder));
  if (!holder_->started()) {
    error_ = holder_->startError();
    return;
  }
  if (!holder_->waitWhileRunning([&] { return holder_->printedLine("ready"); }))
    error_ = "the private network was not set up: " + holder_->standardError();
}

std::vector<std::string> PrivateNetwork::inside(const std::vector<std::string>& argv) const {
  std::vector<std::string> entered{"nsenter", "--target=" + std::to_string(holder_->pid()),
                                   "--user",  "--preserve-credentials",
                                   "--net",   "--mount",
                                   "--"};
  entered.insert(entered.end(), argv.begin(), argv.end());
  return entered;
}

}  // namespace tbtest
