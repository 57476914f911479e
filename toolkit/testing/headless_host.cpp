// The host's calls mapped onto the fake clock, and frames drawn into an image surface.
#include "toolkit/testing/headless_host.h"

#include <cmath>
#include <iostream>
#include <utility>

#include "toolkit/binding/widgets_binding.h"
#include "toolkit/host/host.h"
#include "toolkit/painting/text.h"

namespace tk::testing {

// The C side of the host: static functions whose signatures fit the slots of TbHostApi. The host
// comes back as the void pointer that the constructor put first in that table, and self() casts it
// to HeadlessHost. Tasks and timers land on the fake loop, so they run only as a test drives it.
// The struct is a friend of HeadlessHost and stands outside the unnamed namespace, because the
// friend declaration names it in tk::testing.
struct HostCalls {
  static HeadlessHost* self(void* host) { return static_cast<HeadlessHost*>(host); }

  static void postTask(void* host, TbTaskFn fn, void* data) {
    self(host)->loop().post([fn, data] { fn(data); });
  }

  struct TimerData {
    TbTaskFn fn;
    void* data;
    TbTaskFn destroy;
    ~TimerData() {
      if (destroy) destroy(data);
    }
  };

  static uint64_t startTimer(void* host, int64_t delay_us, int periodic, TbTaskFn fn, void* data,
                             TbTaskFn destroy) {
    auto timer = std::make_shared<TimerData>(TimerData{fn, data, destroy});
    return self(host)->loop().startTimer(Duration{delay_us}, periodic ? Repeat::periodic : Repeat::once,
                                         [timer] { timer->fn(timer->data); });
  }

  static void cancelTimer(void* host, uint64_t id) { self(host)->loop().cancelTimer(id); }
  static int64_t nowUs(void* host) { return self(host)->loop().now().count(); }

  static void sendMessage(void* host, const char* channel, const uint8_t* message, size_t size,
                          TbReplyFn reply, void* user_data) {
    // g_bytes_new copies the payload, so the caller's buffer need not outlive this call; g_autoptr
    // drops the local reference on return.
    g_autoptr(GBytes) bytes = g_bytes_new(message, size);
    tb_testing_messenger_send(self(host)->messenger(), channel, bytes, reply, user_data);
  }

  // Points into options_.asset_dir, so the string lives as long as the host does.
  static const char* assetDir(void* host) { return self(host)->assetDir().c_str(); }
  static void scheduleFrame(void* host) { self(host)->scheduleFrame(); }
  static void updateSemantics(void* host, const TbSemanticsUpdate* update) {
    self(host)->receiveSemantics(*update);
  }
  static void announce(void* host, const char* message) { self(host)->announcements_.push_back(message); }

