// The about screen: four items in a row on the brand field, and one update prompt per visit at most.
#include "app/about.h"

#include "app/brand.h"
#include "app/util/shown_version.h"
#include "app/util/upgrade_util.h"
#include "plugins/link_opener/library/link_opener.h"
#include "plugins/version_source/library/version_source.h"
#include "tokbell/web_addresses.h"
#include "toolkit/gestures/mouse_region.h"
#include "toolkit/layout/align.h"
#include "toolkit/layout/decorated_box.h"
#include "toolkit/layout/flex.h"
#include "toolkit/layout/padding.h"
#include "toolkit/layout/sized_box.h"
#include "toolkit/layout/wrap.h"
#include "toolkit/material/app_bar.h"
#include "toolkit/material/buttons.h"
#include "toolkit/material/dialog.h"
#include "toolkit/material/ink_well.h"
#include "toolkit/material/navigator.h"
#include "toolkit/material/scaffold.h"
#include "toolkit/painting/svg_picture.h"
#include "toolkit/painting/text.h"
#include "toolkit/semantics/semantics.h"

namespace tokbell {

namespace {

// Picture and label side by side, 6 pixels apart; the label is left out while it is empty.
tk::WidgetPtr itemContent(const std::string& asset, const std::string& label) {
  // The list starts with the picture alone, so an empty label adds neither the gap nor the text
  // and leaves no blank space on the right. The version item is drawn this way until its text
  // arrives.
  std::vector<tk::WidgetPtr> parts{tk::make<tk::SvgPicture>(asset, 15, 15)};
  if (!label.empty()) {
    parts.push_back(tk::make<tk::SizedBox>(6, 0));
    parts.push_back(tk::make<tk::Text>(label, tk::TextStyle{.color = tk::kWhite}));
  }
  // 12 above and below make the press target taller than 44 at every text scale.
  return tk::make<tk::Padding>(
      tk::EdgeInsets::symmetric(10, 12),
      tk::make<tk::Row>(parts, tk::Flex::Options{.main_axis_alignment = tk::MainAxisAlignment::center,
                                                 .main_axis_size = tk::MainAxisSize::min}));
}

// An item that opens `url` on every press, under the hand pointer of links; the margin around it takes no
// presses.
tk::WidgetPtr linkItem(const std::string& asset, const std::string& label, const std::string& url,
                       const std::string& key) {
  // The closure keeps its own copy of the address, because it runs on a later press, long after
  // this function's reference parameter is gone.
  auto well = tk::make<tk::InkWell>(
      [url] { LinkOpener::openLink(url).reportFailure("open " + url); }, itemContent(asset, label),
      tk::InkStyle{.radius = 4, .color = tk::kWhite.withOpacity(0.2)}, tk::Key(key));
  // The margin is outside the ink well, which is why it takes no presses. Two neighbouring items
  // therefore have 24 pixels between their press targets.
  return tk::make<tk::Padding>(
      tk::EdgeInsets::all(12),
      tk::make<tk::Semantics>(tk::SemanticsProperties(tk::SemanticsRole::link),
                              tk::make<tk::MouseRegion>(tk::MouseCursor::click, well)));
}

class AboutPageState : public tk::StateOf<AboutPage> {
 public:
  void setUp() override {
    // Answers that arrive after the screen has closed are dropped.
    VersionSource::installedVersion().onValue(
        "read the installed version", whileMounted([this](const std::string& installed) {
          setState([&] { version_ = installed; });
          check_.emplace(UpgradeUtil::getLatestVersion());
          check_->latest().onValue("check for a newer version",
                                   whileMounted([this](const std::string& latest) { decide(latest); }));
        }));
  }

  tk::WidgetPtr build(tk::BuildContext&) override {
    auto title = tk::make<tk::Text>("关于", tk::TextStyle{.color = tk::kWhite});
    // The fish opens a web page, so it shows the links' hand.
    auto fish = tk::make<tk::MouseRegion>(
        tk::MouseCursor::click,
        tk::make<tk::IconButton>(
            "图标来源", tk::make<tk::SvgPicture>("assets/icon/fish/fish.svg", 50, 50), 50,
            [] {
              LinkOpener::openLink(kIconAttributionUrl)
                  .reportFailure(std::string("open ") + kIconAttributionUrl);
            },
            tk::Key("fish-button"), tk::SemanticsRole::link));
    auto bar = tk::make<tk::AppBar>(
        tk::AppBar::Slots{.leading = tk::backButton(tk::kWhite), .title = title, .actions = {fish}});

    // On a narrow window the items go on in a second run instead of being clipped.
    auto items = tk::make<tk::Wrap>(std::vector<tk::WidgetPtr>{
        linkItem("assets/svg/about.svg", "隐私政策", kPrivacyPolicyUrl, "privacy-item"),
        linkItem("assets/svg/official.svg", "产品官网", kProductWebsiteUrl, "product-item"),
        linkItem("assets/svg/official.svg", "作者官网", kAuthorWebsiteUrl, "author-item"),
        tk::make<tk::Padding>(
            tk::EdgeInsets::all(12),
            tk::make<tk::Semantics>(tk::SemanticsProperties(tk::SemanticsRole::label,
                                                            version_.empty() ? "版本" : "版本 " + version_),
                                    itemContent("assets/svg/version.svg", version_)),
            tk::Key("version-item"))});
    auto body = tk::make<tk::ColoredBox>(brandRed, tk::make<tk::Center>(items));
    return tk::make<tk::Scaffold>(tk::Scaffold::Slots{.app_bar = bar, .body = body});
  }

 private:
  void dispose() override {
    // A closed screen's check ends here, connection and all, rather than running on for no one.
    check_.reset();
  }

  void decide(const std::string& latest) {
    if (latest == version_ || latest.empty() || prompted_) return;
    prompted_ = true;
    tk::BuildContext& about = context();
    tk::showDialog(
        about, tk::make<tk::AlertDialog>("升级提示", "有最新版本 v" + shownVersion(latest),
                                         std::vector<tk::WidgetPtr>{tk::make<tk::TextButton>(
                                             "确认升级",
                                             [&about] {
                                               LinkOpener::openLink(kProductWebsiteUrl)
                                                   .reportFailure(std::string("open ") + kProductWebsiteUrl);
                                               tk::Navigator::of(about).pop();
                                             },
                                             tk::Key("upgrade-confirm"))},
                                         tk::Key()));
  }

  std::string version_;
  bool prompted_ = false;
  std::optional<LatestVersionCheck> check_;
};

}  // namespace

std::unique_ptr<tk::State> AboutPage::makeState() const {
  return std::make_unique<AboutPageState>();
}

}  // namespace tokbell
