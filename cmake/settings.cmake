# Settings a packager chooses at configure time: the web addresses, and the version record the bundle ships.
#
# The defaults lie under reserved example domains (RFC 2606), so an unconfigured build never points anywhere we
# do not own. A packager sets real ones with -D, e.g. -DTOKBELL_PRODUCT_WEBSITE_URL=https://tokbell.example/

set(TOKBELL_PRIVACY_POLICY_URL "https://tokbell.example.com/privacy.html"
    CACHE STRING "Privacy-policy page opened from the about screen")
set(TOKBELL_PRODUCT_WEBSITE_URL "https://tokbell.example.com/"
    CACHE STRING "Root page of the product website; the update endpoint lies on its host")
set(TOKBELL_AUTHOR_WEBSITE_URL "https://author.example.org/" CACHE STRING "Root page of the author's website")
set(TOKBELL_ICON_ATTRIBUTION_URL "https://icons.example.net/fish"
    CACHE STRING "Attribution page of the site the fish icon comes from")
set(TOKBELL_UPDATE_ENDPOINT_URL ""
    CACHE STRING "Update endpoint; empty means https://<product website host>/api/app/tokbell/config/config.json")
set(TOKBELL_SCREENSHOT_URL ""
    CACHE STRING "Where the AppStream record's screenshot is published; empty means <product website>/screenshots/home.png")

# Derived on every configure, so a changed product website moves the endpoint with it unless it is set itself.
if(TOKBELL_UPDATE_ENDPOINT_URL STREQUAL "")
  if(NOT TOKBELL_PRODUCT_WEBSITE_URL MATCHES "^https?://([^/?#]+)")
    message(FATAL_ERROR "TOKBELL_PRODUCT_WEBSITE_URL has no host: '${TOKBELL_PRODUCT_WEBSITE_URL}'")
  endif()
  set(TOKBELL_EFFECTIVE_UPDATE_ENDPOINT_URL "https://${CMAKE_MATCH_1}/api/app/tokbell/config/config.json")
else()
  set(TOKBELL_EFFECTIVE_UPDATE_ENDPOINT_URL "${TOKBELL_UPDATE_ENDPOINT_URL}")
endif()
if(TOKBELL_SCREENSHOT_URL STREQUAL "")
  string(REGEX REPLACE "/+$" "" website "${TOKBELL_PRODUCT_WEBSITE_URL}")
  set(TOKBELL_EFFECTIVE_SCREENSHOT_URL "${website}/screenshots/home.png")
else()
  set(TOKBELL_EFFECTIVE_SCREENSHOT_URL "${TOKBELL_SCREENSHOT_URL}")
endif()

# Each address goes into a C++ string literal and to the link opener, which opens web addresses only.
foreach(setting TOKBELL_PRIVACY_POLICY_URL TOKBELL_PRODUCT_WEBSITE_URL TOKBELL_AUTHOR_WEBSITE_URL
                TOKBELL_ICON_ATTRIBUTION_URL TOKBELL_EFFECTIVE_UPDATE_ENDPOINT_URL TOKBELL_EFFECTIVE_SCREENSHOT_URL)
  if(NOT "${${setting}}" MATCHES "^https?://[^ \t\"\\\\]+$")
    message(FATAL_ERROR "${setting} must be an http(s) address without spaces, quotes or backslashes: "
                        "'${${setting}}'")
  endif()
endforeach()
if(NOT TOKBELL_EFFECTIVE_UPDATE_ENDPOINT_URL MATCHES "^https://")
  message(FATAL_ERROR "The update endpoint must be an https address: '${TOKBELL_EFFECTIVE_UPDATE_ENDPOINT_URL}'")
endif()

set(TOKBELL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/web_addresses.h.in ${TOKBELL_GENERATED_DIR}/tokbell/web_addresses.h @ONLY)

add_library(tokbell_settings INTERFACE)
target_include_directories(tokbell_settings INTERFACE ${TOKBELL_GENERATED_DIR})

# The version record, read back by plugins/version_source at <executable dir>/data/assets/version.json.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.json.in ${TOKBELL_BUNDLE_DATA_DIR}/assets/version.json @ONLY)
