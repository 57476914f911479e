// The real program as a screen reader sees it: on the test's own X server and session bus, the real
// accessibility bus and registry are activated on demand, and libatspi reads and drives the program.
#include <X11/keysym.h>
#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/plugins/http/scripted_https_server.h"
#include "tests/shell/support/tokbell_launch.h"
#include "tests/shell/support/x_connection.h"
#include "tests/support/display_servers.h"
#include "tests/support/wait.h"

namespace tbtest {
namespace {

const std::filesystem::path kTokbell = std::filesystem::path(TB_BUNDLE_DIR) / "tokbell";

using Object = std::shared_ptr<AtspiAccessible>;

Object adopt(AtspiAccessible* object) {
  return Object(object, [](AtspiAccessible* o) {
    if (o) g_object_unref(o);
  });
}

std::string take(gchar* text) {
  std::string copy = text ? text : "";
  g_free(text);
  return copy;
}

std::string nameOf(const Object& object) {
  return take(atspi_accessible_get_name(object.get(), nullptr));
}

AtspiRole roleOf(const Object& object) {
  return atspi_accessible_get_role(object.get(), nullptr);
}

// The object's identity on the bus: the bridge gives each accessible object a path of its own for its life,
// so an object made again for the same control has another.
std::string pathOf(const Object& object) {
  return ATSPI_OBJECT(object.get())->path;
}

bool hasState(const Object& object, AtspiStateType state) {
  AtspiStateSet* set = atspi_accessible_get_state_set(object.get());
  const bool has = atspi_state_set_contains(set, state);
  g_object_unref(set);
  return has;
}

// What the listeners heard, as "event-type|source name|detail1|text". The callback only keeps the event: a
// call back into the bus from inside it would wait on the dispatch it runs in.
struct Heard {
  struct Event {
    std::string type;
    Object source;
    int detail1;
    std::string text;
    Object child;  // the object a children-changed event adds or removes
  };
  std::vector<Event> events;

  static void record(AtspiEvent* event, void* self) {
    std::string text;
    if (G_VALUE_HOLDS_STRING(&event->any_data) && g_value_get_string(&event->any_data))
      text = g_value_get_string(&event->any_data);
    Object source = event->source ? adopt(ATSPI_ACCESSIBLE(g_object_ref(event->source))) : nullptr;
    Object child;
    if (G_VALUE_HOLDS(&event->any_data, ATSPI_TYPE_ACCESSIBLE) && g_value_get_object(&event->any_data))
      child = adopt(ATSPI_ACCESSIBLE(g_value_dup_object(&event->any_data)));
    static_cast<Heard*>(self)->events.push_back({event->type, source, event->detail1, text, child});
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }
  // Both readers walk a copy: a question to the bus inside the walk dispatches the events queued meanwhile,
  // and their callback appends to `events`.
  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    for (const Event& e : std::vector<Event>(events))
      all.push_back(e.type + "|" + (e.source ? nameOf(e.source) : "") + "|" + std::to_string(e.detail1) +
                    "|" + e.text);
    return all;
  }
  bool contains(const std::string& line, std::size_t since = 0) const {
    const auto all = lines();
    return std::find(all.begin() + static_cast<long>(std::min(since, all.size())), all.end(), line) !=
           all.end();
  }
  // How often each object was said to leave (or join) a parent since event `since`, by path.
  std::map<std::string, int> childrenChanged(const std::string& how, std::size_t since) const {
    const std::vector<Event> seen = events;
    std::map<std::string, int> counts;
    for (std::size_t i = since; i < seen.size(); ++i)
      if (seen[i].type == "object:children-changed:" + how && seen[i].child) ++counts[pathOf(seen[i].child)];
    return counts;
  }
  // Whether `text` was announced: a notification took it as its name, then said it was showing.
  bool announced(const std::string& text) const {
    const std::vector<Event> seen = events;
    for (auto named = seen.begin(); named != seen.end(); ++named) {
      if (named->type != "object:property-change:accessible-name" || named->text != text || !named->source ||
          roleOf(named->source) != ATSPI_ROLE_NOTIFICATION)
        continue;
      if (std::any_of(named + 1, seen.end(), [&](const Event& e) {
            return e.type == "object:state-changed:showing" && e.detail1 == 1 && e.source == named->source;
          }))
        return true;
    }
    return false;
  }
};

// libatspi connects to one session bus per process, for good: the display and the bus are the suite's, and
// each test starts its own program on them (ctest runs every test in a process of its own).
class AccessibilityTest : public ::testing::Test {
 protected:
  struct Session {
    TestHome home;
    XvfbServer xvfb;
    std::unique_ptr<SessionBus> bus;
  };
  static inline Session* session_ = nullptr;

