// The attached host: one per process.
#include "toolkit/host/host.h"

#include <cassert>

namespace tk {

namespace {
// Keeps a copy of the host's call table beside a flag that tells whether one is attached;
// attachHost() sets both and detachHost() clears both.
TbHostApi attached_host{};
bool attached = false;
}  // namespace

void attachHost(const TbHostApi* api) {
  assert(api && "attachHost needs the engine's host calls");
  // Copied by value, so later calls read this copy, not the caller's struct.
  attached_host = *api;
  attached = true;
}

void detachHost() {
  attached_host = {};
  attached = false;
}

bool hasHost() {
  return attached;
}

const TbHostApi& host() {
  assert(attached && "no host attached: the engine (or a HeadlessHost in tests) must attach first");
  return attached_host;
}

std::filesystem::path assetDir() {
  return host().asset_dir(host().host);
}

}  // namespace tk
