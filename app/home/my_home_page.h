// The home screen and its tap controller: the merit count, the woodblock, sounds, auto-tap and reset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/home/stale_loads.h"
#include "app/home/woodblock_bounce.h"
#include "plugins/audio/library/audio_player.h"
#include "plugins/preferences/library/preference_watch.h"
#include "toolkit/loop/ui_loop.h"
#include "toolkit/widgets/framework.h"

namespace tokbell {

inline constexpr const char* kKnockSound = "music/tokbell.mp3";
inline constexpr const char* kMantraSound = "music/the_great_compassion_mantra.mp3";
inline constexpr tk::Duration kAutoTapPeriod{2000000};

class MyHomePage : public tk::StatefulWidget {
 public:
  explicit MyHomePage(std::string title, tk::Key key = {})
      : tk::StatefulWidget(std::move(key)), title_(std::move(title)) {}
  std::unique_ptr<tk::State> createState() const override { return makeState(); }
  std::unique_ptr<tk::State> makeState() const;
  const std::string& title() const { return title_; }

 private:
  std::string title_;
};

class HomePageState : public tk::StateOf<MyHomePage> {
 public:
  HomePageState();

  void setUp() override;
  tk::WidgetPtr build(tk::BuildContext& context) override;

  // The controls' actions.
  void add();
  void stop();
  void toggleSound();
  void toggleAutoTap();
  void autoTapTick();
  void showResetDialog();
  void resetCredit();
  void openAboutPage();

  std::int64_t credit() const { return credit_; }
  BounceControl control() const { return control_; }
  bool mantraPlaying() const { return mantraPlaying_; }
  bool soundOn() const { return soundOn_; }
  bool autoTapOn() const { return autoTapTimer_.has_value(); }

 private:
  std::int64_t credit_ = 0;
  BounceControl control_ = BounceControl::stop;
  AudioPlayer tapPlayer_;
  // The looping chant needs no prompt start, so it buffers deeply and wakes the process rarely.
  AudioPlayer mantraPlayer_{OutputLatency::high, SoundRole::music};
  bool mantraPlaying_ = false;
  bool soundOn_ = true;
  std::optional<tk::TimerId> autoTapTimer_;
  // Another window's changes of what this screen shows, read back as they reach this one.
  PreferenceWatch creditWatch_;
  PreferenceWatch soundWatch_;
  // A new count is told to a screen reader after the user's own tap or a reset, not as it loads at start;
  // auto-tap's ticks would speak it every two seconds over everything else.
  bool countIsNews_ = false;
  // A reset and the sound button set what is shown before the store has the change.
  StaleLoads creditLoads_;
  StaleLoads soundLoads_;

  void loadCredit();
  void takeInSoundSwitch();
};

}  // namespace tokbell
