// Orca refuses to start while another Orca of the same user runs (it looks for the process name), and tests
// run side by side as one user: as root, each Orca gets a process namespace of its own. Its debug log is
// made line-buffered from the private customizations file, so a line is there as soon as it is spoken.
#include "tests/shell/support/screen_reader.h"

#include <unistd.h>

#include <fstream>
#include <regex>

#include "tests/shell/support/x_connection.h"
#include "tests/support/wait.h"

namespace tbtest {

namespace {

// Orca's settings for a user who has set it up: speech through speech-dispatcher, keys not echoed (they
// would fill the log between what the program says).
constexpr const char* kOrcaSettings = R"({
  "general": {"enableSpeech": true, "speechServerFactory": "speechdispatcherfactory",
              "enableKeyEcho": false, "enableEchoByCharacter": false, "enableEchoByWord": false,
              "profile": ["Default", "default"], "activeProfile": ["Default", "default"],
              "startingProfile": ["Default", "default"]},
  "profiles": {"default": {"profile": ["Default", "default"], "enableKeyEcho": false,
                           "pronunciations": {}, "keybindings": {}}},
  "pronunciations": {},
  "keybindings": {}
})";

constexpr const char* kOrcaCustomizations =
    "from orca import debug\n"
    "if debug.debugFile:\n"
    "    debug.debugFile.reconfigure(line_buffering=True)\n";

// speech-dispatcher's own configuration: espeak-ng, its audio into libao, whose default driver the test's
// home sets to null.
constexpr const char* kSpeechSettings =
    "AudioOutputMethod \"libao\"\n"
    "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
    "DefaultModule espeak-ng\n";

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

}  // namespace

// Each call takes only the bytes added since the last one. If the log ends in "SPEECH OUTPUT:
// 'Scre", that piece waits in `partial_` until a later call brings the rest and its newline. A log
// that does not exist yet yields an empty chunk and changes nothing. Utterances are only appended,
// so an index stays valid.
const std::vector<std::string>& SpeechLog::utterances() {
  std::ifstream in(path_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(read_));
  std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  read_ += chunk.size();
  partial_ += chunk;
  // "HH:MM:SS.us - SPEECH OUTPUT: 'text'" followed by the voice it used.
  static const std::regex kSpoken(R"(SPEECH OUTPUT: '(.*?)'\s*(\[?\{|$))");
  for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
    const std::string line = partial_.substr(0, end);
    partial_.erase(0, end + 1);
    std::smatch match;
    // The closing quote counts only before a brace, a bracketed brace or the end of the line, so
    // 'Don't save' {...} yields Don't save, not Don.
    if (std::regex_search(line, match, kSpoken)) utterances_.push_back(match[1]);
  }
  return utterances_;
}

