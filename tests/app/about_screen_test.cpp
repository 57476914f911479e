// The about screen on the headless host, with a real HTTPS endpoint on 127.0.0.1 and a recorder for links.
#include <gtest/gtest.h>

#include <fstream>

#include "app/about.h"
#include "app/util/upgrade_util.h"
#include "engine/codec/method_codec.h"
#include "plugins/link_opener/protocol/link_opener_protocol.h"
#include "plugins/version_source/library/version_source.h"
#include "shell/window_geometry.h"
#include "tests/app/app_fixture.h"
#include "tests/app/layout_checks.h"
#include "tests/plugins/http/scripted_https_server.h"
#include "tests/support/channel_recorder.h"
#include "tests/support/process_usage.h"
#include "tokbell/web_addresses.h"
#include "toolkit/binding/widgets_binding.h"
#include "toolkit/material/dialog.h"
#include "toolkit/material/navigator.h"

namespace tokbell::testing {
namespace {

// Drives the about screen against a local HTTPS server, so that version checks, the upgrade prompt
// and link presses can be tested end to end. A test calls serve() first, because startApp() takes
// the server's URL, the certificate and the record path from it, and then openAbout() and
// awaitCheck(). openAbout() notes how many checks have been answered so far, and awaitCheck() runs
// frames until that number has grown. Tests can repeat the serve() and startApp() pair: the second
// and later starts go through restart(), while the folder and certificate stay.
class AboutScreen : public AppTest {
 protected:
  // Serves `latest` as the endpoint's version (nullopt: the endpoint answers 404), with the record at
  // `installed`.
  void serve(std::optional<std::string> latest, std::optional<std::string> installed_record,
             double header_delay = 0) {
    nlohmann::json routes = nlohmann::json::object();
    if (latest) {
      routes["/api/app/tokbell/config/config.json"] = {
          {"headers", headerList({{"Content-Type", "application/json"}})},
          {"body", nlohmann::json{{"version", *latest}}.dump()},
          {"header_delay", header_delay}};
    }
    // Made on the first serve() and reused after that, so a test that loops over cases creates one
    // certificate.
    if (certificate_.cert.empty()) certificate_ = makeCertificate(folder_.path(), "endpoint");
    // The old server has to go first: make_unique builds the new one before the assignment would
    // destroy the old, and the two would then run side by side on the same folder.
    server_.reset();
    server_ = std::make_unique<ScriptedHttpsServer>(folder_.path(), certificate_,
                                                    ScriptedHttpsServer::Options{.routes = routes});
    record_ = folder_.path() / "version.json";
    // Replaces the whole file. With nullopt nothing is written, but a record left by an earlier
    // case stays, so a caller that needs no record must delete it.
    if (installed_record) std::ofstream(record_) << *installed_record;
  }

  // Starts the app, or restarts it after an earlier case, with the endpoint and record of serve().
  void startApp() {
    // The AppTest constructor has already built a host for the first start; later starts need
    // restart(), which replaces it.
    if (started_) {
      restart();
    } else {
      start();
      started_ = true;
    }
    // Pointed at the local endpoint after start(), which keeps the check offline for the other tests.
    HttpRequestOptions request = UpgradeUtil::productRequest();
    request.url = server_->url("/api/app/tokbell/config/config.json");
    request.ca_file = certificate_.cert;
    UpgradeUtil::overrideRequestForTesting(request);
    VersionSource::registerForTesting(record_);
    // Attached on every start, because restart() creates a new host and with it a new messenger.
    links_.attach(host_->messenger(), link_opener::kChannel);
    links_.reply = tb::codec::encodeSuccess(true);
  }

  // The request log of the endpoint: one entry per update check.
  std::size_t requests() const { return server_->requests().size(); }

  void openAbout() {
    // Counted before the tap, so an answer that arrives during the tap or the frame after it still
    // counts as new. With 3 answers before the visit, checkAnswered() turns true at 4.
    answered_before_visit_ = UpgradeUtil::answeredChecksForTesting();
    tapKey("about-button");
    host_->pump(kFrameInterval);
  }
  void back() {
    host_->tap(*host_->findKey("back").at(0));
    host_->pump(kFrameInterval);
  }
  bool prompting() { return !host_->findText("升级提示").empty(); }
  bool checkAnswered() const { return UpgradeUtil::answeredChecksForTesting() > answered_before_visit_; }
  // Waits until the last visit's check has been answered, then lets the screen react in one frame.
  void awaitCheck() {
    runUntil([&] { return checkAnswered(); });
    // A fatal failure inside runUntil() returns from runUntil() alone, so the condition is
    // asserted again to skip the frame below. The calling test itself carries on after a failure
    // here.
    ASSERT_TRUE(checkAnswered()) << "the check was never answered";
    host_->pump(kFrameInterval);
  }

