// The texts are single short lines, so every granularity above a character is the whole text.
#include "engine/gtk/tb_text_node_accessible.h"

#include <string>

#include "engine/gtk/tb_node_accessible-private.h"

// Gives a node an AtkText reading of its accessible name. No text is stored here: each text query
// goes through text_of to the name the AtkObject holds at that moment, so the two cannot drift
// apart. Changes come in through set_name, which compares the name before and after and emits the
// text signals. Offsets and lengths count UTF-8 characters, not bytes.
struct _TbTextNodeAccessible {
  TbNodeAccessible parent_instance;
};
typedef struct {
  TbNodeAccessibleClass parent_class;
} TbTextNodeAccessibleClass;

static void tb_text_node_accessible_text_init(AtkTextIface* iface);

G_DEFINE_TYPE_WITH_CODE(TbTextNodeAccessible, tb_text_node_accessible, TB_TYPE_NODE_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, tb_text_node_accessible_text_init))

static const gchar* text_of(gpointer object) {
  // The name is NULL until one is set; reading it as empty lets callers measure and compare it
  // unchecked. The pointer is borrowed from the object and must not be kept across a rename.
  const gchar* name = ATK_OBJECT(object)->name;
  return name ? name : "";
}

// Implements AtkObject::set_name: the old text went and the new one came. Like ATK's own notification, the
// first name is no change.
static void tb_text_node_accessible_set_name(AtkObject* object, const gchar* name) {
  // Must be read before the parent runs, since text_of makes NULL and an empty name look alike.
  const bool first = object->name == nullptr;
  // A copy, because the parent's set_name replaces the string this text is read from.
  const std::string old = text_of(object);
  ATK_OBJECT_CLASS(tb_text_node_accessible_parent_class)->set_name(object, name);
  const gchar* text = text_of(object);
  if (first || old == text) return;
  // Renaming "Ready" to "Done" emits text-remove (0, 5), then text-insert (0, 4); an empty side
  // emits nothing. The name is already the new one here, so the removed text travels as an
  // argument.
  if (!old.empty())
    g_signal_emit_by_name(object, "text-remove", 0, static_cast<gint>(g_utf8_strlen(old.c_str(), -1)),
                          old.c_str());
  if (*text != '\0')
    g_signal_emit_by_name(object, "text-insert", 0, static_cast<gint>(g_utf8_strlen(text, -1)), text);
}

// Implements AtkText::get_text.
static gchar* tb_text_node_accessible_get_text(AtkText* text, gint start, gint end) {
  const gchar* all = text_of(text);
  const glong length = g_utf8_strlen(all, -1);
  // A negative end means the end of the text. For "Saved", the range -3 to 99 becomes 0 to 5,
  // while 5 to 5 yields an empty string.
  if (end < 0 || end > length) end = static_cast<gint>(length);
  if (start < 0) start = 0;
  if (start >= end) return g_strdup("");
  return g_utf8_substring(all, start, end);
}

// Implements AtkText::get_character_count.
static gint tb_text_node_accessible_get_character_count(AtkText* text) {
  return static_cast<gint>(g_utf8_strlen(text_of(text), -1));
}

// Implements AtkText::get_character_at_offset.
static gunichar tb_text_node_accessible_get_character_at_offset(AtkText* text, gint offset) {
  const gchar* all = text_of(text);
  // Checked first, as stepping beyond the length would walk past the terminating NUL.
  if (offset < 0 || offset >= g_utf8_strlen(all, -1)) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(all, offset));
}

// Implements AtkText::get_caret_offset: there is no caret.
static gint tb_text_node_accessible_get_caret_offset(AtkText*) {
  return 0;
}

// Implements AtkText::get_string_at_offset.
static gchar* tb_text_node_accessible_get_string_at_offset(AtkText* text, gint offset,
                                                           AtkTextGranularity granularity, gint* start,
                                                           gint* end) {
  const gint length = tb_text_node_accessible_get_character_count(text);
  // With five characters, offset 2 gives 2 to 3; offsets 5 and 9 both give 5 to 5, an empty
  // string.
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
    *start = offset < 0 ? 0 : (offset > length ? length : offset);
    *end = *start < length ? *start + 1 : *start;
  } else {
    *start = 0;
    *end = length;
  }
  return tb_text_node_accessible_get_text(text, *start, *end);
}

// Installs the text implementation.
static void tb_text_node_accessible_text_init(AtkTextIface* iface) {
  iface->get_text = tb_text_node_accessible_get_text;
  iface->get_character_count = tb_text_node_accessible_get_character_count;
  iface->get_character_at_offset = tb_text_node_accessible_get_character_at_offset;
  iface->get_caret_offset = tb_text_node_accessible_get_caret_offset;
  iface->get_string_at_offset = tb_text_node_accessible_get_string_at_offset;
}

// Installs the class's overrides.
static void tb_text_node_accessible_class_init(TbTextNodeAccessibleClass* klass) {
  ATK_OBJECT_CLASS(klass)->set_name = tb_text_node_accessible_set_name;
}

static void tb_text_node_accessible_init(TbTextNodeAccessible*) {}

gboolean tb_text_node_accessible_has_role(TbSemanticsRole role) {
  return role == TB_SEMANTICS_ROLE_LABEL || role == TB_SEMANTICS_ROLE_HEADING ||
         role == TB_SEMANTICS_ROLE_STATUS;
}

TbNodeAccessible* tb_text_node_accessible_new(const TbSemanticsNode* node, TbNodeRequestFn request,
                                              gpointer owner) {
  // Created with the derived type so that the object carries AtkText, then filled by the setup
  // shared with the base node.
  auto* self = static_cast<TbNodeAccessible*>(g_object_new(TB_TYPE_TEXT_NODE_ACCESSIBLE, nullptr));
  tb_node_accessible_setup(self, node, request, owner);
  return self;
}
