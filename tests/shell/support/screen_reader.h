// A desktop of the test's own with the screen reader a blind user runs: Xvfb, a session bus (on which the
// accessibility bus is activated), a small window manager, speech-dispatcher speaking into libao's null
// driver, and Orca with a private home, whose debug log says what it speaks, line by line as it speaks.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/shell/support/tokbell_launch.h"
#include "tests/support/child_process.h"
#include "tests/support/display_servers.h"

namespace tbtest {

// What Orca said, read from its debug log as the log grows.
class SpeechLog {
 public:
  explicit SpeechLog(std::filesystem::path path) : path_(std::move(path)) {}
  // Every utterance so far, oldest first.
  const std::vector<std::string>& utterances();

 private:
  std::filesystem::path path_;
  std::size_t read_ = 0;  // bytes of the log taken so far
  std::string partial_;   // a line not finished yet
  std::vector<std::string> utterances_;
};

class ScreenReaderSession {
 public:
  ScreenReaderSession();
  ScreenReaderSession(const ScreenReaderSession&) = delete;
  ScreenReaderSession& operator=(const ScreenReaderSession&) = delete;
  // Ends Orca, the speech server, the window manager, the bus and the display, in that order.
  ~ScreenReaderSession();

  // Whether everything runs and Orca has spoken its greeting; why not.
  bool started() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  const XvfbServer& xvfb() const { return xvfb_; }
  const TestHome& home() const { return home_; }
  // What a program on this desktop sees: its display, the session bus, the accessibility bridge on.
  Environment environment() const;

  // Everything said since Orca started.
  const std::vector<std::string>& spoken() { return speech_->utterances(); }
  // Waits until an utterance at index `from` or later equals `text`; its index, or nothing when the limit
  // passed or Orca ended first.
  std::optional<std::size_t> waitForSpeech(const std::string& text, std::size_t from);
  // What Orca said from index `from` on, one utterance a line, for failure messages.
  std::string spokenSince(std::size_t from);

 private:
  TestHome home_;
  XvfbServer xvfb_{"1280x800x24"};
  std::unique_ptr<SessionBus> bus_;
  std::unique_ptr<ChildProcess> window_manager_;
  std::unique_ptr<ChildProcess> speech_server_;
  std::unique_ptr<ChildProcess> orca_;
  std::unique_ptr<SpeechLog> speech_;
  std::string error_;
};

}  // namespace tbtest
