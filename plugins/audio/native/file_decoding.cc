// decodebin names its output pads only once it knows the stream, so the link is made from pad-added.
#include "plugins/audio/native/file_decoding.h"

#include <string_view>

namespace tokbell::audio {

namespace {

// Releases the downstream reference that the pad-added handler holds.
void release_downstream_cb(gpointer downstream, GClosure*) {
  gst_object_unref(downstream);
}

// Signal handler for GstElement::pad-added on decodebin: links the first audio stream downstream.
// Runs on a streaming thread and touches only the two elements.
void decoded_pad_added_cb(GstElement*, GstPad* pad, gpointer downstream) {
  g_autoptr(GstCaps) caps = gst_pad_get_current_caps(pad);
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  const GstStructure* structure = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
  if (!structure || !g_str_has_prefix(gst_structure_get_name(structure), "audio/")) return;
  g_autoptr(GstPad) sink = gst_element_get_static_pad(GST_ELEMENT(downstream), "sink");
  if (!gst_pad_is_linked(sink)) gst_pad_link(pad, sink);
}

}  // namespace

ElementRef makeElement(const char* factory, const char* name, std::string& missing) {
  ElementRef element = adoptFloating(gst_element_factory_make(factory, name));
  if (!element && missing.empty()) missing = factory;
  return element;
}

std::string addFileDecoding(GstBin* bin, const std::filesystem::path& file, GstElement* downstream) {
  std::string missing;
  ElementRef source = makeElement("filesrc", "source", missing);
  ElementRef decoder = makeElement("decodebin", "decoder", missing);
  if (!missing.empty()) return "GStreamer lacks the element " + missing;
  gst_bin_add_many(bin, source.get(), decoder.get(), nullptr);
  g_object_set(source.get(), "location", file.c_str(), nullptr);
  if (!gst_element_link(source.get(), decoder.get())) return "cannot link the file to its decoder";
  g_signal_connect_data(decoder.get(), "pad-added", G_CALLBACK(decoded_pad_added_cb),
                        gst_object_ref(downstream), release_downstream_cb, GConnectFlags(0));
  return {};
}

std::string errorText(GstMessage* message) {
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  std::string text = error && error->message && *error->message ? error->message : "unknown GStreamer error";
  // The missing-decoder report names the stream's type only in the debug text, on its last line.
  if (error && g_error_matches(error, GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN) && debug) {
    std::string_view detail = debug;
    while (!detail.empty() && g_ascii_isspace(detail.back())) detail.remove_suffix(1);
    const auto line_start = detail.find_last_of('\n');
    if (line_start != std::string_view::npos) detail.remove_prefix(line_start + 1);
    if (!detail.empty()) text += " " + std::string(detail);
  }
  return text;
}

}  // namespace tokbell::audio
