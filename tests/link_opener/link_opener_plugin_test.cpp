#include "plugins/link_opener/native/tb_link_opener_plugin.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "plugins/link_opener/library/link_opener.h"
#include "plugins/link_opener/protocol/link_opener_protocol.h"
#include "toolkit/binding/method_channel.h"
#include "toolkit/testing/headless_host.h"

namespace tokbell {
namespace {

using nlohmann::json;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A desktop of our own: temporary XDG folders whose only application is a recorder script that writes each
// address it is given to a file. It handles https, and the kinds of thing a careless opener might launch
// (javascript:, plain files, folders), but not http.
class LinkOpenerPluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_autofree gchar* made = g_dir_make_tmp("tokbell-desktop-XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    home_ = made;
    for (const char* folder : {"data/applications", "config", "system-data", "system-config"})
      std::filesystem::create_directories(home_ / folder);
    // Before GIO first looks at the desktop: it reads these once.
    g_setenv("XDG_DATA_HOME", (home_ / "data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), TRUE);
    g_setenv("XDG_DATA_DIRS", (home_ / "system-data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_DIRS", (home_ / "system-config").c_str(), TRUE);
    g_setenv("XDG_CURRENT_DESKTOP", "tokbell-test", TRUE);

    const std::filesystem::path script = home_ / "record-address";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << opened().string() << "\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string handled =
        "x-scheme-handler/https;x-scheme-handler/javascript;x-scheme-handler/file;text/plain;"
        "application/octet-stream;inode/directory;";
    std::ofstream(home_ / "data/applications/tokbell-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=\"" << script.string()
        << "\" %u\nMimeType=" << handled << "\nNoDisplay=true\n";
    std::ofstream defaults(home_ / "config/mimeapps.list");
    defaults << "[Default Applications]\n";
    std::stringstream types(handled);
    for (std::string type; std::getline(types, type, ';');) defaults << type << "=tokbell-recorder.desktop\n";
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(home_); }

  void SetUp() override {
    std::filesystem::remove(opened());
    TbPluginRegistrar* registrar = host_.newRegistrar("TbLinkOpenerPlugin");
    tb_link_opener_plugin_register_with_registrar(registrar);
    g_object_unref(registrar);
    LinkOpener::registerWith();
  }

  static std::filesystem::path opened() { return home_ / "opened.txt"; }

  // Runs the fake loop (messages) and the GLib main context (GIO) until `done`, or gives up after a guard.
  template <class Done>
  bool spinUntil(Done done) {
    const gint64 give_up = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    // Wakes the GLib context now and then, so the fake loop's tasks get their turn between GLib events.
    const guint wake = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool reached = false;
    while (!(reached = done()) && g_get_monotonic_time() < give_up) {
      host_.loop().runPending();
      if ((reached = done())) break;
      g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(wake);
    return reached;
  }

  std::optional<tk::Result<json>> callPlugin(const json& args, const std::string& method = "openLink") {
    std::optional<tk::Result<json>> outcome;
    tk::MethodChannel(link_opener::kChannel).invoke(method, args).listen([&](const tk::Result<json>& r) {
      outcome = r;
    });
    spinUntil([&] { return outcome.has_value(); });
    return outcome;
  }

  inline static std::filesystem::path home_;
  tk::testing::HeadlessHost host_;
};

// Checks that a web address is opened with the desktop's default handler, the answer is true, and nothing
// is reported.
TEST_F(LinkOpenerPluginTest, OpensWithTheDefaultHandler) {
  const std::string url = "https://tokbell.example.com/page?x=1";
  std::optional<tk::Result<bool>> outcome;
  ::testing::internal::CaptureStderr();
  LinkOpener::openLink(url).listen([&](const tk::Result<bool>& r) { outcome = r; });
  const bool answered = spinUntil([&] { return outcome.has_value(); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(answered);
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
