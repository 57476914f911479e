// The stream's type is found first; each parser, demuxer and decoder after it is then chosen from the
// registry by the caps it takes, among elements that handle no pictures. A general decoding bin would load
// its playback plugin, and the video libraries with it, for a sound.
#include "plugins/audio/native/file_decoding.h"

#include <cstring>
#include <string_view>

namespace tokbell::audio {

namespace {

// Releases the downstream reference that a pad handler holds.
void release_downstream_cb(gpointer downstream, GClosure*) {
  gst_object_unref(downstream);
}

bool handlesPictures(GstElementFactory* factory) {
  const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
  return klass && (strstr(klass, "Video") || strstr(klass, "Image") || strstr(klass, "Subtitle"));
}

bool inBin(GstBin* bin, GstElementFactory* factory) {
  bool found = false;
  g_autoptr(GstIterator) elements = gst_bin_iterate_elements(bin);
  GValue item = G_VALUE_INIT;
  while (!found && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
    found = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item))) == factory;
    g_value_reset(&item);
  }
  g_value_unset(&item);
  return found;
}

// The audio parsers, demuxers and decoders that take `caps`, the best ranked first.
GList* elementsTaking(GstCaps* caps) {
  GList* all = gst_element_factory_list_get_elements(
      GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_DEMUXER | GST_ELEMENT_FACTORY_TYPE_PARSER,
      GST_RANK_MARGINAL);
  GList* taking = gst_element_factory_list_filter(all, caps, GST_PAD_SINK, FALSE);
  gst_plugin_feature_list_free(all);
  return g_list_sort(taking, gst_plugin_feature_rank_compare_func);
}

void plugPad(GstPad* pad, GstCaps* caps, GstElement* downstream);

// Signal handler for GstPad::notify::caps: the pad's stream is known once its caps are set.
void caps_set_cb(GstPad* pad, GParamSpec*, gpointer downstream) {
  g_autoptr(GstCaps) caps = gst_pad_get_current_caps(pad);
  if (!caps) return;
  // Disconnecting drops the handler's reference to downstream.
  g_autoptr(GstElement) kept = GST_ELEMENT(gst_object_ref(downstream));
  g_signal_handlers_disconnect_by_func(pad, reinterpret_cast<gpointer>(caps_set_cb), downstream);
  plugPad(pad, caps, kept);
}

// Plugs `pad` now when its stream is known, else once it is.
void watchPad(GstPad* pad, GstElement* downstream) {
  g_autoptr(GstCaps) caps = gst_pad_get_current_caps(pad);
  if (caps && gst_caps_is_fixed(caps)) return plugPad(pad, caps, downstream);
  g_signal_connect_data(pad, "notify::caps", G_CALLBACK(caps_set_cb), gst_object_ref(downstream),
                        release_downstream_cb, GConnectFlags(0));
}

// Signal handler for GstElement::pad-added on a demuxer.
void pad_added_cb(GstElement*, GstPad* pad, gpointer downstream) {
  if (GST_PAD_IS_SRC(pad)) watchPad(pad, GST_ELEMENT(downstream));
}

void watchOutputs(GstElement* element, GstElement* downstream) {
  bool sometimes = false;
  for (const GList* t = gst_element_factory_get_static_pad_templates(gst_element_get_factory(element)); t;
       t = t->next) {
    const auto* templ = static_cast<const GstStaticPadTemplate*>(t->data);
    if (templ->direction == GST_PAD_SRC && templ->presence != GST_PAD_ALWAYS) sometimes = true;
  }
  if (sometimes)
    g_signal_connect_data(element, "pad-added", G_CALLBACK(pad_added_cb), gst_object_ref(downstream),
                          release_downstream_cb, GConnectFlags(0));
  g_autoptr(GstIterator) pads = gst_element_iterate_src_pads(element);
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
    watchPad(GST_PAD(g_value_get_object(&item)), downstream);
    g_value_reset(&item);
  }
  g_value_unset(&item);
}

// Links `pad`, whose stream has `caps`, to `downstream` when it is decoded audio, else through the best
// element that takes it. Runs on a streaming thread.
void plugPad(GstPad* pad, GstCaps* caps, GstElement* downstream) {
  const GstStructure* structure = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
  if (!structure) return;
  const gchar* type = gst_structure_get_name(structure);
  if (g_str_has_prefix(type, "audio/x-raw")) {
    g_autoptr(GstPad) sink = gst_element_get_static_pad(downstream, "sink");
    if (!gst_pad_is_linked(sink)) gst_pad_link(pad, sink);
    return;
  }
  // A container's other streams (pictures, texts) are left unlinked.
  if (g_str_has_prefix(type, "video/") || g_str_has_prefix(type, "image/") ||
      g_str_has_prefix(type, "text/") || g_str_has_prefix(type, "subtitle/"))
    return;
  g_autoptr(GstElement) owner = gst_pad_get_parent_element(pad);
  auto* bin = GST_BIN(GST_OBJECT_PARENT(owner));
  GList* candidates = elementsTaking(caps);
  bool plugged = false;
  for (GList* c = candidates; c && !plugged; c = c->next) {
    auto* factory = GST_ELEMENT_FACTORY(c->data);
    // A parser takes what it gives; one of each keeps the chain from growing without end.
    if (handlesPictures(factory) || inBin(bin, factory)) continue;
    GstElement* element = gst_element_factory_create(factory, nullptr);
    if (!element) continue;
    gst_bin_add(bin, element);
    g_autoptr(GstPad) sink = gst_element_get_static_pad(element, "sink");
    if (!sink || GST_PAD_LINK_FAILED(gst_pad_link(pad, sink))) {
      gst_element_set_state(element, GST_STATE_NULL);
      gst_bin_remove(bin, element);
      continue;
    }
    watchOutputs(element, downstream);
    gst_element_sync_state_with_parent(element);
    plugged = true;
  }
  gst_plugin_feature_list_free(candidates);
  if (plugged) return;
  GError* error = g_error_new_literal(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN,
                                      "GStreamer has no decoder for the type");
  gst_element_post_message(owner, gst_message_new_error(GST_OBJECT(owner), error, type));
  g_error_free(error);
}

// Signal handler for typefind's have-type.
void type_found_cb(GstElement* typefind, guint, GstCaps* caps, gpointer downstream) {
  g_autoptr(GstPad) source = gst_element_get_static_pad(typefind, "src");
  plugPad(source, caps, GST_ELEMENT(downstream));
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
  ElementRef typefind = makeElement("typefind", "typefind", missing);
  if (!missing.empty()) return "GStreamer lacks the element " + missing;
  gst_bin_add_many(bin, source.get(), typefind.get(), nullptr);
  g_object_set(source.get(), "location", file.c_str(), nullptr);
  if (!gst_element_link(source.get(), typefind.get())) return "cannot link the file to its decoder";
  g_signal_connect_data(typefind.get(), "have-type", G_CALLBACK(type_found_cb), gst_object_ref(downstream),
                        release_downstream_cb, GConnectFlags(0));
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