// Each program needs ones started before it, so the first failure sets `error_` and returns,
// leaving the later pointers null.
ScreenReaderSession::ScreenReaderSession() {
  if (!xvfb_.started()) {
    error_ = "no X server: " + xvfb_.error();
    return;
  }
  // environment() would need the address of the bus being made here, so the bus gets the plain X11
  // environment.
  bus_ = std::make_unique<SessionBus>(x11Environment(home_, xvfb_));
  if (!bus_->started()) {
    error_ = "no session bus: " + bus_->error();
    return;
  }
  const Environment desktop = environment();

  ChildProcess::Options window_manager;
  window_manager.argv = {"openbox", "--sm-disable"};
  window_manager.environment = desktop;
  window_manager.output_dir = home_.root();
  window_manager.name = "openbox";
  window_manager_ = std::make_unique<ChildProcess>(std::move(window_manager));
  // A window manager sets this root property once it manages the display, so waiting for it keeps
  // later programs from opening windows too early.
  XConnection x(xvfb_.display());
  if (!window_manager_->started() || !window_manager_->waitWhileRunning([&] {
        return x.longProperty(x.root(), "_NET_SUPPORTING_WM_CHECK").has_value();
      })) {
    error_ = "the window manager did not start: " + window_manager_->startError() +
             window_manager_->standardError();
    return;
  }

  const auto speech = home_.root() / "speech";
  // The parentheses make the LogDir line a std::string first; without them two C strings would be
  // added, which does not compile.
  writeFile(speech / "speechd.conf", kSpeechSettings + ("LogDir \"" + speech.string() + "\"\n"));
  writeFile(speech / "modules" / "espeak-ng.conf", "");
  writeFile(home_.root() / "home" / ".libao", "default_driver=null\n");
  const auto socket = speech / "speechd.sock";
  ChildProcess::Options speech_server;
  // --run-single keeps the server in the foreground, so the child watched here is the server
  // itself, and a timeout of 0 stops it from exiting while it has no clients.
  speech_server.argv = {"speech-dispatcher",
                        "--run-single",
                        "--timeout",
                        "0",
                        "--config-dir",
                        speech.string(),
                        "--communication-method",
                        "unix_socket",
                        "--socket-path",
                        socket.string()};
  speech_server.environment = home_.environment();
  speech_server.output_dir = home_.root();
  speech_server.name = "speech-dispatcher";
  speech_server_ = std::make_unique<ChildProcess>(std::move(speech_server));
  // The socket file is the sign of readiness; Orca is given the same path below.
  if (!speech_server_->started() ||
      !speech_server_->waitWhileRunning([&] { return std::filesystem::exists(socket); })) {
    error_ =
        "speech-dispatcher did not start: " + speech_server_->startError() + speech_server_->standardError();
    return;
  }

  const auto preferences = home_.root() / "orca";
  writeFile(preferences / "user-settings.conf", kOrcaSettings);
  writeFile(preferences / "orca-customizations.py", kOrcaCustomizations);
  const auto log = home_.root() / "orca.log";
  ChildProcess::Options orca;
  // A new process namespace holds only for children, hence --fork. --mount-proc gives Orca a /proc
  // that lists just its own namespace, and --kill-child ends Orca when unshare ends. For other
  // users `argv` starts empty and Orca runs directly.
  if (geteuid() == 0) orca.argv = {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child"};
  orca.argv.insert(orca.argv.end(),
                   {"orca", "--user-prefs=" + preferences.string(), "--debug-file=" + log.string()});
  orca.environment = desktop;
  // environment() turned the accessibility bridge on for the programs under test; Orca itself runs
  // without it. The locale is fixed because the greeting below is compared word for word, and
  // LANGUAGE could otherwise select a translation.
  orca.environment.set("SPEECHD_ADDRESS", "unix_socket:" + socket.string())
      .set("NO_AT_BRIDGE", "1")
      .set("LANG", "C.UTF-8")
      .unset("LANGUAGE");
  orca.output_dir = home_.root();
  orca.name = "orca";
  orca_ = std::make_unique<ChildProcess>(std::move(orca));
  // This has to exist before waitForSpeech(), which reads through it.
  speech_ = std::make_unique<SpeechLog>(log);
  if (!orca_->started() || !waitForSpeech("Screen reader on.", 0))
    error_ = "Orca did not start: " + orca_->startError() + orca_->standardError() + spokenSince(0);
}

// Pointers are null after a failed start. The members then go in reverse order of declaration: the
// bus, the display, and last the home, whose folder holds the programs' files.
ScreenReaderSession::~ScreenReaderSession() {
  if (orca_) orca_->stopAtOnce();
  for (auto* process : {&speech_server_, &window_manager_})
    if (*process) (*process)->stop();
}

Environment ScreenReaderSession::environment() const {
  Environment environment = x11Environment(home_, xvfb_);
  environment.unset("NO_AT_BRIDGE").set("DBUS_SESSION_BUS_ADDRESS", bus_ ? bus_->address() : "");
  return environment;
}

// Needs a session whose constructor got as far as Orca. The match is exact and the first one wins:
// with `from` 3, the same text at index 1 is passed over and one at 4 returns 4. To wait for a
// repeat, pass the index after the last match.
std::optional<std::size_t> ScreenReaderSession::waitForSpeech(const std::string& text, std::size_t from) {
  std::optional<std::size_t> found;
  orca_->waitWhileRunning([&] {
    const auto& said = speech_->utterances();
    for (std::size_t i = from; i < said.size() && !found; ++i)
      if (said[i] == text) found = i;
    return found.has_value();
  });
  return found;
}

// Works after an early failure too, when there is no log to read and the result is empty.
std::string ScreenReaderSession::spokenSince(std::size_t from) {
  std::string text;
  const auto& said = speech_ ? speech_->utterances() : std::vector<std::string>{};
  for (std::size_t i = from; i < said.size(); ++i) text += "  \"" + said[i] + "\"\n";
  return text;
}

}  // namespace tbtest
