// Start-up registration: a service that cannot be installed costs one line, and the others still install.
#include <gtest/gtest.h>

#include "app/main.h"
#include "plugins/path_provider/library/path_provider.h"
#include "plugins/preferences/library/preference_store.h"
#include "plugins/version_source/library/version_source.h"
#include "tests/app/app_fixture.h"

namespace tokbell::testing {
namespace {

class Registration : public AppTest {};

// This binary's registrant lists VersionSource, a broken service, PreferenceStore and LinkOpener.
TEST_F(Registration, OneFailingServicePrintsOneLineAndTheOthersInstall) {
  PathProvider::registerWith();
  registerServices();
  const auto lines = host_->takeOutputLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Broken"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("no backend for this desktop"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("may not work as expected"), std::string::npos) << lines[0];

  // The services after the broken one are there: the store answers, and so does the version source.
  std::optional<bool> store_ready, version_answered;
  PreferenceStore::obtain().listen([&](const tk::Result<PreferenceStore*>& r) { store_ready = r.ok(); });
  VersionSource::installedVersion().listen(
      [&](const tk::Result<std::string>& r) { version_answered = r.ok(); });
  host_->pump(kFrameInterval);
  EXPECT_EQ(store_ready, true);
  EXPECT_EQ(version_answered, true);
}

}  // namespace
}  // namespace tokbell::testing