  static void SetUpTestSuite() {
    session_ = new Session();
    if (!session_->xvfb.started()) return;
    session_->bus = std::make_unique<SessionBus>(x11Environment(session_->home, session_->xvfb));
    if (!session_->bus->started()) return;
    // This process is the screen reader: it reads the same session bus and display.
    setenv("DBUS_SESSION_BUS_ADDRESS", session_->bus->address().c_str(), 1);
    setenv("DISPLAY", session_->xvfb.display().c_str(), 1);
    unsetenv("AT_SPI_BUS_ADDRESS");
    atspi_init();
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(session_->xvfb.started()) << session_->xvfb.error();
    ASSERT_TRUE(session_->bus && session_->bus->started()) << (session_->bus ? session_->bus->error() : "");
    listener_ = atspi_event_listener_new(Heard::record, &heard_, nullptr);
    for (const char* event : kEvents)
      ASSERT_TRUE(atspi_event_listener_register(listener_, event, nullptr)) << event;
    x_ = std::make_unique<XConnection>(session_->xvfb.display());
    ASSERT_TRUE(x_->connected());
  }

  void TearDown() override {
    if (app_) app_->stop();
    if (listener_) {
      for (const char* event : kEvents) atspi_event_listener_deregister(listener_, event, nullptr);
      g_object_unref(listener_);
    }
  }

  static constexpr const char* kEvents[] = {
      "object:state-changed:focused", "object:state-changed:checked", "object:state-changed:showing",
      "object:property-change:accessible-name", "object:children-changed"};

  void writePreferences(const std::string& text) {
    const auto folder = home_.dataHome() / "com.quorrel.tokbell";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "preferences.json") << text;
  }

  // Starts the program with the accessibility bridge on and waits until its tree shows the woodblock. The
  // about screen's update check goes to `https_proxy` when one is given.
  void start(const std::string& https_proxy = {}) {
    Environment environment = x11Environment(home_, session_->xvfb);
    environment.unset("NO_AT_BRIDGE").set("DBUS_SESSION_BUS_ADDRESS", session_->bus->address());
    if (!https_proxy.empty()) environment.set("https_proxy", https_proxy).set("HTTPS_PROXY", https_proxy);
    app_ = launch(kTokbell, {}, environment, home_, "tokbell");
    ASSERT_TRUE(app_->started()) << app_->startError();
    ASSERT_TRUE(spinUntil([&] { return (application_ = findApplication()) != nullptr || !app_->running(); }))
        << app_->standardError();
    ASSERT_TRUE(application_) << "the program never joined the accessibility bus: " << app_->standardError();
    ASSERT_TRUE(spinUntil([&] { return find(ATSPI_ROLE_PUSH_BUTTON, "木鱼") != nullptr; }))
        << "no woodblock in the tree: " << describe();
    // The tree may be read before the window is mapped.
    std::vector<Window> windows;
    ASSERT_TRUE(spinUntil([&] { return (windows = x_->windowsOf(app_->pid())).size() == 1; }));
    window_ = windows.front();
  }

