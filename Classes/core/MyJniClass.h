// The game's side of the host bridge: one call per host method. The host is installed once
// for the process (the desktop host, or a recording one in tests); without one the calls do
// nothing, as when the host lacks the method.
#pragma once

#include <string>

class HostBridge;

class MyJniClass {
public:
    // Not owned; must outlive its use. Null removes it. Main thread.
    static void setHostBridge(HostBridge* host);
    static HostBridge* getHostBridge();

    void senderExitGame();
    void SDKshipin();
    void SDKchaping(int place);
    void showToast(const std::string& text);
};
