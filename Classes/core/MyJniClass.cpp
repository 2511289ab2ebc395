#include "core/MyJniClass.h"

#include <atomic>
#include <functional>

#include "core/Global.h"
#include "core/HostBridge.h"
#include "engine/base/Assert.h"
#include "engine/core/Director.h"

namespace {
std::atomic<HostBridge*> g_host{nullptr};
}

void MyJniClass::setHostBridge(HostBridge* host) {
    g_host = host;
}
HostBridge* MyJniClass::getHostBridge() {
    return g_host.load();
}

void MyJniClass::senderExitGame() {
    if (HostBridge* host = g_host.load()) host->exitGame();
}

void MyJniClass::SDKshipin() {
    if (HostBridge* host = g_host.load()) host->SDKshipin();
}

void MyJniClass::SDKchaping(int place) {
    if (HostBridge* host = g_host.load()) host->SDKchaping(place);
}

void MyJniClass::showToast(const std::string& text) {
    if (HostBridge* host = g_host.load()) host->showToast(text);
}

namespace {
// The host answers on a thread of its own; the effect waits for the main thread's next frame.
// An answer before there is a director (or after it went) has nowhere to go.
void onMainThread(std::function<void()> effect) {
    eng::Director* director = eng::Director::getInstanceIfExists();
    ENG_ASSERT(director, "a host callback arrived while there is no director");
    if (director) director->runOnMainThread(std::move(effect));
}
}  // namespace

void HostCallbacks::exitConfirmed() {
    onMainThread([] { eng::Director::getInstance()->end(); });
}

void HostCallbacks::videoRewarded() {
    onMainThread([] { Global::getInstance()->ShiPinHuiTiao(); });
}
