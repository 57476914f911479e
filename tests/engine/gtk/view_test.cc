// The view in this process, under the test's own Xvfb, running the stand-in library found in lib/ beside the
// test executable: registrars, messages, and the frame clock.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gtk/tb_bundle.h"
#include "engine/testing/tb_view_testing.h"
#include "tests/shell/test_core/test_core_hooks.h"
#include "tests/support/display_servers.h"
#include "tests/support/wait.h"
#include "tokbell_engine/tb_library.h"
#include "tokbell_engine/tokbell_engine.h"

namespace tbtest {
namespace {

// The channel the stand-in library sends on from its entry, before any plugin could have registered.
constexpr const char* kEarlyChannel = "test/early";

// One view per process runs the library, so the suite shares one window and its view.
class ViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new XvfbServer();
    if (!xvfb_->started()) return;
    g_setenv("DISPLAY", xvfb_->display().c_str(), TRUE);
    g_setenv("GDK_BACKEND", "x11", TRUE);
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    g_setenv("TB_TEST_CORE_SEND_CHANNEL", kEarlyChannel, TRUE);
    if (!gtk_init_check(nullptr, nullptr)) return;

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(window_, 640, 480);
    gtk_widget_show(GTK_WIDGET(window_));
    TbProject* project = tb_project_new();
    gchar* arguments[] = {const_cast<gchar*>("one"), const_cast<gchar*>("-two"), nullptr};
    tb_project_set_entrypoint_arguments(project, arguments);
    arguments[0] = const_cast<gchar*>("changed");  // the project keeps its own copy
    view_ = tb_view_new(project);
    g_object_unref(project);
    gtk_widget_show(GTK_WIDGET(view_));
    // Like the shell: the view goes into a shown window, which starts the library, and a plugin registers
    // right after, before control is back in the loop.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_autoptr(TbPluginRegistrar) early =
        tb_plugin_registry_get_registrar_for_plugin(TB_PLUGIN_REGISTRY(view_), "Early");
    tb_messenger_set_message_handler_on_channel(tb_plugin_registrar_get_messenger(early), kEarlyChannel,
                                                echo_cb, &early_messages_, nullptr);
    log_before_loop_ = log();
    early_messages_before_loop_ = early_messages_.size();
  }

  // Closes the window and the display before the X server goes, so GDK sees no broken connection.
  static void TearDownTestSuite() {
    if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
    window_ = nullptr;
    view_ = nullptr;
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_close(display);
    delete xvfb_;
    xvfb_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(xvfb_->started()) << "the test needs its own X server: " << xvfb_->error();
    ASSERT_NE(window_, nullptr) << "GTK could not open " << xvfb_->display();
  }

  // Answers every message with "pong: " and the message, and records it.
  static void echo_cb(TbMessenger* messenger, GBytes* message, TbMessageResponse* response,
                      gpointer user_data) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(message, &size));
    const std::string text(data, size);
    static_cast<std::vector<std::string>*>(user_data)->push_back(text);
    frames_at_first_delivery_ = std::min(frames_at_first_delivery_, tb_testing_view_get_frames_drawn(view_));
    const std::string answer = "pong: " + text;
    g_autoptr(GBytes) reply = g_bytes_new(answer.data(), answer.size());
    tb_messenger_send_response(messenger, response, reply);
  }

  template <class Fn>
  static Fn core(const char* name) {
    // The engine loaded the library with RTLD_LOCAL; opening the same file again gives the same handle.
    void* handle = dlopen(tb::applicationLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    return handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
  }
  static std::string log() {
    auto get = core<TbTestCoreLogFn>("tb_test_core_log");
    return get ? get() : "";
  }
  static bool logged(const std::string& line) { return log().find(line + "\n") != std::string::npos; }

  static XvfbServer* xvfb_;
  static GtkWindow* window_;
  static TbView* view_;
  static std::vector<std::string> early_messages_;
  static std::string log_before_loop_;
  static size_t early_messages_before_loop_;
  static guint64 frames_at_first_delivery_;  // frames drawn when a plugin first got a message
};

XvfbServer* ViewTest::xvfb_ = nullptr;
GtkWindow* ViewTest::window_ = nullptr;
TbView* ViewTest::view_ = nullptr;
std::vector<std::string> ViewTest::early_messages_;
std::string ViewTest::log_before_loop_;
size_t ViewTest::early_messages_before_loop_ = 0;
guint64 ViewTest::frames_at_first_delivery_ = G_MAXUINT64;

