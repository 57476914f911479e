// Compiles the bundle's SVG pictures into C++ tables of cairo operations (toolkit/painting/picture_format.h),
// so the program draws them without an SVG library. It knows the part of SVG the pictures use and refuses
// everything else by file, line and element: a picture it cannot draw exactly must not build.
//
//   picture_compiler OUTPUT.cpp SOURCE_ROOT ASSET...
//
// Each ASSET is a bundle path ("assets/svg/woodblock.svg"), read from SOURCE_ROOT/ASSET.
#include <glib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/picture_compiler/output.h"
#include "tools/picture_compiler/painting.h"
#include "tools/picture_compiler/xml_tree.h"

using picture_compiler::CompileError;
using picture_compiler::Drawing;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp SOURCE_ROOT ASSET...\n", argv[0]);
    return 2;
  }
  std::vector<Drawing> drawings;
  for (int i = 3; i < argc; ++i) {
    const std::string asset = argv[i];
    g_autofree gchar* path = g_build_filename(argv[2], asset.c_str(), nullptr);
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(path, &contents, &length, &error)) {
      std::fprintf(stderr, "picture_compiler: %s\n", error->message);
      g_error_free(error);
      return 1;
    }
    const std::string bytes(contents, length);
    g_free(contents);
    try {
      const auto root = picture_compiler::parseDocument(bytes);
      if (!root) throw CompileError{1, "the document is empty"};
      Drawing drawing = picture_compiler::compileDrawing(*root);
      drawing.source = asset;
      g_autofree gchar* digest = g_compute_checksum_for_data(
          G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
      drawing.sha256 = digest;
      drawings.push_back(std::move(drawing));
    } catch (const CompileError& failure) {
      std::fprintf(stderr, "%s:%d: error: %s\n", asset.c_str(), failure.line, failure.message.c_str());
      return 1;
    }
  }
  const std::string text = picture_compiler::source(drawings);
  GError* error = nullptr;
  if (!g_file_set_contents(argv[1], text.data(), static_cast<gssize>(text.size()), &error)) {
    std::fprintf(stderr, "picture_compiler: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  return 0;
}
