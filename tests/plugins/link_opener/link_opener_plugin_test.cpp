#include "plugins/link_opener/native/tb_link_opener_plugin.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "plugins/link_opener/library/link_opener.h"
#include "plugins/link_opener/protocol/link_opener_protocol.h"
#include "tests/support/future_wait.h"
#include "tests/support/temp_dir.h"
#include "toolkit/host/method_channel.h"
#include "toolkit/testing/headless_host.h"

namespace tokbell {
namespace {

using nlohmann::json;

using tbtest::readFile;

// A desktop of our own: temporary XDG folders whose only application is a recorder script that writes each
// address it is given to a file. It handles https, and the kinds of thing a careless opener might launch
// (javascript:, plain files, folders), but not http.
class LinkOpenerPluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop_ = std::make_unique<tbtest::TempDir>("tokbell-desktop");
    for (const char* folder : {"data/applications", "config", "system-data", "system-config"})
      std::filesystem::create_directories(home() / folder);
    // Before GIO first looks at the desktop: it reads these once.
    g_setenv("XDG_DATA_HOME", (home() / "data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", (home() / "config").c_str(), TRUE);
    g_setenv("XDG_DATA_DIRS", (home() / "system-data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_DIRS", (home() / "system-config").c_str(), TRUE);
    g_setenv("XDG_CURRENT_DESKTOP", "tokbell-test", TRUE);

    const std::filesystem::path script = home() / "record-address";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << opened().string() << "\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string handled =
        "x-scheme-handler/https;x-scheme-handler/javascript;x-scheme-handler/file;text/plain;"
        "application/octet-stream;inode/directory;";
    std::ofstream(home() / "data/applications/tokbell-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=\"" << script.string()
        << "\" %u\nMimeType=" << handled << "\nNoDisplay=true\n";
    std::ofstream defaults(home() / "config/mimeapps.list");
    defaults << "[Default Applications]\n";
    std::stringstream types(handled);
    for (std::string type; std::getline(types, type, ';');) defaults << type << "=tokbell-recorder.desktop\n";
  }
  static void TearDownTestSuite() { desktop_.reset(); }

  void SetUp() override {
    std::filesystem::remove(opened());
    TbPluginRegistrar* registrar = host_.newRegistrar("TbLinkOpenerPlugin");
    tb_link_opener_plugin_register_with_registrar(registrar);
    g_object_unref(registrar);
    LinkOpener::registerWith();
  }

  static std::filesystem::path opened() { return home() / "opened.txt"; }

  // Runs the fake loop (messages) and the GLib main context (GIO) until `done`.
  template <class Done>
  bool spinUntil(Done done) {
    return tbtest::spinUntil(done, [this] { host_.loop().runPending(); });
  }
  template <class T>
  std::optional<tk::Result<T>> await(const tk::Future<T>& future) {
    return tbtest::waitFor(future, [this] { host_.loop().runPending(); });
  }

  std::optional<tk::Result<json>> callPlugin(const json& args, const std::string& method = "openLink") {
    return await(tk::MethodChannel(link_opener::kChannel).invoke(method, args));
  }

  static const std::filesystem::path& home() { return desktop_->path(); }

  inline static std::unique_ptr<tbtest::TempDir> desktop_;
  tk::testing::HeadlessHost host_;
};

// Checks that a web address is opened with the desktop's default handler, the answer is true, and nothing
// is reported.
TEST_F(LinkOpenerPluginTest, OpensWithTheDefaultHandler) {
  const std::string url = "https://tokbell.example.com/page?x=1";
  ::testing::internal::CaptureStderr();
  const auto outcome = await(LinkOpener::openLink(url));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error().message;
  EXPECT_TRUE(outcome->value());
  ASSERT_TRUE(spinUntil([&] { return readFile(opened()) == url + "\n"; })) << readFile(opened());
}

// Checks that the plugin itself refuses anything but a web address and launches nothing for it.
TEST_F(LinkOpenerPluginTest, RefusesOtherAddressesWithoutLaunching) {
  for (const char* url :
       {"file:///etc/passwd", "javascript:alert(1)", "/etc/passwd", "https:///etc/passwd"}) {
    SCOPED_TRACE(url);
    const auto outcome = callPlugin({{"url", url}});
    ASSERT_TRUE(outcome.has_value());
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().message, std::string("Not a web address: ") + url);
  }
  // A launch after them is recorded alone: none of the refused ones was launched before it.
  const std::string url = "https://tokbell.example.com/";
  const auto outcome = callPlugin({{"url", url}});
  ASSERT_TRUE(outcome && outcome->ok());
  ASSERT_TRUE(spinUntil([&] { return !readFile(opened()).empty(); }));
  EXPECT_EQ(readFile(opened()), url + "\n");
}

// Checks that an address no application handles is answered false, not as opened, and that the launch's
// reason goes to standard error as one line naming the address.
TEST_F(LinkOpenerPluginTest, AnswersFalseWhenNothingHandlesItAndSaysWhy) {
  ::testing::internal::CaptureStderr();
  const auto outcome = callPlugin({{"url", "http://tokbell.example.com/"}});
  const std::string reported = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error().message;
  EXPECT_EQ(outcome->value(), json(false));
  EXPECT_EQ(readFile(opened()), "");
  const std::string prefix = "tokbell: cannot open http://tokbell.example.com/: ";
  EXPECT_EQ(reported.rfind(prefix, 0), 0u) << reported;
  EXPECT_GT(reported.size(), prefix.size() + 1) << "the reason follows";
  EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
}

// Checks that malformed calls get an error each, and launch nothing.
TEST_F(LinkOpenerPluginTest, MalformedCallsAreErrors) {
  struct Case {
    std::string method;
    json args;
  };
  for (const Case& c :
       {Case{"openLinks", {{"url", "https://tokbell.example.com/"}}}, Case{"openLink", nullptr},
        Case{"openLink", json::array({"https://tokbell.example.com/"})}, Case{"openLink", {{"url", 42}}},
        Case{"openLink", {{"address", "https://x.example/"}}}}) {
    SCOPED_TRACE(c.method + " " + c.args.dump());
    const auto outcome = callPlugin(c.args, c.method);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->ok());
  }
  EXPECT_EQ(readFile(opened()), "");
}

}  // namespace
}  // namespace tokbell