  bool started_ = false;
  std::size_t answered_before_visit_ = 0;
  tbtest::TempDir folder_;
  Certificate certificate_;
  std::unique_ptr<ScriptedHttpsServer> server_;
  std::filesystem::path record_;
  // The addresses the link opener was asked to open, in order.
  std::vector<std::string> opened() const {
    std::vector<std::string> urls;
    // A call without the URL argument is kept as an empty string, so it still shows up as a
    // mismatch in the expected list.
    for (const auto& call : links_.calls) urls.push_back(call.args.value(link_opener::kUrlArgument, ""));
    return urls;
  }

  tbtest::ChannelRecorder links_;
};

// One row of the version table. The installed record is the raw text of the file, nullopt for no
// file, while the latest version is the bare string that serve() wraps in JSON.
struct VersionCase {
  const char* name;
  std::optional<std::string> installed_record;
  std::string latest;
  bool prompt;
  std::string version_line;  // "" when only the picture shows
};

// A prompt is expected for any difference, a lower latest version included, but not for an empty
// one. In the last row both sides read v1.0.0 and a prompt is still expected: the latest version
// is shown without its v, while the installed one keeps it.
TEST_F(AboutScreen, PromptsExactlyWhenTheLatestVersionDiffers) {
  const std::vector<VersionCase> cases{
      {"equal", R"({"version":"1.0.0"})", "1.0.0", false, "1.0.0"},
      {"lower latest", R"({"version":"1.0.2"})", "1.0.1", true, "1.0.2"},
      {"higher latest", R"({"version":"1.0.0"})", "2.0.0", true, "1.0.0"},
      {"no record", std::nullopt, "1.0.0", true, ""},
      {"empty latest", R"({"version":"1.0.0"})", "", false, "1.0.0"},
      {"lowercase v installed", R"({"version":"v1.0.0"})", "v1.0.0", true, "v1.0.0"},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // serve() leaves an old record alone when it gets none. Without this removal the "no record"
    // row would find the 1.0.0 of the row before it, equal to its latest version, and no prompt
    // would appear.
    std::filesystem::remove(folder_.path() / "version.json");
    serve(c.latest, c.installed_record);
    startApp();
    openAbout();
    awaitCheck();
    EXPECT_EQ(prompting(), c.prompt);
    if (!c.version_line.empty()) {
      EXPECT_EQ(host_->findText(c.version_line).size(), 1u);
    }
    if (c.prompt) {
      std::string latest = c.latest;
      // The prompt puts its own v in front, so v1.0.0 becomes 1.0.0 here and is expected as
      // v1.0.0, not vv1.0.0.
      std::erase(latest, 'v');
      EXPECT_EQ(host_->findText("有最新版本 v" + latest).size(), 1u);
    }
  }
}

TEST_F(AboutScreen, AnEndpointWithoutAVersionGivesNoPromptOnlyTheDiagnostic) {
  serve(std::nullopt, R"({"version":"1.0.0"})");  // the endpoint answers 404
  startApp();
  // Drops what was printed during the start, so that the 404 searched for below comes from this
  // visit.
  host_->takeOutput();
  openAbout();
  std::string printed;
  // The output is collected over the turns, so a match split between two frames is found and the
  // text remains for the assertion.
  runUntil([&] { return (printed += host_->takeOutput()).find("404") != std::string::npos; });
  EXPECT_NE(printed.find("404"), std::string::npos) << "the failed check prints its reason";
  host_->pump(kFrameInterval);
  EXPECT_FALSE(prompting());
  EXPECT_EQ(host_->findType<tk::Navigator>().size(), 1u);
  // Comparing the whole route list catches any extra route, not just a prompt with the known
  // title.
  EXPECT_EQ(tk::Navigator::of(*host_->findText("关于").at(0)).routeNames(),
            (std::vector<std::string>{"/", "/about_page"}))
      << "nothing else is shown";
  EXPECT_EQ(host_->findText("1.0.0").size(), 1u);
}

TEST_F(AboutScreen, TwoVisitsMakeTwoRequestsAndTheClosedPromptComesBackNextVisit) {
  serve("2.0.0", R"({"version":"1.0.0"})");
  startApp();
  openAbout();
  awaitCheck();
  ASSERT_TRUE(prompting());
  // Near the bottom left corner of the 1280 by 720 view, far from the centred dialog.
  host_->tapAt(10, 710);  // outside the dialog
  host_->pump(kFrameInterval);
  EXPECT_FALSE(prompting());
  EXPECT_TRUE(opened().empty()) << "closing outside opens nothing";
  EXPECT_EQ(host_->findText("关于").size(), 1u) << "the about screen stays";

  // The record changes on disk: the remembered answer is used, not a second read.
  std::ofstream(record_) << R"({"version":"9.9.9"})";
  back();
  openAbout();
  awaitCheck();
  EXPECT_EQ(requests(), 2u);
  EXPECT_TRUE(prompting()) << "a new visit prompts again";
  EXPECT_EQ(host_->findText("1.0.0").size(), 1u);
}

TEST_F(AboutScreen, ConfirmOpensTheProductWebsiteAndClosesAtOnce) {
  serve("2.0.0", R"({"version":"1.0.0"})");
  startApp();
  openAbout();
  awaitCheck();
  tapKey("upgrade-confirm");
  // Checked before the next frame: the link has to be opened by the tap itself, while the dialog
  // needs a frame to disappear.
  EXPECT_EQ(opened(), std::vector<std::string>{kProductWebsiteUrl});
  host_->pump(kFrameInterval);
  EXPECT_FALSE(prompting());
  EXPECT_EQ(host_->findText("关于").size(), 1u);
}

// Checks that the update prompt, like the reset dialog, fits the window's minimum size at both text scales.
TEST_F(AboutScreen, PromptFitsTheMinimumWindow) {
  const tk::Size minimum{kMinimumViewWidth, kMinimumViewHeight};
  for (double text_scale : {1.0, 2.0}) {
    SCOPED_TRACE(text_scale);
    serve("2.0.0", R"({"version":"1.0.0"})");
    startApp();
    // Size and text scale are set after startApp(), because the second round replaces the host and
    // would lose earlier settings.
    host_->setViewSize(minimum);
    host_->setTextScale(text_scale);
    host_->settle();
    openAbout();
    awaitCheck();
    ASSERT_TRUE(prompting());
    host_->settle();
    expectLayoutHolds(*host_, minimum);
  }
}

// Checks that leaving the screen while its check waits on a silent endpoint ends the check at once: its
// connection closes, and nothing is shown or printed for it, then or later.
TEST_F(AboutScreen, LeavingBeforeTheAnswerEndsTheCheck) {
  serve("2.0.0", R"({"version":"1.0.0"})", /*header_delay=*/3600);
  startApp();
  host_->takeOutput();
  openAbout();
  runUntil([&] { return requests() >= 1; });
  back();
  runUntil([&] { return tbtest::connectionsTo(server_->port()) == 0; });
  host_->pump(kFrameInterval);
  EXPECT_FALSE(checkAnswered());
  EXPECT_FALSE(prompting());
  EXPECT_EQ(host_->takeOutput(), "");
  EXPECT_EQ(tk::Navigator::of(*host_->findText("Tokbell").at(0)).routeNames(), std::vector<std::string>{"/"});
}

TEST_F(AboutScreen, LinksOpenOnEveryPressAndTheVersionLineDoesNothing) {
  serve("1.0.0", R"({"version":"1.0.0"})");
  startApp();
  openAbout();
  awaitCheck();
  tapKey("product-item");
  tapKey("product-item");
  tapKey("privacy-item");
  tapKey("author-item");
  tapKey("fish-button");
  host_->tap(*host_->findKey("version-item").at(0));
  host_->pump(kFrameInterval);
  // Six taps give five addresses: the repeated product press counts twice and the version line
  // adds nothing.
  EXPECT_EQ(opened(), (std::vector<std::string>{kProductWebsiteUrl, kProductWebsiteUrl, kPrivacyPolicyUrl,
                                                kAuthorWebsiteUrl, kIconAttributionUrl}));
  EXPECT_EQ(host_->findText("关于").size(), 1u);
}

// Checks that a hostile version is shown filtered and cut, and that the prompt's text stays inside the
// dialog, wrapped over several lines, and the dialog inside the window.
TEST_F(AboutScreen, PromptShowsAHostileVersionFilteredCutAndWrapped) {
  serve("\u202E" + std::string(1000000, 'W') + "\u0007\n", R"({"version":"1.0.0"})");
  startApp();
  openAbout();
  awaitCheck();
  ASSERT_TRUE(prompting());
  host_->settle();
  // The direction override, the bell and the newline are gone, and the million letters are cut to
  // 64 plus an ellipsis. The removed leading character does not use up one of the 64.
  const std::string content = "有最新版本 v" + std::string(64, 'W') + "\u2026";
  const auto text = host_->findText(content);
  ASSERT_EQ(text.size(), 1u);
  const tk::Rect shown = tk::testing::HeadlessHost::rectOf(*text[0]);
  const tk::Rect dialog = tk::testing::HeadlessHost::rectOf(*host_->findType<tk::AlertDialog>().at(0));
  EXPECT_GE(shown.left, dialog.left);
  EXPECT_LE(shown.left + shown.width, dialog.left + dialog.width);
  EXPECT_GE(dialog.left, 0);
  EXPECT_LE(dialog.left + dialog.width, 1280);
  EXPECT_GE(dialog.top, 0);
  EXPECT_LE(dialog.top + dialog.height, 720);
  const tk::Rect title = tk::testing::HeadlessHost::rectOf(*host_->findText("升级提示").at(0));
  EXPECT_GT(shown.height, title.height) << "64 wide letters take more than one line of the smaller text";
}

// Checks that a version made of line or paragraph separators cannot stretch the prompt past the window: the
// prompt shows what is visible of it, and its one button stays on screen.
TEST_F(AboutScreen, SeparatorsInTheVersionCannotPushTheButtonOffScreen) {
  for (const std::string separator : {"\u2028", "\u2029"}) {
    SCOPED_TRACE(separator);
    std::string latest;
    for (int i = 0; i < 63; ++i) latest += separator;
    serve(latest + "X", R"({"version":"1.0.0"})");
    startApp();
    openAbout();
    awaitCheck();
    ASSERT_TRUE(prompting());
    host_->settle();
    EXPECT_EQ(host_->findText("有最新版本 vX").size(), 1u);
    const tk::Rect button = tk::testing::HeadlessHost::rectOf(*host_->findKey("upgrade-confirm").at(0));
    EXPECT_GE(button.top, 0);
    EXPECT_LE(button.top + button.height, 720);
  }
}

TEST_F(AboutScreen, AssistiveTechnologiesReadTheScreenTheLinksAndThePrompt) {
  serve("2.0.0", R"({"version":"1.0.0"})");
  startApp();
  tk::WidgetsBinding::instance().setSemanticsEnabled(true);
  openAbout();
  awaitCheck();
  host_->settle();
  auto role = [&](const std::string& name) {
    auto found = host_->semanticsNamed(name);
    return found.size() == 1 ? std::optional(found[0]->role) : std::nullopt;
  };
  const tk::SemanticsNode& prompt = *host_->semanticsNamed("升级提示").at(0);
  // A dialog, so a reader says its title and text as the focus moves in.
  EXPECT_EQ(prompt.role, tk::SemanticsRole::dialog);
  EXPECT_EQ(prompt.description, "有最新版本 v2.0.0");
  EXPECT_TRUE(prompt.has(TB_SEMANTICS_STATE_MODAL));
  EXPECT_EQ(role("返回"), tk::SemanticsRole::button) << "the screen below the prompt stays listed";
  EXPECT_EQ(host_->semanticsRoots().back(), prompt.id) << "the prompt comes last, on top";
  ASSERT_EQ(prompt.children.size(), 1u);
  const tk::SemanticsNode& confirm = host_->semanticsNodes().at(prompt.children[0]);
  EXPECT_EQ(confirm.name, "确认升级");
  EXPECT_TRUE(confirm.has(TB_SEMANTICS_STATE_FOCUSED)) << "the focus is on the prompt's button";
  tk::WidgetsBinding::instance().performSemanticsAction(prompt.children[0], TB_SEMANTICS_ACTION_ACTIVATE);
  host_->settle();
  EXPECT_TRUE(host_->semanticsNamed("升级提示").empty());

  using tk::SemanticsRole;
  for (const auto& [name, expected] :
       std::vector<std::pair<std::string, SemanticsRole>>{{"关于", SemanticsRole::heading},
                                                          {"返回", SemanticsRole::button},
                                                          {"图标来源", SemanticsRole::link},
                                                          {"隐私政策", SemanticsRole::link},
                                                          {"产品官网", SemanticsRole::link},
                                                          {"作者官网", SemanticsRole::link},
                                                          {"版本 1.0.0", SemanticsRole::label}})
    EXPECT_EQ(role(name), expected) << name;
  EXPECT_EQ(host_->findText("1.0.0").size(), 1u) << "the line itself still shows the bare version";

  for (const char* link : {"作者官网", "图标来源"})
    tk::WidgetsBinding::instance().performSemanticsAction(host_->semanticsNamed(link).at(0)->id,
                                                          TB_SEMANTICS_ACTION_ACTIVATE);
  host_->pump(kFrameInterval);
  EXPECT_EQ(opened(), (std::vector<std::string>{kProductWebsiteUrl, kAuthorWebsiteUrl, kIconAttributionUrl}));
}

}  // namespace
}  // namespace tokbell::testing
