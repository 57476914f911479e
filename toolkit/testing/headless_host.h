// A host for tests: the engine's calls on a fake clock, an offscreen surface, the engine's real messenger.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/testing/tb_host_testing.h"
#include "toolkit/foundation/color.h"
#include "toolkit/loop/fake_loop.h"
#include "toolkit/semantics/semantics_tree.h"
#include "toolkit/widgets/framework.h"

namespace tk::testing {

// The display refresh of the host: frames come at multiples of this while asked for.
inline constexpr Duration kFrameInterval{16667};

class HeadlessHost {
 public:
  struct Options {
    std::filesystem::path asset_dir{};  // the folder holding "assets/"
    Size size{1280, 720};
    double device_scale = 1;
    double text_scale = 1;       // the desktop's text scale, as the engine reports it
    bool capture_output = true;  // collect std::cout
  };

  // Attaches itself as the library's host and installs its fake clock as the UI loop. The destructor
  // delivers the messages still in flight, so handlers on its messenger must outlive it.
  explicit HeadlessHost(Options options);
  HeadlessHost() : HeadlessHost(Options{}) {}
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;
  ~HeadlessHost();

  FakeLoop& loop() { return loop_; }
  // (transfer none) the messenger that native plugins under test install their handlers on.
  TbMessenger* messenger() { return messenger_; }
  // (transfer full) a registrar for a native plugin under test, as the view would give it.
  TbPluginRegistrar* newRegistrar(const char* plugin_name);
  const std::filesystem::path& assetDir() const { return options_.asset_dir; }

  // A change of the desktop's text scale, as the engine reports it.
  void setTextScale(double text_scale);
  // The view is resized to `size` logical pixels, as the engine reports it; the next frame has that size.
  void setViewSize(Size size);
  // The cursor the library asked for last.
  TbCursor cursor() const { return cursor_; }

  // Makes `app` the root, as the library's entry does.
  void runApp(WidgetPtr app);
  // Moves the fake clock forward by `by`, drawing a frame at each refresh while frames are asked for.
  void pump(Duration by);
  // Pumps until no frame is asked for (at most `limit`).
  void settle(Duration limit = Duration{10000000});
  bool frameRequested() const { return frame_timer_ != 0; }
  // The part of the view the last frame repainted, as the library reported it; nothing for the whole view.
  const std::optional<std::vector<Rect>>& lastDamage() const { return last_damage_; }
  long framesDrawn() const;

  // Finders over the element tree, in tree order.
  std::vector<Element*> findAll(const std::function<bool(Element&)>& predicate) const;
  std::vector<Element*> findText(const std::string& text) const;
  std::vector<Element*> findKey(const std::string& key) const;
  template <class W>
  std::vector<Element*> findType() const {
    return findAll([](Element& e) { return dynamic_cast<const W*>(&e.widget()) != nullptr; });
  }
  // The element's rectangle in view coordinates.
  static Rect rectOf(const Element& element);

  // A press and release at the centre of `element` / at a point, then the tasks that follow.
  void tap(const Element& element);
  void tapAt(double x, double y);
  void pointer(TbPointerPhase phase, double x, double y);
  // The pointer moves to (x, y) with no button held, or leaves the view.
  void hover(double x, double y);
  void leave();
  bool key(TbKeyPhase phase, uint32_t keyval, uint32_t modifiers = 0, bool repeat = false);

  // One semantics update as the host received it.
  struct SemanticsUpdate {
    std::vector<SemanticsNode> nodes;
    std::vector<std::uint64_t> removed;
    std::vector<std::uint64_t> roots;
  };
  // The updates received since the last take, and the tree they add up to (as the engine keeps it).
  std::vector<SemanticsUpdate> takeSemanticsUpdates();
  const std::map<std::uint64_t, SemanticsNode>& semanticsNodes() const { return semantics_nodes_; }
  const std::vector<std::uint64_t>& semanticsRoots() const { return semantics_roots_; }
  // The nodes of the received tree with `name`, in reading order.
  std::vector<const SemanticsNode*> semanticsNamed(const std::string& name) const;
  // What the library asked to announce since the last take.
  std::vector<std::string> takeAnnouncements();

  // What the program printed on std::cout since the last take.
  std::string takeOutput();
  std::vector<std::string> takeOutputLines();

  // The last frame's pixel at logical (x, y), and the frame as a PNG file.
  Color pixel(double x, double y) const;
  void writePng(const std::filesystem::path& path) const;
  cairo_surface_t* surface() const { return surface_; }

 private:
  void scheduleFrame();
  void drawFrame();
  void receiveSemantics(const TbSemanticsUpdate& update);
  friend struct HostCalls;

  Options options_;
  FakeLoop loop_;
  TbMessenger* messenger_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
  TimerId frame_timer_ = 0;
  std::optional<std::vector<Rect>> last_damage_;
  TbCursor cursor_ = TB_CURSOR_DEFAULT;
  std::ostringstream captured_;
  std::streambuf* saved_cout_ = nullptr;
  std::vector<SemanticsUpdate> semantics_updates_;
  std::map<std::uint64_t, SemanticsNode> semantics_nodes_;
  std::vector<std::uint64_t> semantics_roots_;
  std::vector<std::string> announcements_;
};

}  // namespace tk::testing