  static void setCursor(void* host, TbCursor cursor) { self(host)->cursor_ = cursor; }
};

namespace {
void postFromMessenger(void* poster, TbTaskFn fn, void* data) {
  HostCalls::postTask(poster, fn, data);
}
}  // namespace

// The messenger exists before the host is attached, since sendMessage hands it to the engine's
// calls. The binding is touched only once the host and the loop are in place, and the text scale
// is set after the reset. The entries of `api` are positional and must keep the field order of
// TbHostApi.
HeadlessHost::HeadlessHost(Options options) : options_(std::move(options)) {
  messenger_ = tb_testing_messenger_new(postFromMessenger, this);
  const TbHostApi api{this,
                      HostCalls::scheduleFrame,
                      HostCalls::postTask,
                      HostCalls::startTimer,
                      HostCalls::cancelTimer,
                      HostCalls::nowUs,
                      HostCalls::sendMessage,
                      HostCalls::assetDir,
                      HostCalls::updateSemantics,
                      HostCalls::announce,
                      HostCalls::setCursor};
  attachHost(&api);
  installUiLoop(&loop_);
  WidgetsBinding::resetForTesting();
  WidgetsBinding::instance().setTextScale(options_.text_scale);
  if (options_.capture_output) saved_cout_ = std::cout.rdbuf(captured_.rdbuf());
}

// Takes things down against the order of construction: the binding goes first, while the loop, the
// host and the messenger can still serve it.
HeadlessHost::~HeadlessHost() {
  WidgetsBinding::resetForTesting();
  // What the torn-down tree said on its way out (a player's release, say) is answered while the loop lives.
  loop_.runPending();
  // std::cout must get its own buffer back before captured_ is destroyed, or later output would go
  // to a dead buffer. saved_cout_ is null when nothing was captured.
  if (saved_cout_) std::cout.rdbuf(saved_cout_);
  installUiLoop(nullptr);
  detachHost();
  g_clear_object(&messenger_);
  if (surface_) cairo_surface_destroy(surface_);
}

TbPluginRegistrar* HeadlessHost::newRegistrar(const char* plugin_name) {
  return tb_testing_plugin_registrar_new(plugin_name, messenger_, options_.asset_dir.c_str());
}

void HeadlessHost::setTextScale(double text_scale) {
  WidgetsBinding::instance().setTextScale(text_scale);
}

// Dropping the surface makes the next drawFrame create one of the new size and repaint it whole.
// Until then pixel() answers transparent.
void HeadlessHost::setViewSize(Size size) {
  options_.size = size;
  if (surface_) cairo_surface_destroy(std::exchange(surface_, nullptr));
  WidgetsBinding::instance().setViewMetrics(size, options_.device_scale);
}

void HeadlessHost::runApp(WidgetPtr app) {
  WidgetsBinding::ensureInitialized().attachRootWidget(std::move(app));
}

// A non-zero frame_timer_ means that a frame is already booked, so further requests before it fold
// into that one.
void HeadlessHost::scheduleFrame() {
  if (frame_timer_) return;
  // The next display refresh after now.
  const auto now = loop_.now().count();
  // Rounds up to the next multiple, strictly after now: at 20000 µs, 20000 / 16667 is 1, so the
  // frame comes at 33334, 13334 µs away. Exactly on a refresh, the wait is a full interval, never
  // zero.
  const auto next = (now / kFrameInterval.count() + 1) * kFrameInterval.count();
  frame_timer_ = loop_.startTimer(Duration{next - now}, Repeat::once, [this] {
    // Cleared before drawing, so a request made during the frame books the next refresh instead of
    // being swallowed by the check above.
    frame_timer_ = 0;
    drawFrame();
  });
}

void HeadlessHost::drawFrame() {
  // Rounded up so that a fractional edge still has a pixel: 101 logical pixels at scale 1.5 need
  // 152.
  const int width = static_cast<int>(std::ceil(options_.size.width * options_.device_scale));
  const int height = static_cast<int>(std::ceil(options_.size.height * options_.device_scale));
  const bool fresh = !surface_;
  if (fresh) surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  auto& binding = WidgetsBinding::instance();
  // Like the engine's view: only the damaged part is repainted, over the pixels of the frames before.
  auto damage = binding.prepareFrame(options_.size, options_.device_scale, loop_.now());
  // A new surface holds no earlier pixels to keep, so the reported damage is dropped and the whole
  // view painted.
  if (fresh) damage.reset();
  last_damage_ = damage;
  cairo_t* cr = cairo_create(surface_);
  cairo_scale(cr, options_.device_scale, options_.device_scale);
  // The rectangles are logical, as the scale is already applied. A list that is present but empty
  // clips everything away, so the old pixels stay.
  if (damage) {
    for (const Rect& rect : *damage) cairo_rectangle(cr, rect.left, rect.top, rect.width, rect.height);
    cairo_clip(cr);
  }
  // White goes under the damaged part first, within the clip, so the old pixels there do not show
  // through and the frame stays opaque, as pixel() relies on.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  binding.drawFrame(cr, options_.size, options_.device_scale, loop_.now());
  cairo_destroy(cr);
  // pixel() reads the surface's memory directly, so pending drawing has to be written out first.
  cairo_surface_flush(surface_);
}

void HeadlessHost::pump(Duration by) {
  loop_.advance(by);
}

// Steps one refresh at a time, so an endless animation stops at the limit with frameRequested()
// still true. The time is checked before each step, so the last may overshoot: the default
// 10000000 µs allows 600 steps, ending at 10000200.
void HeadlessHost::settle(Duration limit) {
  const TimePoint end = loop_.now() + limit;
  while (frameRequested() && loop_.now() < end) pump(kFrameInterval);
}

long HeadlessHost::framesDrawn() const {
  return WidgetsBinding::instance().frames().framesDrawn();
}

// Parents come before their children, and the walk goes on below a match, so nested matches are
// all returned. Without a root the result is empty.
std::vector<Element*> HeadlessHost::findAll(const std::function<bool(Element&)>& predicate) const {
  std::vector<Element*> found;
  std::function<void(Element&)> visit = [&](Element& element) {
    if (predicate(element)) found.push_back(&element);
    element.visitChildren(visit);
  };
  if (Element* root = WidgetsBinding::instance().rootElement()) visit(*root);
  return found;
}

// Matches the whole string on RawText elements only; a part of a text finds nothing.
std::vector<Element*> HeadlessHost::findText(const std::string& text) const {
  return findAll([&](Element& e) {
    auto* raw = dynamic_cast<const RawText*>(&e.widget());
    return raw && raw->text() == text;
  });
}

std::vector<Element*> HeadlessHost::findKey(const std::string& key) const {
  return findAll([&](Element& e) { return e.widget().key().value() == key; });
}

Rect HeadlessHost::rectOf(const Element& element) {
  const Offset at = element.globalOffset();
  return {at.x, at.y, element.size().width, element.size().height};
}

void HeadlessHost::pointer(TbPointerPhase phase, double x, double y) {
  const TbPointerEvent event{phase, x, y, 1};
  WidgetsBinding::instance().handlePointer(event);
  loop_.runPending();
}

void HeadlessHost::hover(double x, double y) {
  const TbPointerEvent event{TB_POINTER_MOVE, x, y, 0};
  WidgetsBinding::instance().handlePointer(event);
  loop_.runPending();
}

void HeadlessHost::leave() {
  const TbPointerEvent event{TB_POINTER_CANCEL, -1, -1, 0};
  WidgetsBinding::instance().handlePointer(event);
  loop_.runPending();
}

// The result is the binding's answer to the event itself, taken before the tasks that follow it
// run.
bool HeadlessHost::key(TbKeyPhase phase, uint32_t keyval, uint32_t modifiers, bool repeat) {
  const TbKeyEvent event{phase, keyval, modifiers, repeat ? 1 : 0};
  const bool used = WidgetsBinding::instance().handleKey(event);
  loop_.runPending();
  return used;
}

void HeadlessHost::tap(const Element& element) {
  const Offset center = rectOf(element).center();
  tapAt(center.x, center.y);
}

// Each phase runs its pending tasks, so what the press set off has happened before the release.
// Both go to the same point, even if the press moved the element.
void HeadlessHost::tapAt(double x, double y) {
  pointer(TB_POINTER_DOWN, x, y);
  pointer(TB_POINTER_UP, x, y);
}

// Merges an update into the kept tree: nodes are added or overwritten by id, then the removed ones
// erased, so an id in both lists ends up absent. Everything is copied out of the caller's arrays.
// `announce` keeps its default, as the host is told only the live state bit.
void HeadlessHost::receiveSemantics(const TbSemanticsUpdate& update) {
  SemanticsUpdate copy;
  for (std::size_t i = 0; i < update.node_count; ++i) {
    const TbSemanticsNode& in = update.nodes[i];
    SemanticsNode node{in.id,
                       static_cast<SemanticsRole>(in.role),
                       in.name,
                       in.description,
                       in.states,
                       in.action,
                       Rect{in.x, in.y, in.width, in.height},
                       {in.children, in.children + in.child_count}};
    semantics_nodes_[node.id] = node;
    copy.nodes.push_back(std::move(node));
  }
  copy.removed.assign(update.removed, update.removed + update.removed_count);
  for (std::uint64_t id : copy.removed) semantics_nodes_.erase(id);
  copy.roots.assign(update.roots, update.roots + update.root_count);
  // Roots are replaced, not merged, so each update has to carry the complete list.
  semantics_roots_ = copy.roots;
  semantics_updates_.push_back(std::move(copy));
}

std::vector<HeadlessHost::SemanticsUpdate> HeadlessHost::takeSemanticsUpdates() {
  return std::exchange(semantics_updates_, {});
}

// Walks from the roots, because the map is ordered by id, not by reading order. Nodes that are
// kept but hang below no root, such as those of a route covered by a page, are not found. The
// pointers lead into semantics_nodes_ and hold until an update removes the node.
std::vector<const SemanticsNode*> HeadlessHost::semanticsNamed(const std::string& name) const {
  std::vector<const SemanticsNode*> found;
  std::function<void(std::uint64_t)> visit = [&](std::uint64_t id) {
    auto node = semantics_nodes_.find(id);
    if (node == semantics_nodes_.end()) return;
    if (node->second.name == name) found.push_back(&node->second);
    for (std::uint64_t child : node->second.children) visit(child);
  };
  for (std::uint64_t root : semantics_roots_) visit(root);
  return found;
}

std::vector<std::string> HeadlessHost::takeAnnouncements() {
  return std::exchange(announcements_, {});
}

std::string HeadlessHost::takeOutput() {
  std::string text = captured_.str();
  captured_.str("");
  return text;
}

// Consumes the output like takeOutput(). A final newline adds no empty line, but blank lines
// within count: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> HeadlessHost::takeOutputLines() {
  std::vector<std::string> lines;
  std::istringstream in(takeOutput());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Reads one device pixel, truncating the scaled point: x = 10.5 at scale 2 is column 21. Rows are
// `stride` bytes apart, which may be more than four times the width. The point must lie within the
// view.
Color HeadlessHost::pixel(double x, double y) const {
  if (!surface_) return kTransparent;
  const int px = static_cast<int>(x * options_.device_scale),
            py = static_cast<int>(y * options_.device_scale);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  const auto value = *reinterpret_cast<const uint32_t*>(data + py * stride + px * 4);
  return Color{value};  // opaque frames: premultiplied equals straight ARGB
}

void HeadlessHost::writePng(const std::filesystem::path& path) const {
  if (surface_) cairo_surface_write_to_png(surface_, path.c_str());
}

}  // namespace tk::testing
