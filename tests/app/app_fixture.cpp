// The fixture's plumbing.
#include "tests/app/app_fixture.h"

#include <cstdlib>
#include <fstream>

#include "app/main.h"
#include "app/util/upgrade_util.h"
#include "engine/codec/method_codec.h"
#include "plugins/audio/audio_protocol.h"
#include "plugins/link_opener/library/link_opener.h"
#include "plugins/path_provider/library/path_provider.h"
#include "plugins/preferences/library/preference_store.h"
#include "plugins/preferences/library/preferences_file.h"
#include "plugins/version_source/library/version_source.h"
#include "toolkit/painting/text.h"

namespace tokbell::testing {

// Runs the app on a headless host against a temporary data folder and turns its audio calls into
// short text entries. The constructor prepares the folder, host and recorder; start() then
// installs the services and runs the app, so a test can write preferences in between. restart()
// rebuilds the host, store and recorder but keeps the folder, so stored data survives. The
// remaining helpers tap, run frames or read back what the app shows and stores.
void AudioRecorder::attach(TbMessenger* messenger) {
  channel_.attach(messenger, audio_protocol::kChannel);
}

// Continues from where the last take stopped, because the channel keeps its full list of calls.
std::vector<std::string> AudioRecorder::take() {
  std::vector<std::string> taken;
  for (; taken_ < channel_.calls.size(); ++taken_) {
    const auto& call = channel_.calls[taken_];
    const std::string id = call.args.value(audio_protocol::key::kPlayerId, nlohmann::json()).dump();
    // The right side is evaluated before names_[id] inserts its entry, so the first player created
    // sees an empty map and becomes "tap"; the next becomes "mantra".
    if (call.method == audio_protocol::method::kCreate) names_[id] = names_.empty() ? "tap" : "mantra";
    std::string entry = names_[id] + ":" + call.method;
    for (const char* key :
         {audio_protocol::key::kPath, audio_protocol::key::kLatency, audio_protocol::key::kMode})
      if (call.args.contains(key)) entry += " " + call.args[key].get<std::string>();
    taken.push_back(entry);
  }
  return taken;
}

AppTest::AppTest() {
  setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1);
  host_ = std::make_unique<HeadlessHost>(HeadlessHost::Options{.asset_dir = TOKBELL_TEST_ASSET_DIR});
  audio_.attach(host_->messenger());
}

AppTest::~AppTest() {
  // The host goes first, so the app is gone before its store is reset.
  host_.reset();
  PreferenceStore::resetForTesting();
}

void AppTest::runUntil(const std::function<bool()>& done) {
  ASSERT_TRUE(tbtest::spinUntil(done, [this] { host_->pump(kFrameInterval); }));
}

void AppTest::start() {
  // The about screen's update check stays on loopback, where nothing listens on port 1.
  HttpRequestOptions offline = UpgradeUtil::productRequest();
  offline.url = "https://127.0.0.1:1/api/app/tokbell/config/config.json";
  UpgradeUtil::overrideRequestForTesting(offline);
  PathProvider::registerWith();
  PreferenceStore::registerWith();
  LinkOpener::registerWith();
  // The services are registered before this, so they are in place when the app builds its first
  // screen.
  host_->runApp(tk::make<MyApp>());
  host_->pump(kFrameInterval);
  host_->settle();
}

void AppTest::restart() {
  host_.reset();
  PreferenceStore::resetForTesting();
  host_ = std::make_unique<HeadlessHost>(HeadlessHost::Options{.asset_dir = TOKBELL_TEST_ASSET_DIR});
  // A fresh recorder has no names, so the restarted app's first player is "tap" again; with the
  // old map it would be called "mantra".
  audio_ = AudioRecorder();
  audio_.attach(host_->messenger());
  start();
}

HomePageState& AppTest::home() {
  auto pages = host_->findType<MyHomePage>();
  EXPECT_EQ(pages.size(), 1u);
  return static_cast<HomePageState&>(static_cast<tk::StatefulElement*>(pages.at(0))->state());
}

std::filesystem::path AppTest::preferencesFile() const {
  // No application object in this test binary: the folder is named after the executable.
  return data_home_ / "app_tests" / kPreferencesFileName;
}

nlohmann::json AppTest::storedPreferences() const {
  std::ifstream in(preferencesFile());
  // A missing file reads as an empty object, but malformed content makes parse() throw.
  if (!in) return nlohmann::json::object();
  return nlohmann::json::parse(in);
}

void AppTest::writePreferences(const std::string& text) {
  // The folder may not exist before the app has run, and ofstream does not create it.
  std::filesystem::create_directories(preferencesFile().parent_path());
  std::ofstream(preferencesFile()) << text;
}

void AppTest::tapWoodblock() {
  host_->tap(*host_->findKey("woodblock-tap").at(0));
}

void AppTest::tapKey(const std::string& key) {
  host_->tap(*host_->findKey(key).at(0));
}

std::string AppTest::meritText() {
  for (tk::Element* element :
       host_->findAll([](tk::Element& e) { return dynamic_cast<const tk::RawText*>(&e.widget()); })) {
    const auto& text = static_cast<const tk::RawText&>(element->widget()).text();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (text.rfind("当前功德: ", 0) == 0) return text;
  }
  return "";
}

std::vector<std::string> AppTest::pumpLines(tk::Duration duration) {
  host_->pump(duration);
  return host_->takeOutputLines();
}

}  // namespace tokbell::testing
