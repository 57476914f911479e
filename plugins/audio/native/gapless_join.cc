// The probe runs on the streaming thread only, so its state needs no lock.
#include "plugins/audio/native/gapless_join.h"

namespace tokbell::audio {

namespace {

struct Join {
  GstSegment segment{};                      // the segment the buffers now come in
  GstClockTime ended = GST_CLOCK_TIME_NONE;  // running time at the end of the last buffer
};

GstPadProbeReturn join_probe_cb(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* join = static_cast<Join*>(data);
  if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DURATION_IS_VALID(buffer)) {
      join->ended = gst_segment_to_running_time(&join->segment, GST_FORMAT_TIME,
                                                GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer));
    }
    return GST_PAD_PROBE_OK;
  }
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
    join->ended = GST_CLOCK_TIME_NONE;  // a flushing seek starts a new timeline
  } else if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
    const GstSegment* incoming = nullptr;
    gst_event_parse_segment(event, &incoming);
    gst_segment_copy_into(incoming, &join->segment);
    if (incoming->format == GST_FORMAT_TIME && GST_CLOCK_TIME_IS_VALID(join->ended) &&
        incoming->base > join->ended) {
      join->segment.base = join->ended;
      GstEvent* joined = gst_event_new_segment(&join->segment);
      gst_event_set_seqnum(joined, gst_event_get_seqnum(event));
      gst_event_unref(event);
      GST_PAD_PROBE_INFO_DATA(info) = joined;
    }
  }
  return GST_PAD_PROBE_OK;
}

void join_free_cb(gpointer data) {
  delete static_cast<Join*>(data);
}

}  // namespace

void joinSegmentsWithoutGaps(GstPad* pad) {
  gst_pad_add_probe(pad,
                    GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                    GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                    join_probe_cb, new Join{}, join_free_cb);
}

}  // namespace tokbell::audio