// Checks that the library is started inside the call that put the view into the window (registration before
// entry, the project's copy of the arguments), and that nothing was drawn before the loop ran.
TEST_F(ViewTest, StartsTheLibraryWhenPutIntoAWindow) {
  EXPECT_EQ(log_before_loop_.rfind("attach\nregister_services\nentry argc=2\narg 0 one\narg 1 -two\n", 0), 0u)
      << log_before_loop_;
  EXPECT_EQ(log_before_loop_.find("draw "), std::string::npos) << log_before_loop_;
  ASSERT_TRUE(spinUntil([] { return logged("metrics 640x480@1"); })) << log();
}

// Checks that a message the library sent from its entry, before the plugin had installed its handler, still
// reaches that handler, only once the first frame has been drawn, and its answer comes back to the library
// later.
TEST_F(ViewTest, MessagesFromTheEntryReachPluginsRegisteredAfterIt) {
  EXPECT_NE(log_before_loop_.find("sent test/early\n"), std::string::npos) << log_before_loop_;
  EXPECT_EQ(early_messages_before_loop_, 0u) << "delivered before the loop ran";
  ASSERT_TRUE(spinUntil([] { return logged("reply test/early pong: ping"); })) << log();
  EXPECT_EQ(early_messages_, std::vector<std::string>{"ping"});
  EXPECT_GE(frames_at_first_delivery_, 1u) << "the plugin got the message before the first frame";
}

// Checks that a message on a channel no plugin handles is answered with no reply, later.
TEST_F(ViewTest, UnhandledChannelGetsNoReplyLater) {
  auto send = core<TbTestCoreSendFn>("tb_test_core_send");
  ASSERT_NE(send, nullptr);
  send("test/nobody", "anyone?");
  EXPECT_FALSE(logged("reply test/nobody none")) << "answered inside the sending call";
  ASSERT_TRUE(spinUntil([] { return logged("reply test/nobody none"); })) << log();
}

// Checks that each request gives a new registrar (transfer full) named as requested, all on one messenger,
// with the bundle's data folder.
TEST_F(ViewTest, RegistrarsShareTheMessengerAndAssetFolder) {
  TbPluginRegistry* registry = TB_PLUGIN_REGISTRY(view_);
  TbPluginRegistrar* audio = tb_plugin_registry_get_registrar_for_plugin(registry, "TbAudioPlugin");
  TbPluginRegistrar* link = tb_plugin_registry_get_registrar_for_plugin(registry, "TbLinkOpenerPlugin");
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(link, nullptr);
  EXPECT_NE(audio, link);
  EXPECT_EQ(G_OBJECT(audio)->ref_count, 1u) << "the caller holds the only reference";
  EXPECT_STREQ(tb_plugin_registrar_get_plugin_name(audio), "TbAudioPlugin");
  EXPECT_STREQ(tb_plugin_registrar_get_plugin_name(link), "TbLinkOpenerPlugin");
  EXPECT_EQ(tb_plugin_registrar_get_messenger(audio), tb_plugin_registrar_get_messenger(link));
  EXPECT_EQ(std::string(tb_plugin_registrar_get_asset_dir(audio)), tb::executableDir() + "/data");
  g_object_unref(link);
  g_object_unref(audio);
}

// Checks that the frame clock runs while the library asks for frames, gives each frame a later time, and
// stops once a frame asks for no more.
TEST_F(ViewTest, FrameClockRunsOnlyWhileFramesAreAskedFor) {
  ASSERT_TRUE(spinUntil([] {
    return tb_testing_view_get_frames_drawn(view_) >= 1 && !tb_testing_view_is_ticking(view_);
  })) << "the first frame asks for no other";
  auto clear = core<TbTestCoreClearLogFn>("tb_test_core_clear_log");
  auto request = core<TbTestCoreRequestFramesFn>("tb_test_core_request_frames");
  ASSERT_NE(request, nullptr);
  clear();
  const guint64 before = tb_testing_view_get_frames_drawn(view_);
  request(5);
  EXPECT_TRUE(tb_testing_view_is_ticking(view_));
  ASSERT_TRUE(spinUntil([&] { return tb_testing_view_get_frames_drawn(view_) >= before + 5; }));
  ASSERT_TRUE(spinUntil([] { return !tb_testing_view_is_ticking(view_); })) << "the clock kept running";

  std::vector<long long> times;
  const std::string text = log();
  for (size_t at = text.find("t="); at != std::string::npos; at = text.find("t=", at + 1))
    times.push_back(std::stoll(text.substr(at + 2)));
  ASSERT_GE(times.size(), 5u) << text;
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << text;
}

