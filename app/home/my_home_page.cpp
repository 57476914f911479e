// Taps go to the store, the woodblock and the players without waiting for any of them.
#include "app/home/my_home_page.h"

#include "app/brand.h"
#include "app/data/credit_data.h"
#include "app/data/sound_data.h"
#include "toolkit/gestures/tap_region.h"
#include "toolkit/layout/align.h"
#include "toolkit/layout/decorated_box.h"
#include "toolkit/layout/flex.h"
#include "toolkit/layout/padding.h"
#include "toolkit/material/app_bar.h"
#include "toolkit/material/buttons.h"
#include "toolkit/material/dialog.h"
#include "toolkit/material/ink_well.h"
#include "toolkit/material/navigator.h"
#include "toolkit/material/scaffold.h"
#include "toolkit/material/scaffold_messenger.h"
#include "toolkit/material/tooltip.h"
#include "toolkit/painting/svg_picture.h"
#include "toolkit/painting/text.h"
#include "toolkit/semantics/semantics.h"

namespace tokbell {

namespace {

// Presses change the store, the players and this screen's fields side by side, and a rebuild shows
// the fields. setUp() must come first: it gives the players their sources and starts the first
// loads and the two watches. A tap goes through add(), which takes the shown count from the store,
// while a reset and the sound button set the field first and mark the loads under way as stale.
// Auto-tap is a timer that calls the same add(). build() hands control_ to the woodblock and ties
// each button to its method.
constexpr tk::Color kMeritColor{0xFFFAEBD7};
constexpr double kMeritStripHeight = 20;

// The margin around each square: it makes the press target 45 by 45 around the 31-pixel square.
constexpr double kSquareMargin = 7;

// A white square holding a 15x15 picture; the square and its margin take the press, the ink covers the
// square only. The picture says nothing to a screen reader, so `semantics` names the button; its tooltip
// shows the name.
tk::WidgetPtr squareButton(const std::string& asset, std::function<void()> on_tap, const std::string& key,
                           tk::SemanticsProperties semantics) {
  // The picture's 15 and 8 on each side give the 31-pixel square, and kSquareMargin's 7 on each
  // side give 45.
  auto square = tk::make<tk::DecoratedBox>(
      tk::BoxDecoration{.color = tk::kWhite, .border_color = tk::kWhite, .border_width = 1, .radius = 4},
      tk::make<tk::Padding>(tk::EdgeInsets::all(8), tk::make<tk::SvgPicture>(asset, 15, 15)));
  // Copied out before the move below: the order in which call arguments are evaluated is not
  // fixed, so semantics.name could already be empty when the tooltip reads it.
  const std::string name = semantics.name;
  return tk::make<tk::Semantics>(
      std::move(semantics),
      tk::make<tk::Tooltip>(
          name, tk::make<tk::InkWell>(
                    std::move(on_tap), tk::make<tk::Padding>(tk::EdgeInsets::all(kSquareMargin), square),
                    tk::InkStyle{.radius = 4, .inset = tk::EdgeInsets::all(kSquareMargin)}, tk::Key(key))));
}

tk::SemanticsProperties button(std::string name) {
  return tk::SemanticsProperties(tk::SemanticsRole::button, std::move(name));
}

tk::SemanticsProperties toggle(std::string name, std::function<bool()> checked) {
  return tk::SemanticsProperties(tk::SemanticsRole::toggleButton, std::move(name))
      .checkedWhen(std::move(checked));
}

}  // namespace

std::unique_ptr<tk::State> MyHomePage::makeState() const {
  return std::make_unique<HomePageState>();
}

HomePageState::HomePageState() = default;

// Nothing here is waited for, so the screen first shows 0 and sound on, the fields' starting
// values, until the loads come in.
void HomePageState::setUp() {
  tapPlayer_.setSource(kKnockSound).reportFailure("load the knock");
  mantraPlayer_.setSource(kMantraSound).reportFailure("load the chant");
  mantraPlayer_.setReleaseMode(ReleaseMode::loop).reportFailure("loop the chant");
  loadCredit();
  SoundData::load().onValue("load the sound switch", soundLoads_.unlessSetSince<bool>([this](bool value) {
    setState([&] { soundOn_ = value; });
  }));
  creditWatch_ = CreditData::watch([this] { loadCredit(); });
  soundWatch_ = SoundData::watch([this] { takeInSoundSwitch(); });
}

// Run at start, after each tap and when another window changes the count. Each load remembers how
// many settings the screen had made when it started. If a load of 7 is under way when a reset
// raises that number from 0 to 1, the 7 is dropped and the 0 stays.
void HomePageState::loadCredit() {
  CreditData::load().onValue("load the merit count",
                             creditLoads_.unlessSetSince<std::int64_t>(
                                 [this](std::int64_t value) { setState([&] { credit_ = value; }); }));
}

void HomePageState::takeInSoundSwitch() {
  SoundData::load().onValue("load the sound switch", soundLoads_.unlessSetSince<bool>([this](bool value) {
    // Worked out before soundOn_ is overwritten, and true only for a change from on to off. A
    // change to on starts no sound by itself; the next tap does.
    const bool silenced = soundOn_ && !value;
    setState([&] { soundOn_ = value; });
    // Switched off in another window: what plays here stops as it would for the switch here.
    if (silenced) stop();
  }));
}

// The count shown is read back rather than raised here, so it takes in what other windows added.
// The load has to start after the store's add, or it could give the count from before this tap.
void HomePageState::add() {
  CreditData::add().reportFailure("add a merit");
  loadCredit();
  // Setting the same value again still bounces: the woodblock starts over at every update it gets,
  // not at a change of value.
  setState([&] { control_ = BounceControl::playFromStart; });
  // With the sound off, a tap still counts and bounces.
  if (!soundOn_) return;
  tapPlayer_.resume().reportFailure("play the knock");
  // The knock is played at every tap, but the looping chant is started only when it is not running
  // yet; stop() clears the flag so that the next tap with sound starts it again.
  if (!mantraPlaying_) {
    mantraPlayer_.resume().reportFailure("play the chant");
    setState([&] { mantraPlaying_ = true; });
  }
}

// Silences both players and nothing else: a running auto-tap goes on counting.
void HomePageState::stop() {
  tapPlayer_.stop().reportFailure("stop the knock");
  mantraPlayer_.stop().reportFailure("stop the chant");
  mantraPlaying_ = false;
}

void HomePageState::toggleSound() {
  // Comes before the store has the new value: a load already under way would bring back the old
  // one and flip the button again.
  soundLoads_.setHere();
  // Flipped first, because the line after stores soundOn_ as it now stands.
  setState([&] { soundOn_ = !soundOn_; });
  SoundData::set(soundOn_).reportFailure("store the sound switch");
  if (!soundOn_) stop();
}

// The timer's presence is the on state, which autoTapOn() reports to the semantics.
void HomePageState::toggleAutoTap() {
  auto& messenger = tk::ScaffoldMessenger::of(context());
  if (!autoTapTimer_) {
    messenger.showSnackBar("已开启自动Tokbell");
    autoTapTimer_ = tk::uiLoop().startTimer(kAutoTapPeriod, tk::Repeat::periodic, [this] { autoTapTick(); });
    return;
  }
  messenger.showSnackBar("已关闭自动Tokbell");
  // Ends the chant even if the user's own tap started it.
  stop();
  // Cancelled while the id is still held; the reset after it makes the next press start a new
  // timer.
  tk::uiLoop().cancelTimer(*autoTapTimer_);
  autoTapTimer_.reset();
}

void HomePageState::autoTapTick() {
  // Cleared before add(), so the rebuild with the new count is not announced. It stays cleared
  // until a press on the woodblock or a reset sets it.
  countIsNews_ = false;
  setState([&] { control_ = BounceControl::playFromStart; });
  add();
}

void HomePageState::showResetDialog() {
  tk::BuildContext& home = context();
  tk::showDialog(home,
                 tk::make<tk::AlertDialog>(
                     "重置", "您确定要重置功德吗?",
                     std::vector<tk::WidgetPtr>{
                         tk::make<tk::TextButton>(
                             "取消", [&home] { tk::Navigator::of(home).pop(); }, tk::Key("reset-cancel")),
                         tk::make<tk::TextButton>(
                             "确定", [this] { resetCredit(); }, tk::Key("reset-confirm"))}));
}

// Only for the dialog's confirm button: it ends by popping the top route, which without the dialog
// would be another one. The 0 is shown at once, without waiting for the store.
void HomePageState::resetCredit() {
  CreditData::remove().reportFailure("reset the merit count");
  countIsNews_ = true;
  creditLoads_.setHere();
  setState([&] { credit_ = 0; });
  tk::Navigator::of(context()).pop();
}

void HomePageState::openAboutPage() {
  tk::Navigator::of(context()).pushNamed(kAboutRoute);
}

// Draws from credit_, control_, soundOn_ and countIsNews_, so a change to one of these needs
// setState to be seen. The auto-tap timer and mantraPlaying_ are not drawn.
tk::WidgetPtr HomePageState::build(tk::BuildContext&) {
  auto title = tk::make<tk::Text>(widget().title(), tk::TextStyle{.color = tk::kWhite});
  auto merit = tk::make<tk::Padding>(
      tk::EdgeInsets::only(16, 0, 16, 0),
      // The font's line box is taller than the strip; centred, the glyphs sit clear of both edges.
      tk::make<tk::Align>(
          tk::Alignment::centerLeft(),
          tk::make<tk::Semantics>(
              tk::SemanticsProperties(tk::SemanticsRole::label)
                  .announcingChanges(countIsNews_ ? tk::Announce::onceSettled : tk::Announce::never),
              tk::make<tk::Text>("当前功德: " + std::to_string(credit_),
                                 tk::TextStyle{.size = 16.0, .weight = 700, .color = kMeritColor},
                                 tk::Key("merit"))),
          tk::Key(), tk::VerticalOverflow::keep));
  auto bar = tk::make<tk::AppBar>(
      tk::AppBar::Slots{.title = title, .bottom = merit, .bottom_height = kMeritStripHeight});

  // Struck like a percussion instrument: it sounds as the pointer goes down, not on release.
  auto woodblock = tk::make<tk::Semantics>(
      tk::SemanticsProperties(tk::SemanticsRole::button, "木鱼").performing(TB_SEMANTICS_ACTION_TAP),
      tk::gestureDetector(
          [this] {
            // Set here and not in add(), which auto-tap's ticks share and which therefore cannot
            // tell whose tap it is.
            countIsNews_ = true;
            add();
          },
          tk::make<WoodblockBounce>(control_), tk::Key("woodblock-tap"), tk::Focusable::autofocus,
          tk::TapTrigger::press));
  auto body = tk::make<tk::ColoredBox>(brandRed, tk::make<tk::Center>(woodblock), tk::Key("home-body"));

  auto buttons = tk::make<tk::Row>(
      std::vector<tk::WidgetPtr>{
          squareButton(
              "assets/svg/reset.svg", [this] { showResetDialog(); }, "reset-button", button("重置功德")),
          // Auto-tap rebuilds nothing, so its state is read when the semantics are.
          squareButton(
              "assets/svg/loop.svg", [this] { toggleAutoTap(); }, "loop-button",
              toggle("自动Tokbell", [this] { return autoTapOn(); })),
          squareButton(
              soundOn_ ? "assets/svg/sound.svg" : "assets/svg/mute.svg", [this] { toggleSound(); },
              "sound-button", toggle("声音", [this] { return soundOn(); })),
          squareButton(
              "assets/svg/about.svg", [this] { openAboutPage(); }, "about-button", button("关于"))},
      tk::Flex::Options{.main_axis_alignment = tk::MainAxisAlignment::end,
                        .main_axis_size = tk::MainAxisSize::min});

  return tk::make<tk::Scaffold>(tk::Scaffold::Slots{.app_bar = bar, .body = body, .floating = buttons});
}

}  // namespace tokbell