  Object findApplication() {
    Object desktop = adopt(atspi_get_desktop(0));
    const gint count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (gint i = 0; i < count; ++i) {
      Object app = adopt(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
      if (app && atspi_accessible_get_process_id(app.get(), nullptr) == static_cast<guint>(app_->pid())) {
        return app;
      }
    }
    return nullptr;
  }

  // Every object of the program, depth first, read afresh.
  std::vector<Object> all() {
    std::vector<Object> found;
    if (!application_) return found;
    atspi_accessible_clear_cache(application_.get());
    std::function<void(const Object&)> visit = [&](const Object& object) {
      found.push_back(object);
      const gint count = atspi_accessible_get_child_count(object.get(), nullptr);
      for (gint i = 0; i < count; ++i)
        if (Object child = adopt(atspi_accessible_get_child_at_index(object.get(), i, nullptr))) visit(child);
    };
    visit(application_);
    return found;
  }

  Object find(AtspiRole role, const std::string& name) {
    for (const Object& object : all())
      if (roleOf(object) == role && nameOf(object) == name) return object;
    return nullptr;
  }

  std::string describe() {
    std::string text;
    for (const Object& object : all())
      text += take(atspi_accessible_get_role_name(object.get(), nullptr)) + " \"" + nameOf(object) + "\"\n";
    return text;
  }

  // The objects inside the view that hold the focus.
  std::vector<std::string> focusedNames() {
    std::vector<std::string> names;
    for (const Object& object : all())
      if (roleOf(object) != ATSPI_ROLE_FRAME && hasState(object, ATSPI_STATE_FOCUSED))
        names.push_back(nameOf(object));
    return names;
  }

  // Waits for the object first: a read of the tree while the program updates it can miss one.
  void act(AtspiRole role, const std::string& name) {
    Object object;
    ASSERT_TRUE(spinUntil([&] { return (object = find(role, name)) != nullptr; })) << name << " not in\n"
                                                                                   << describe();
    AtspiAction* action = atspi_accessible_get_action_iface(object.get());
    ASSERT_TRUE(action) << name;
    ASSERT_GE(atspi_action_get_n_actions(action, nullptr), 1) << name;
    GError* error = nullptr;
    EXPECT_TRUE(atspi_action_do_action(action, 0, &error)) << name << ": " << (error ? error->message : "");
    g_clear_error(&error);
    g_object_unref(action);
  }

  // The object's rectangle on screen.
  WindowRect extents(const Object& object) {
    AtspiComponent* component = atspi_accessible_get_component_iface(object.get());
    if (!component) return {0, 0, 0, 0};
    AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    WindowRect result{rect->x, rect->y, rect->width, rect->height};
    g_free(rect);
    g_object_unref(component);
    return result;
  }

  // What a screen reader's mouse review finds at a point: it asks `from`, then each answer in turn, until
  // nothing deeper is there.
  Object deepestAt(Object from, int x, int y, AtspiCoordType type) {
    Object found;
    for (Object at = std::move(from); at;) {
      AtspiComponent* component = atspi_accessible_get_component_iface(at.get());
      if (!component) break;
      at = adopt(atspi_component_get_accessible_at_point(component, x, y, type, nullptr));
      g_object_unref(component);
      if (at) found = at;
    }
    return found;
  }

  TestHome home_;
  std::unique_ptr<XConnection> x_;
  std::unique_ptr<ChildProcess> app_;
  Object application_;
  Window window_ = 0;
  AtspiEventListener* listener_ = nullptr;
  Heard heard_;
};

TEST_F(AccessibilityTest, TheTreeListsEveryControlWithItsRoleNameAndPlace) {
  writePreferences(R"({"tokbell.credit":5})");
  start();
  struct Expected {
    AtspiRole role;
    const char* name;
    const char* action;  // "" when it has none
  };
  const std::vector<Expected> controls{{ATSPI_ROLE_HEADING, "Tokbell", ""},
                                       {ATSPI_ROLE_LABEL, "当前功德: 5", ""},
                                       {ATSPI_ROLE_PUSH_BUTTON, "木鱼", "tap"},
                                       {ATSPI_ROLE_PUSH_BUTTON, "重置功德", "click"},
                                       {ATSPI_ROLE_TOGGLE_BUTTON, "自动Tokbell", "click"},
                                       {ATSPI_ROLE_TOGGLE_BUTTON, "声音", "click"},
                                       {ATSPI_ROLE_PUSH_BUTTON, "关于", "click"}};
  // The tree may still be filling in after the woodblock shows up: wait until it lists every control.
  EXPECT_TRUE(spinUntil([&] {
    return std::all_of(controls.begin(), controls.end(),
                       [&](const Expected& e) { return find(e.role, e.name) != nullptr; });
  })) << "not every control in\n"
      << describe();
  const WindowRect window = x_->rectOf(window_);
  for (const Expected& e : controls) {
    Object object = find(e.role, e.name);
    ASSERT_TRUE(object) << e.name << " not in\n" << describe();
    const WindowRect rect = extents(object);
    EXPECT_GT(rect.width, 0) << e.name;
    EXPECT_GE(rect.x, window.x) << e.name << ": inside the window";
    EXPECT_LE(rect.y + rect.height, window.y + window.height) << e.name;
    AtspiAction* action = atspi_accessible_get_action_iface(object.get());
    const std::string first = action ? take(atspi_action_get_action_name(action, 0, nullptr)) : "";
    if (action) g_object_unref(action);
    EXPECT_EQ(first, e.action) << e.name;
    // The title heads the screen's outline; nothing else claims a level.
    GHashTable* attributes = atspi_accessible_get_attributes(object.get(), nullptr);
    const char* level =
        attributes ? static_cast<const char*>(g_hash_table_lookup(attributes, "level")) : nullptr;
    EXPECT_EQ(std::string(level ? level : ""), e.role == ATSPI_ROLE_HEADING ? "1" : "") << e.name;
    if (attributes) g_hash_table_unref(attributes);
  }
  Object merit = find(ATSPI_ROLE_LABEL, "当前功德: 5");
  AtspiText* text = atspi_accessible_get_text_iface(merit.get());
  ASSERT_TRUE(text) << "a label has its text";
  EXPECT_EQ(take(atspi_text_get_text(text, 0, -1, nullptr)), "当前功德: 5");
  g_object_unref(text);
  EXPECT_TRUE(hasState(find(ATSPI_ROLE_TOGGLE_BUTTON, "声音"), ATSPI_STATE_CHECKED)) << "sound starts on";

  // The woodblock sits in the middle of the window, where it is drawn.
  const WindowRect woodblock = extents(find(ATSPI_ROLE_PUSH_BUTTON, "木鱼"));
  EXPECT_NEAR(woodblock.x + woodblock.width / 2.0, window.x + window.width / 2.0, 2);
}

TEST_F(AccessibilityTest, TheWoodblocksTapCountsBouncesAndTheNewCountIsAnnounced) {
  start();
  const size_t printed = app_->outputLines().size();
  act(ATSPI_ROLE_PUSH_BUTTON, "木鱼");
  ASSERT_TRUE(spinUntil([&] { return find(ATSPI_ROLE_LABEL, "当前功德: 1") != nullptr; })) << describe();
  ASSERT_TRUE(spinUntil([&] { return app_->printedLine("触发了。。。。"); })) << "the woodblock bounces";
  const auto lines = app_->outputLines();
  EXPECT_TRUE(std::find(lines.begin() + static_cast<long>(printed), lines.end(), "-10.0") != lines.end());
  EXPECT_TRUE(spinUntil([&] { return heard_.announced("当前功德: 1"); })) << "announced";
}

TEST_F(AccessibilityTest, ResetAsksInADialogWhoseCancelKeepsTheCount) {
  writePreferences(R"({"tokbell.credit":3})");
  start();
  act(ATSPI_ROLE_PUSH_BUTTON, "重置功德");
  Object dialog;
  ASSERT_TRUE(spinUntil([&] { return (dialog = find(ATSPI_ROLE_DIALOG, "重置")) != nullptr; })) << describe();
  EXPECT_EQ(take(atspi_accessible_get_description(dialog.get(), nullptr)), "您确定要重置功德吗?");
  EXPECT_TRUE(hasState(dialog, ATSPI_STATE_MODAL));
  // Opened through its action, the dialog takes the focus as when Enter opens it: on its first button, the
  // safe choice, never on the dialog as a whole.
  EXPECT_TRUE(spinUntil([&] { return focusedNames() == std::vector<std::string>{"取消"}; }))
      << "focused: " << ::testing::PrintToString(focusedNames());
  EXPECT_TRUE(spinUntil([&] { return heard_.contains("object:state-changed:focused|取消|1|"); }));
  EXPECT_FALSE(heard_.contains("object:state-changed:focused|重置|1|"));
  EXPECT_TRUE(find(ATSPI_ROLE_PUSH_BUTTON, "确定"));

  act(ATSPI_ROLE_PUSH_BUTTON, "取消");
  ASSERT_TRUE(spinUntil([&] { return find(ATSPI_ROLE_DIALOG, "重置") == nullptr; }));
  EXPECT_TRUE(find(ATSPI_ROLE_LABEL, "当前功德: 3")) << describe();
  EXPECT_TRUE(spinUntil([&] { return focusedNames() == std::vector<std::string>{"重置功德"}; }))
      << "the focus returns to the reset button";
}

TEST_F(AccessibilityTest, TheLoopToggleIsCheckedWhileAutoTapRunsAndItsMessagesAreAnnounced) {
  start();
  Object loop = find(ATSPI_ROLE_TOGGLE_BUTTON, "自动Tokbell");
  ASSERT_TRUE(loop);
  EXPECT_FALSE(hasState(loop, ATSPI_STATE_CHECKED));
  act(ATSPI_ROLE_TOGGLE_BUTTON, "自动Tokbell");
  EXPECT_TRUE(spinUntil([&] { return hasState(loop, ATSPI_STATE_CHECKED); }));
  EXPECT_TRUE(spinUntil([&] { return heard_.contains("object:state-changed:checked|自动Tokbell|1|"); }));
  EXPECT_TRUE(spinUntil([&] { return heard_.announced("已开启自动Tokbell"); })) << "announced";
  ASSERT_TRUE(spinUntil([&] { return find(ATSPI_ROLE_LABEL, "当前功德: 1") != nullptr; })) << "auto-tap runs";

  act(ATSPI_ROLE_TOGGLE_BUTTON, "自动Tokbell");
  EXPECT_TRUE(spinUntil([&] { return !hasState(loop, ATSPI_STATE_CHECKED); }));
  EXPECT_TRUE(spinUntil([&] { return heard_.contains("object:state-changed:checked|自动Tokbell|0|"); }));
}

TEST_F(AccessibilityTest, TabMovesTheFocusedObjectWithTheRing) {
  start();
  const WindowRect window = x_->rectOf(window_);
  x_->movePointer(window.x + 20, window.y + window.height - 20);
  Object reset = find(ATSPI_ROLE_PUSH_BUTTON, "重置功德");
  ASSERT_TRUE(reset);
  WindowRect around = extents(reset);
  around = {around.x - 4, around.y - 4, around.width + 8, around.height + 8};
  const auto unringed = x_->capture(around);

  x_->key(XK_Tab, true);
  x_->key(XK_Tab, false);
  EXPECT_TRUE(spinUntil([&] { return focusedNames() == std::vector<std::string>{"木鱼"}; }))
      << "the first Tab shows the focus on the woodblock";
  EXPECT_TRUE(spinUntil([&] { return heard_.contains("object:state-changed:focused|木鱼|1|"); }));
  x_->key(XK_Tab, true);
  x_->key(XK_Tab, false);
  EXPECT_TRUE(spinUntil([&] { return focusedNames() == std::vector<std::string>{"重置功德"}; }));
  EXPECT_TRUE(spinUntil([&] { return heard_.contains("object:state-changed:focused|木鱼|0|"); }));
  EXPECT_TRUE(spinUntil([&] { return x_->capture(around) != unringed; })) << "the ring is drawn around it";

  // A screen reader moves the focus too, and the ring goes with it.
  AtspiComponent* about = atspi_accessible_get_component_iface(find(ATSPI_ROLE_PUSH_BUTTON, "关于").get());
  ASSERT_TRUE(about);
  EXPECT_TRUE(atspi_component_grab_focus(about, nullptr));
  g_object_unref(about);
  EXPECT_TRUE(spinUntil([&] { return focusedNames() == std::vector<std::string>{"关于"}; }));
  EXPECT_TRUE(spinUntil([&] { return x_->capture(around) == unringed; })) << "the ring left the reset button";
}

TEST_F(AccessibilityTest, TheObjectAtAPointIsTheDeepestControlDrawnThere) {
  writePreferences(R"({"tokbell.credit":3})");
  start();
  const WindowRect window = x_->rectOf(window_);
  Object frame = adopt(atspi_accessible_get_child_at_index(application_.get(), 0, nullptr));
  ASSERT_TRUE(frame);
  Object view = adopt(atspi_accessible_get_child_at_index(frame.get(), 0, nullptr));
  ASSERT_TRUE(view);
  ASSERT_EQ(roleOf(view), ATSPI_ROLE_PANEL) << describe();
  // The view names the deepest object in one answer; asking again from the top, as mouse review does,
  // lands on the same one.
  auto expectAt = [&](int x, int y, AtspiCoordType type, AtspiRole role, const std::string& name) {
    AtspiComponent* component = atspi_accessible_get_component_iface(view.get());
    ASSERT_TRUE(component);
    Object found = adopt(atspi_component_get_accessible_at_point(component, x, y, type, nullptr));
    g_object_unref(component);
    ASSERT_TRUE(found) << name << ": nothing at " << x << "," << y;
    EXPECT_EQ(roleOf(found), role) << name;
    EXPECT_EQ(nameOf(found), name);
    Object reviewed = deepestAt(frame, x, y, type);
    ASSERT_TRUE(reviewed) << name;
    EXPECT_EQ(nameOf(reviewed), name) << "from the frame down";
  };
  auto centre = [&](const Object& object) {
    const WindowRect rect = extents(object);
    return std::pair{rect.x + rect.width / 2, rect.y + rect.height / 2};
  };
  struct Case {
    AtspiRole role;
    const char* name;
    AtspiCoordType type;
  };
  for (const Case& c : std::vector<Case>{{ATSPI_ROLE_PUSH_BUTTON, "木鱼", ATSPI_COORD_TYPE_SCREEN},
                                         {ATSPI_ROLE_PUSH_BUTTON, "重置功德", ATSPI_COORD_TYPE_WINDOW},
                                         {ATSPI_ROLE_TOGGLE_BUTTON, "声音", ATSPI_COORD_TYPE_SCREEN},
                                         {ATSPI_ROLE_LABEL, "当前功德: 3", ATSPI_COORD_TYPE_WINDOW}}) {
    Object object = find(c.role, c.name);
    ASSERT_TRUE(object) << c.name << " not in\n" << describe();
    auto [x, y] = centre(object);
    if (c.type == ATSPI_COORD_TYPE_WINDOW) x -= window.x, y -= window.y;
    expectAt(x, y, c.type, c.role, c.name);
  }
  // The box ends where its extents say: one pixel right of the woodblock is not the woodblock.
  const WindowRect woodblock = extents(find(ATSPI_ROLE_PUSH_BUTTON, "木鱼"));
  expectAt(woodblock.x + woodblock.width - 1, woodblock.y, ATSPI_COORD_TYPE_SCREEN, ATSPI_ROLE_PUSH_BUTTON,
           "木鱼");
  Object beside = deepestAt(frame, woodblock.x + woodblock.width, woodblock.y, ATSPI_COORD_TYPE_SCREEN);
  EXPECT_TRUE(!beside || nameOf(beside) != "木鱼");

  // Inside an open dialog the point finds the dialog's own buttons, below the dialog.
  act(ATSPI_ROLE_PUSH_BUTTON, "重置功德");
  Object cancel;
  ASSERT_TRUE(spinUntil([&] { return (cancel = find(ATSPI_ROLE_PUSH_BUTTON, "取消")) != nullptr; }))
      << describe();
  auto [cancel_x, cancel_y] = centre(cancel);
  expectAt(cancel_x, cancel_y, ATSPI_COORD_TYPE_SCREEN, ATSPI_ROLE_PUSH_BUTTON, "取消");
  // The dialog answers for its own buttons too, in window coordinates as well.
  AtspiComponent* dialog = atspi_accessible_get_component_iface(find(ATSPI_ROLE_DIALOG, "重置").get());
  ASSERT_TRUE(dialog);
  Object inside = adopt(atspi_component_get_accessible_at_point(
      dialog, cancel_x - window.x, cancel_y - window.y, ATSPI_COORD_TYPE_WINDOW, nullptr));
  EXPECT_TRUE(atspi_component_contains(dialog, cancel_x, cancel_y, ATSPI_COORD_TYPE_SCREEN, nullptr));
  g_object_unref(dialog);
  ASSERT_TRUE(inside);
  EXPECT_EQ(nameOf(inside), "取消");
}

// A reader keeps its place by the objects it holds: the home screen's controls are the same objects, never
// defunct, after a dialog or the about screen covered them, and only what really goes is said to leave, once.
TEST_F(AccessibilityTest, TheHomeScreensObjectsOutliveADialogAndTheAboutScreen) {
  tokbell::testing::StalledProxy proxy(home_.root());
  start(proxy.url());
  const std::vector<std::pair<AtspiRole, std::string>> controls{
      {ATSPI_ROLE_HEADING, "Tokbell"},           {ATSPI_ROLE_LABEL, "当前功德: 0"},
      {ATSPI_ROLE_PUSH_BUTTON, "木鱼"},          {ATSPI_ROLE_PUSH_BUTTON, "重置功德"},
      {ATSPI_ROLE_TOGGLE_BUTTON, "自动Tokbell"}, {ATSPI_ROLE_TOGGLE_BUTTON, "声音"},
      {ATSPI_ROLE_PUSH_BUTTON, "关于"}};
  ASSERT_TRUE(spinUntil([&] {
    return std::all_of(controls.begin(), controls.end(),
                       [&](const auto& c) { return find(c.first, c.second) != nullptr; });
  })) << describe();
  std::map<std::string, Object> held;
  std::map<std::string, std::string> paths;  // of the home screen's controls
  for (const auto& [role, name] : controls) {
    held[name] = find(role, name);
    paths[pathOf(held[name])] = name;
  }
  std::set<std::string> at_start;
  for (const Object& object : all()) at_start.insert(pathOf(object));
  auto expectHomeBack = [&](const char* after) {
    for (const auto& [role, name] : controls) {
      const Object now = find(role, name);
      ASSERT_TRUE(now) << name << " after " << after << "\n" << describe();
      EXPECT_EQ(pathOf(now), pathOf(held[name])) << name << " is the same object after " << after;
      EXPECT_FALSE(hasState(held[name], ATSPI_STATE_DEFUNCT)) << name << " after " << after;
      EXPECT_TRUE(hasState(held[name], ATSPI_STATE_SHOWING)) << name << " after " << after;
    }
  };
  // What the program lists now and did not at the start, by path.
  auto newlyListed = [&] {
    std::map<std::string, std::string> listed;
    for (const Object& object : all())
      if (!at_start.count(pathOf(object))) listed[pathOf(object)] = nameOf(object);
    return listed;
  };

  // The dialog: as with a modal window of GTK's own, the screen beneath stays as it is, in place and
  // showing, while the dialog says it is modal and holds the focus.
  std::size_t since = heard_.events.size();
  act(ATSPI_ROLE_PUSH_BUTTON, "重置功德");
  ASSERT_TRUE(spinUntil([&] { return focusedNames() == std::vector<std::string>{"取消"}; })) << describe();
  // Events come in the order sent: once this one is heard, none sent before it can arrive later.
  ASSERT_TRUE(spinUntil([&] { return heard_.contains("object:state-changed:focused|取消|1|", since); }));
  const std::map<std::string, std::string> dialog = newlyListed();
  EXPECT_EQ(dialog.size(), 3u) << "the dialog and its two buttons: " << ::testing::PrintToString(dialog);
  EXPECT_TRUE(hasState(find(ATSPI_ROLE_DIALOG, "重置"), ATSPI_STATE_MODAL));
  for (const auto& [role, name] : controls) {
    const Object beneath = find(role, name);
    ASSERT_TRUE(beneath) << name << " is still listed beneath the dialog\n" << describe();
    EXPECT_EQ(pathOf(beneath), pathOf(held[name])) << name;
    EXPECT_TRUE(hasState(held[name], ATSPI_STATE_SHOWING)) << name << " is drawn beneath the scrim";
  }
  const std::size_t open = heard_.events.size();
  act(ATSPI_ROLE_PUSH_BUTTON, "取消");
  ASSERT_TRUE(spinUntil([&] { return heard_.contains("object:state-changed:focused|重置功德|1|", open); }));
  ASSERT_TRUE(spinUntil([&] { return find(ATSPI_ROLE_DIALOG, "重置") == nullptr; }));
  expectHomeBack("the dialog");
  // The focus event follows the removals it came with, so every removal is in by now.
  std::map<std::string, int> once;
  for (const auto& [path, name] : dialog) once[path] = 1;
  EXPECT_EQ(heard_.childrenChanged("remove", since), once) << "each of the dialog's objects leaves once, "
                                                              "nothing of the home screen";

  // The about screen covers the home screen, as a stack shows one page: the home screen's objects leave the
  // tree (each said once), stop showing and come back, the same objects, when it closes.
  since = heard_.events.size();
  act(ATSPI_ROLE_PUSH_BUTTON, "关于");
  Object into;  // what takes the focus on the about screen
  ASSERT_TRUE(spinUntil([&] {
    for (const Object& object : all())
      if (roleOf(object) != ATSPI_ROLE_FRAME && hasState(object, ATSPI_STATE_FOCUSED) &&
          !paths.count(pathOf(object)))
        into = object;
    return into != nullptr;
  })) << "the focus moves into the about screen\n"
      << describe();
  ASSERT_TRUE(spinUntil(
      [&] { return heard_.contains("object:state-changed:focused|" + nameOf(into) + "|1|", since); }));
  const std::map<std::string, std::string> about = newlyListed();
  // Everything it opens is a link: the three pages and the fish.
  for (const char* link : {"隐私政策", "产品官网", "作者官网", "图标来源"})
    EXPECT_TRUE(find(ATSPI_ROLE_LINK, link)) << link << " is a link\n" << describe();
  for (const auto& [role, name] : controls) {
    EXPECT_FALSE(hasState(held[name], ATSPI_STATE_DEFUNCT)) << name << " beneath the about screen";
    EXPECT_FALSE(hasState(held[name], ATSPI_STATE_SHOWING)) << name << " is covered";
  }
  const std::size_t shown = heard_.events.size();
  act(ATSPI_ROLE_PUSH_BUTTON, "返回");
  ASSERT_TRUE(spinUntil([&] { return heard_.contains("object:state-changed:focused|关于|1|", shown); }))
      << describe();
  ASSERT_TRUE(spinUntil([&] { return find(ATSPI_ROLE_LINK, "隐私政策") == nullptr; }));
  expectHomeBack("the about screen");
  std::map<std::string, int> left;
  for (const auto& [path, name] : about) left[path] = 1;
  for (const auto& [path, name] : paths) left[path] = 1;
  EXPECT_EQ(heard_.childrenChanged("remove", since), left)
      << "each object of the about screen leaves once, and each of the home screen once while covered";
  for (const auto& [path, name] : paths)
    EXPECT_EQ(heard_.childrenChanged("add", since)[path], 1) << name << " comes back once";
}

}  // namespace
}  // namespace tbtest