// Checks that the library hears the desktop's text scale once at start and again whenever GTK's gtk-xft-dpi
// changes, once per change.
TEST_F(ViewTest, TellsTheTextScaleAtStartAndOnEveryChange) {
  ASSERT_TRUE(spinUntil([] { return logged("text_scale 1.00"); })) << log();
  auto clear = core<TbTestCoreClearLogFn>("tb_test_core_clear_log");
  clear();
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(view_));
  for (const auto& [dpi, told] : {std::pair{144, "text_scale 1.50"}, std::pair{192, "text_scale 2.00"},
                                  std::pair{96, "text_scale 1.00"}}) {
    g_object_set(settings, "gtk-xft-dpi", dpi * 1024, nullptr);
    const char* line = told;
    ASSERT_TRUE(spinUntil([&] { return logged(line); })) << dpi << " dpi:\n" << log();
  }
  EXPECT_EQ(log(), "text_scale 1.50\ntext_scale 2.00\ntext_scale 1.00\n");
}

// Checks that GTK's own use of the view's accessible (it makes one for its focus tracking, with or without an
// assistive technology) costs the library no semantics tree, and that the first read of what lies inside the
// view asks for the tree, once.
TEST_F(ViewTest, SemanticsStartOnlyOnceSomethingReadsInsideTheView) {
  ASSERT_TRUE(spinUntil([] { return tb_testing_view_get_frames_drawn(view_) >= 1; }));
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(view_));
  ASSERT_NE(accessible, nullptr);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_PANEL);
  EXPECT_EQ(log().find("semantics_enabled"), std::string::npos) << log();

  EXPECT_EQ(atk_object_get_n_accessible_children(accessible), 0)
      << "nothing before the tree arrives; the announcements' bar comes with the first message";
  EXPECT_TRUE(logged("semantics_enabled 1")) << log();
  EXPECT_EQ(atk_object_ref_accessible_child(accessible, 0), nullptr);
  atk_object_get_n_accessible_children(accessible);
  const std::string text = log();
  EXPECT_EQ(text.find("semantics_enabled"), text.rfind("semantics_enabled")) << "asked again:\n" << text;
}

// Checks that the library's cursor request lands on the view's window: the hand for a link, then the
// desktop's default again.
TEST_F(ViewTest, PutsTheLibrarysCursorOnTheViewsWindow) {
  auto set_cursor = core<TbTestCoreSetCursorFn>("tb_test_core_set_cursor");
  ASSERT_NE(set_cursor, nullptr);
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view_));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(gdk_window_get_cursor(window), nullptr);
  set_cursor(TB_CURSOR_POINTER);
  GdkCursor* hand = gdk_window_get_cursor(window);
  ASSERT_NE(hand, nullptr);
  g_autoptr(GdkCursor) expected = gdk_cursor_new_from_name(gdk_window_get_display(window), "pointer");
  EXPECT_EQ(gdk_cursor_get_cursor_type(hand), gdk_cursor_get_cursor_type(expected));
  set_cursor(TB_CURSOR_DEFAULT);
  EXPECT_EQ(gdk_window_get_cursor(window), nullptr);
}

// Checks that the view's accessible says when its size makes it start or stop showing. GTK says so on map and
// unmap only, while a view counts as showing once it has a size, which comes after the map: a screen reader
// that read its states in between took it for hidden ever after, and its flat review found nothing. Here the
// view is given the size it has before its first allocation, then its own back.
TEST_F(ViewTest, AccessibleSaysWhenItsSizeMakesItShowOrNot) {
  ASSERT_TRUE(spinUntil([] { return gtk_widget_get_allocated_width(GTK_WIDGET(view_)) > 1; }));
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(view_));
  ASSERT_NE(accessible, nullptr);
  std::vector<bool> said;
  const gulong handler = g_signal_connect(accessible, "state-change::showing",
                                          G_CALLBACK(+[](AtkObject*, gchar*, gboolean showing, gpointer to) {
                                            static_cast<std::vector<bool>*>(to)->push_back(showing);
                                          }),
                                          &said);
  GtkAllocation own{};
  gtk_widget_get_allocation(GTK_WIDGET(view_), &own);
  // What GTK gives a widget before its first allocation.
  GtkAllocation none{-1, -1, 1, 1};
  gtk_widget_size_allocate(GTK_WIDGET(view_), &none);
  gtk_widget_size_allocate(GTK_WIDGET(view_), &own);
  g_signal_handler_disconnect(accessible, handler);
  EXPECT_EQ(said, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace tbtest
