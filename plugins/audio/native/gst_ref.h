// Owning handles for GStreamer objects kept as members, so every reference taken is released once.
#pragma once

#include <gst/gst.h>

#include <memory>

namespace tokbell::audio {

struct GstObjectUnref {
  void operator()(gpointer object) const { gst_object_unref(object); }
};

// Holds one full reference; a floating reference must be sunk first (gst_object_ref_sink).
template <class T>
using GstRef = std::unique_ptr<T, GstObjectUnref>;

using ElementRef = GstRef<GstElement>;
using BusRef = GstRef<GstBus>;

// Takes over a new object given as (transfer floating), as element factories and parsers return them.
template <class T>
GstRef<T> adoptFloating(T* object) {
  return GstRef<T>(object ? static_cast<T*>(gst_object_ref_sink(object)) : nullptr);
}

}  // namespace tokbell::audio
