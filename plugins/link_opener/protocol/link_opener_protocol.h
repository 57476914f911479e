// What the link opener's two halves say to each other, and which addresses count as links at all.
//   call:  "openLink" with {"url": "<address>"}
//   reply: true when the desktop opened it, false when it could not; an error for anything not a web address
#pragma once

#include <glib.h>

#include <string>

namespace tokbell::link_opener {

inline constexpr char kChannel[] = "tokbell/link_opener";
inline constexpr char kOpenLinkMethod[] = "openLink";
inline constexpr char kUrlArgument[] = "url";

// An absolute http or https address with a host. Nothing else is opened: a default handler for file:,
// javascript: or a custom scheme could run or reveal anything.
inline bool isWebAddress(const std::string& url) {
  for (const char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;  // blanks and controls
  }
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool web = (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
                   host && host[0] != '\0';
  g_uri_unref(uri);
  return web;
}

}  // namespace tokbell::link_opener
