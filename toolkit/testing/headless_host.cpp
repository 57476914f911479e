// The host's calls mapped onto the fake clock.
#include "toolkit/testing/headless_host.h"

#include "toolkit/binding/host.h"

namespace tk::testing {

namespace {

HeadlessHost* self(void* host) { return static_cast<HeadlessHost*>(host); }

void postTask(void* host, TbTaskFn fn, void* data) {
  self(host)->loop().post([fn, data] { fn(data); });
}

struct TimerData {
  TbTaskFn fn;
  void* data;
  TbTaskFn destroy;
  ~TimerData() {
    if (destroy) destroy(data);
  }
};

uint64_t startTimer(void* host, int64_t delay_us, int periodic, TbTaskFn fn, void* data, TbTaskFn destroy) {
  auto timer = std::make_shared<TimerData>(TimerData{fn, data, destroy});
  return self(host)->loop().startTimer(Duration{delay_us}, periodic ? Repeat::periodic : Repeat::once,
                                       [timer] { timer->fn(timer->data); });
}

void cancelTimer(void* host, uint64_t id) { self(host)->loop().cancelTimer(id); }

int64_t nowUs(void* host) { return self(host)->loop().now().count(); }

void sendMessage(void* host, const char* channel, const uint8_t* message, size_t size, TbReplyFn reply,
                 void* user_data) {
  g_autoptr(GBytes) bytes = g_bytes_new(message, size);
  tb_messenger_send(self(host)->messenger(), channel, bytes, reply, user_data);
}

const char* assetDirText(void* host) { return self(host)->assetDir().c_str(); }

void scheduleFrame(void*) {}

void postFromMessenger(void* poster, TbTaskFn fn, void* data) { postTask(poster, fn, data); }

}  // namespace

const TbHostApi HeadlessHost::kApi = {nullptr,    scheduleFrame, postTask,    startTimer,
                                      cancelTimer, nowUs,        sendMessage, assetDirText};

HeadlessHost::HeadlessHost(std::filesystem::path asset_dir) : asset_dir_(std::move(asset_dir)) {
  messenger_ = tb_messenger_new(postFromMessenger, this);
  TbHostApi api = kApi;
  api.host = this;
  attachHost(&api);
  installUiLoop(&loop_);
}

HeadlessHost::~HeadlessHost() {
  installUiLoop(nullptr);
  g_clear_object(&messenger_);
}

TbPluginRegistrar* HeadlessHost::newRegistrar(const char* plugin_name) {
  return tb_plugin_registrar_new(plugin_name, messenger_, asset_dir_.c_str());
}

void HeadlessHost::pump(Duration by) { loop_.advance(by); }

}  // namespace tk::testing
