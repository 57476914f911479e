// The registrant the build generates from the plugin list, run against fake plugins and a fake registry.
#include <gtest/gtest.h>

#include <set>

#include "engine/testing/tb_host_testing.h"
#include "shell/generated_plugin_registrant.h"
#include "tests/shell/registrant/fake_plugins.h"

// A registry that records each request and can refuse some names.
struct _FakeRegistry {
  GObject parent_instance;
  TbMessenger* messenger;          // (owned) for the registrars it hands out
  std::set<std::string>* refused;  // (owned) names it gives no registrar for
};

G_DECLARE_FINAL_TYPE(FakeRegistry, fake_registry, FAKE, REGISTRY, GObject)

static void fake_registry_iface_init(TbPluginRegistryInterface* iface);
G_DEFINE_TYPE_WITH_CODE(FakeRegistry, fake_registry, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(TB_TYPE_PLUGIN_REGISTRY, fake_registry_iface_init))

// Implements TbPluginRegistry::get_registrar_for_plugin.
static TbPluginRegistrar* fake_registry_get_registrar(TbPluginRegistry* registry, const gchar* name) {
  FakeRegistry* self = FAKE_REGISTRY(registry);
  tbtest::registrantJournal().push_back(std::string("get ") + name);
  if (self->refused->count(name)) return nullptr;
  return tb_testing_plugin_registrar_new(name, self->messenger, "assets");
}

// Installs the registry implementation.
static void fake_registry_iface_init(TbPluginRegistryInterface* iface) {
  iface->get_registrar_for_plugin = fake_registry_get_registrar;
}

// Implements GObject::dispose.
static void fake_registry_dispose(GObject* object) {
  FakeRegistry* self = FAKE_REGISTRY(object);
  g_clear_object(&self->messenger);
  delete self->refused;
  self->refused = nullptr;
  G_OBJECT_CLASS(fake_registry_parent_class)->dispose(object);
}

static void fake_registry_class_init(FakeRegistryClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = fake_registry_dispose;
}

static void fake_registry_init(FakeRegistry* self) {
  self->messenger = tb_testing_messenger_new([](void*, TbTaskFn fn, void* data) { fn(data); }, nullptr);
  self->refused = new std::set<std::string>();
}

namespace tbtest {
namespace {

struct RegistrantCase {
  const char* label;
  std::set<std::string> refused;
  std::vector<std::string> expected;
};

// Checks the generated order: each plugin gets its own registrar in list order, the registrars are released
// in reverse order once all have registered, and a registrar that was not obtained is not released.
TEST(PluginRegistrant, RegistersInListOrderAndReleasesInReverse) {
  const std::vector<RegistrantCase> cases{
      {"every registrar obtained",
       {},
       {"get FirstPlugin", "register first with FirstPlugin", "get SecondPlugin",
        "register second with SecondPlugin", "released second", "released first"}},
      {"no registrar for the second plugin",
       {"SecondPlugin"},
       {"get FirstPlugin", "register first with FirstPlugin", "get SecondPlugin",
        "register second without a registrar", "released first"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    registrantJournal().clear();
    FakeRegistry* registry = FAKE_REGISTRY(g_object_new(fake_registry_get_type(), nullptr));
    *registry->refused = c.refused;
    register_plugins(TB_PLUGIN_REGISTRY(registry));
    EXPECT_EQ(registrantJournal(), c.expected);
    g_object_unref(registry);
  }
}

}  // namespace
}  // namespace tbtest
