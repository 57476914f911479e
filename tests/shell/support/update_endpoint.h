// The update endpoint this build compiled in, served by the test: a private network in which the endpoint's
// host is 127.0.0.1 and the system's trust store holds only a test certificate for that host, with the
// scripted HTTPS server on the endpoint's port answering its path with a version. The program runs inside,
// unchanged: it asks the address it always asks and trusts what it always trusts.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/plugins/http/scripted_https_server.h"
#include "tests/support/private_network.h"

namespace tbtest {

class UpdateEndpoint {
 public:
  // Answers with {"version": `version`}; its files go to `folder`.
  UpdateEndpoint(const std::filesystem::path& folder, const std::string& version);

  // Whether the network and the server run, and why not.
  bool started() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // `argv` as run inside the network, where the endpoint is this server.
  std::vector<std::string> inside(const std::vector<std::string>& argv) const {
    return network_->inside(argv);
  }
  // The requests the server has had, as ScriptedHttpsServer::requests() gives them.
  std::vector<nlohmann::json> requests() const;

 private:
  std::unique_ptr<PrivateNetwork> network_;
  std::unique_ptr<tokbell::testing::ScriptedHttpsServer> server_;
  std::string error_;
};

}  // namespace tbtest
