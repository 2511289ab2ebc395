#include "core/MyJniClass.h"

#include <atomic>

#include "core/Global.h"
#include "core/HostBridge.h"
#include "engine/core/Director.h"

namespace {
std::atomic<HostBridge*> g_host{nullptr};
}

void MyJniClass::setHostBridge(HostBridge* host) { g_host = host; }
HostBridge* MyJniClass::getHostBridge() { return g_host.load(); }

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

void HostCallbacks::exitConfirmed() {
    eng::Director::getInstance()->runOnMainThread([] { eng::Director::getInstance()->end(); });
}

void HostCallbacks::videoRewarded() {
    eng::Director::getInstance()->runOnMainThread([] { Global::getInstance()->ShiPinHuiTiao(); });
}
