// The engine as the library sees it: the host's calls, kept from attach() on.
#pragma once

#include <filesystem>

#include "tokbell_engine/tb_library.h"

namespace tk {

// Keeps `host` for the rest of the run (the engine calls this before anything else of the library).
void attachHost(const TbHostApi* host);
// Forgets the host, for a test host that goes away before its process ends.
void detachHost();
// True once a host is attached.
bool hasHost();
const TbHostApi& host();
// The asset bundle's folder (the one holding "assets/").
std::filesystem::path assetDir();

}  // namespace tk
