// The fake plugins: each logs its registration and watches its registrar's end.
#include "tests/shell/registrant/fake_plugins.h"

namespace tbtest {
// Both fake plugins go through one helper that adds a line to a single journal for the whole
// process, and a weak reference on the registrar adds another line when that object is disposed.
// The journal keeps its lines between calls, so a test clears it before each case.
std::vector<std::string>& registrantJournal() {
  static std::vector<std::string> journal;
  return journal;
}
}  // namespace tbtest

namespace {

void registrar_gone_cb(gpointer plugin, GObject*) {
  tbtest::registrantJournal().push_back(std::string("released ") + static_cast<const char*>(plugin));
}

void record_registration(const char* plugin, TbPluginRegistrar* registrar) {
  if (registrar == nullptr) {
    tbtest::registrantJournal().push_back(std::string("register ") + plugin + " without a registrar");
    return;
  }
  tbtest::registrantJournal().push_back(std::string("register ") + plugin + " with " +
                                        tb_plugin_registrar_get_plugin_name(registrar));
  // The weak reference does not keep the registrar alive. It stores the name pointer itself, so
  // the text must outlive the registrar, as the callers' string literals do.
  g_object_weak_ref(G_OBJECT(registrar), registrar_gone_cb, const_cast<char*>(plugin));
}

}  // namespace

void fake_first_register_with_registrar(TbPluginRegistrar* registrar) {
  record_registration("first", registrar);
}
void fake_second_register_with_registrar(TbPluginRegistrar* registrar) {
  record_registration("second", registrar);
}
