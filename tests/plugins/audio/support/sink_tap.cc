// Emission hooks see the handoffs of every fakesink, without reaching into the plugin's pipelines.
#include "tests/plugins/audio/support/sink_tap.h"

#include <cassert>

namespace tbtest::audio {

namespace {

GType fakeSinkType() {
  GstElementFactory* factory = gst_element_factory_find("fakesink");
  assert(factory && "no fakesink: GStreamer's core elements are not installed");
  // The element type is known only once the plugin providing it is loaded. Loading returns a
  // reference of its own, so both are released.
  auto* loaded = GST_ELEMENT_FACTORY(gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory)));
  const GType type = gst_element_factory_get_element_type(loaded);
  gst_object_unref(loaded);
  gst_object_unref(factory);
  return type;
}

// The name of the top-level bin holding `element`: the plugin names each pipeline after its player.
std::string pipelineName(GstElement* element) {
  // Climbs with one reference held at a time: each parent comes with its own, and the child's is
  // dropped after that. A sink nested in bins inside pipeline "p2" gives "p2".
  GstObject* top = GST_OBJECT(gst_object_ref(element));
  while (GstObject* parent = gst_object_get_parent(top)) {
    gst_object_unref(top);
    top = parent;
  }
  g_autofree gchar* name = gst_object_get_name(top);
  gst_object_unref(top);
  return name ? name : "";
}

GstClockTime runningTime(GstPad* pad, GstClockTime pts) {
  // The pad keeps its latest segment event, which maps a buffer's position to the pipeline's
  // timeline. At normal rate, with a segment starting at 0 and a base of 2 s, position 0.5 s gives
  // 2.5 s. The parsed segment belongs to the event, so the event must live until the conversion is
  // done.
  g_autoptr(GstEvent) event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
  if (!event || !GST_CLOCK_TIME_IS_VALID(pts)) return GST_CLOCK_TIME_NONE;
  const GstSegment* segment = nullptr;
  gst_event_parse_segment(event, &segment);
  return gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts);
}

}  // namespace

SinkTap::SinkTap() {
  const GType type = fakeSinkType();
  // The class's signals exist only once the class is initialised, which the first fakesink would do.
  fake_sink_class_ = g_type_class_ref(type);
  handoff_signal_ = g_signal_lookup("handoff", type);
  // Detail 0 hooks every emission, also from sinks created later.
  handoff_hook_ = g_signal_add_emission_hook(handoff_signal_, 0, handoff_hook_cb, this, nullptr);
}

SinkTap::~SinkTap() {
  // The hook goes first, while the class reference still keeps its signal registered.
  g_signal_remove_emission_hook(handoff_signal_, handoff_hook_);
  g_type_class_unref(fake_sink_class_);
}

gboolean SinkTap::handoff_hook_cb(GSignalInvocationHint*, guint count, const GValue* values, gpointer self) {
  // The values are the emitting sink, the buffer and the pad, in that order.
  if (count >= 3) {
    static_cast<SinkTap*>(self)->record(GST_ELEMENT(g_value_get_object(&values[0])),
                                        GST_BUFFER(g_value_get_boxed(&values[1])),
                                        GST_PAD(g_value_get_object(&values[2])));
  }
  return TRUE;  // stay installed
}

void SinkTap::record(GstElement* sink, GstBuffer* buffer, GstPad* pad) {
  const std::string player = pipelineName(sink);
  RenderedBuffer seen{GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer),
                      runningTime(pad, GST_BUFFER_PTS(buffer)), g_get_monotonic_time()};
  {
    // The name and running time are worked out before locking, so the streaming thread holds the
    // lock only for the append.
    std::lock_guard lock(mutex_);
    rendered_[player].push_back(seen);
  }
  // Comes after the unlock, so a woken waiter finds the new entry.
  g_main_context_wakeup(nullptr);
}

std::vector<RenderedBuffer> SinkTap::rendered(const std::string& player_id) const {
  std::lock_guard lock(mutex_);
  auto found = rendered_.find(player_id);
  // A copy, since streaming threads may append once the lock is released; an unknown player gives
  // an empty list.
  return found == rendered_.end() ? std::vector<RenderedBuffer>{} : found->second;
}

std::size_t SinkTap::renderedCount(const std::string& player_id) const {
  std::lock_guard lock(mutex_);
  auto found = rendered_.find(player_id);
  return found == rendered_.end() ? 0 : found->second.size();
}

}  // namespace tbtest::audio
