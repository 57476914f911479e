// Owning wrappers for libcurl's easy, multi and share handles (made only once libcurl is open).
#pragma once

#include "plugins/http/library/curl_library.h"

#include <memory>

namespace tokbell {

struct CurlEasyCleanup {
  void operator()(CURL* easy) const { curlApi()->easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

struct CurlMultiCleanup {
  void operator()(CURLM* multi) const { curlApi()->multi_cleanup(multi); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiCleanup>;

struct CurlShareCleanup {
  void operator()(CURLSH* share) const { curlApi()->share_cleanup(share); }
};
using CurlShare = std::unique_ptr<CURLSH, CurlShareCleanup>;

}  // namespace tokbell
