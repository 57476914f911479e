// A stand-in for one window of the program: the real store on the real file, driven by commands on standard
// input, one answer line each on standard output (the store's own diagnostics come on the same stream).
//
//   tap            add then load, as a tap does; answers "credit N"
//   taps N         N taps, each finished before the next; answers "credit N" for the last
//   sound on|off   answers "sound done"
//   reset          answers "reset done"
//   show           answers "credit N sound true|false"
//   quick N        N taps as the window makes them, none waiting for the disk; answers "credit N" for the
//                  last
//   forever        answers "tapping", then taps until killed
//   churn          answers "churning", then until killed: sound off, tap, sound on, reset, so the file
//                  grows and shrinks
// The first load happens at start and answers "loaded credit N" (or "loaded error: ...").
// At the end of input it answers "closing" and ends as the window does: the loop stops, then the store goes.
#include <iostream>
#include <sstream>
#include <string>

#include "app/data/credit_data.h"
#include "app/data/sound_data.h"
#include "plugins/path_provider/library/path_provider.h"
#include "plugins/preferences/library/preference_store.h"
#include "toolkit/loop/fake_loop.h"

namespace {

tk::FakeLoop loop;

template <class T>
std::string outcome(const tk::Future<T>& future) {
  std::string text = "error: never completed";
  future.listen([&text](const tk::Result<T>& result) {
    if (!result.ok()) {
      text = "error: " + result.error().message;
      return;
    }
    if constexpr (std::is_same_v<T, bool>) {
      text = result.value() ? "true" : "false";
    } else if constexpr (std::is_void_v<T>) {
      text = "done";
    } else {
      text = std::to_string(result.value());
    }
  });
  loop.runPending();
  return text;
}

std::string tap() {
  tokbell::CreditData::add();
  return "credit " + outcome(tokbell::CreditData::load());
}

}  // namespace

int main() {
  tk::installUiLoop(&loop);
  tokbell::PathProvider::registerWith();
  tokbell::PreferenceStore::registerWith();
  // Each outcome is worked out before its line starts: running the loop may print the store's diagnostics.
  const std::string loaded = outcome(tokbell::CreditData::load());
  std::cout << "loaded credit " << loaded << std::endl;

  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "tap") {
      std::cout << tap() << std::endl;
    } else if (command == "taps") {
      int count = 0;
      words >> count;
      std::string last = "credit none";
      for (int i = 0; i < count; ++i) last = tap();
      std::cout << last << std::endl;
    } else if (command == "sound") {
      std::string value;
      words >> value;
      const std::string set = outcome(tokbell::SoundData::set(value == "on"));
      std::cout << "sound " << set << std::endl;
    } else if (command == "reset") {
      const std::string removed = outcome(tokbell::CreditData::remove());
      std::cout << "reset " << removed << std::endl;
    } else if (command == "show") {
      const std::string credit = outcome(tokbell::CreditData::load());
      const std::string sound = outcome(tokbell::SoundData::load());
      std::cout << "credit " << credit << " sound " << sound << std::endl;
    } else if (command == "quick") {
      int count = 0;
      words >> count;
      std::string last = "none";
      for (int i = 0; i < count; ++i) {
        tokbell::CreditData::add();
        tokbell::CreditData::load().listen([&last](const tk::Result<std::int64_t>& shown) {
          last = shown.ok() ? std::to_string(shown.value()) : "error: " + shown.error().message;
        });
        loop.runReady();
      }
      std::cout << "credit " << last << std::endl;
    } else if (command == "forever") {
      std::cout << "tapping" << std::endl;
      for (;;) tap();
    } else if (command == "churn") {
      std::cout << "churning" << std::endl;
      for (;;) {
        outcome(tokbell::SoundData::set(false));
        tap();
        outcome(tokbell::SoundData::set(true));
        outcome(tokbell::CreditData::remove());
      }
    } else {
      std::cout << "unknown command: " << line << std::endl;
    }
  }
  loop.runReady();
  std::cout << "closing" << std::endl;
  tokbell::PreferenceStore::resetForTesting();
  return 0;
}
