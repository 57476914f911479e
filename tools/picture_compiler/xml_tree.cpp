// GMarkup's events built into the element tree.
#include "tools/picture_compiler/xml_tree.h"

#include <glib.h>

#include <algorithm>
#include <string_view>

namespace picture_compiler {

namespace {

// Builds the tree from the parser's callbacks: a start tag hangs a new element under the last
// entry of `open`, and its end tag takes it off again. `root` owns the whole tree, while `open`
// only borrows pointers into it. With `<svg><g>` read so far, `open` holds svg, then g.
struct TreeBuilder {
  std::unique_ptr<Element> root;
  std::vector<Element*> open;
};

void startElement(GMarkupParseContext* context, const char* name, const char** keys, const char** values,
                  gpointer data, GError**) {
  auto* builder = static_cast<TreeBuilder*>(data);
  auto element = std::make_unique<Element>();
  element->name = name;
  g_markup_parse_context_get_position(context, &element->line, nullptr);
  // `keys` and `values` run in parallel up to a null key; a repeated key keeps the later value.
  for (int i = 0; keys[i]; ++i) element->attributes[keys[i]] = values[i];
  // Taken before the move empties `element`; the heap object itself stays put, so the pointer
  // remains valid.
  Element* raw = element.get();
  if (builder->open.empty())
    builder->root = std::move(element);
  else
    builder->open.back()->children.push_back(std::move(element));
  builder->open.push_back(raw);
}

// GMarkup has already matched the tag names, so the element popped is the one being closed.
void endElement(GMarkupParseContext*, const char*, gpointer data, GError**) {
  static_cast<TreeBuilder*>(data)->open.pop_back();
}

// Text is kept as a mark on its element: no element drawn here holds any, and the refusal names the element.
void text(GMarkupParseContext*, const char* text, gsize length, gpointer data, GError**) {
  auto* builder = static_cast<TreeBuilder*>(data);
  for (gsize i = 0; i < length; ++i)
    if (!g_ascii_isspace(text[i]) && !builder->open.empty()) builder->open.back()->has_text = true;
}

// Comments and the XML declaration say nothing about the drawing; a document type could declare entities.
void passthrough(GMarkupParseContext*, const char* text, gsize length, gpointer, GError** error) {
  // The space after `<?xml` matters: `<?xml-stylesheet ...?>` is refused.
  const std::string_view part(text, length);
  if (part.starts_with("<!--") || part.starts_with("<?xml ")) return;
  g_set_error(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, "%.*s is not supported",
              static_cast<int>(std::min<gsize>(length, 40)), text);
}

}  // namespace

std::unique_ptr<Element> parseDocument(const std::string& bytes) {
  static const GMarkupParser parser{startElement, endElement, text, passthrough, nullptr};
  TreeBuilder builder;
  GMarkupParseContext* context =
      g_markup_parse_context_new(&parser, G_MARKUP_TREAT_CDATA_AS_TEXT, &builder, nullptr);
  GError* error = nullptr;
  // Ending the parse catches unclosed elements, and is skipped after a failure, so `error` is set
  // at most once.
  const bool parsed =
      g_markup_parse_context_parse(context, bytes.data(), static_cast<gssize>(bytes.size()), &error) &&
      g_markup_parse_context_end_parse(context, &error);
  int line = 0;
  g_markup_parse_context_get_position(context, &line, nullptr);
  g_markup_parse_context_free(context);
  if (!parsed) {
    // Copies the message before the GError is freed.
    CompileError failure{line, error->message};
    g_error_free(error);
    throw failure;
  }
  return std::move(builder.root);
}

}  // namespace picture_compiler
