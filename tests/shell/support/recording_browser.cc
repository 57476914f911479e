// Only the data home's applications folder and the desktop's own folders are searched, so no browser of the
// machine can be chosen instead.
#include "tests/shell/support/recording_browser.h"

#include <fstream>

#include "tests/support/temp_dir.h"

namespace tbtest {

RecordingBrowser::RecordingBrowser(const TestHome& home)
    : desktop_(home.root() / "desktop"), opened_(desktop_ / "opened.txt") {
  const auto applications = home.dataHome() / "applications";
  for (const auto& folder :
       {applications, desktop_ / "config", desktop_ / "system-data", desktop_ / "system-config"})
    std::filesystem::create_directories(folder);
  const auto script = desktop_ / "record-address";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << opened_.string() << "\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::ofstream(applications / "tokbell-recorder.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=\"" << script.string()
      << "\" %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\nNoDisplay=true\n";
  std::ofstream(desktop_ / "config/mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=tokbell-recorder.desktop\n"
         "x-scheme-handler/http=tokbell-recorder.desktop\n";
}

void RecordingBrowser::configure(Environment& environment) const {
  environment.set("XDG_DATA_DIRS", (desktop_ / "system-data").string())
      .set("XDG_CONFIG_HOME", (desktop_ / "config").string())
      .set("XDG_CONFIG_DIRS", (desktop_ / "system-config").string())
      .set("XDG_CURRENT_DESKTOP", "tokbell-test");
}

std::vector<std::string> RecordingBrowser::opened() const {
  // A line still being written is not an address yet.
  const std::string text = readFile(opened_);
  std::vector<std::string> lines = splitLines(text);
  if (!text.empty() && text.back() != '\n') lines.pop_back();
  return lines;
}

}  // namespace tbtest
