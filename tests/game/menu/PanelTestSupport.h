// Helpers for tests of the menu panels: a fresh hub and data directory, a running scene, the
// recording host, a fake clock set to a local date, taps on buttons, and save-file queries.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "core/MyJniClass.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "host/RecordingHost.h"
#include "menu/QX_NEW_HuoDong.h"
#include "tests/game/core/HubTestSupport.h"

namespace paneltest {

inline constexpr float kDt = 1.f / 60.f;

// Seconds since the epoch of local noon on that date (noon keeps daylight-saving shifts away).
inline int64_t localNoon(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

class PanelFixture : public hubtest::HubFixture {
protected:
    void SetUp() override {
        HubFixture::SetUp();
        // The online reward's claims and countdown, as a new process has them (they are the
        // process's, and another test's claims would count as this one's).
        LingQu_Type = QX_NEW_HuoDong_TimeFen = QX_NEW_HuoDong_TimeMiao = 0;
        clock = &useFakeClock(localNoon(2024, 5, 10));
        director = eng::Director::getInstance();
        scene = eng::Scene::create();
        director->runWithScene(scene);
        MyJniClass::setHostBridge(&host);
        hub = Global::getInstance();
        step();
    }
    void TearDown() override {
        MyJniClass::setHostBridge(nullptr);
        HubFixture::TearDown();
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) director->stepFrame(kDt);
    }
    void touch(eng::Director::TouchPhase phase, const eng::Vec2& at) {
        director->queueTouch(phase, 0, at);
        step();
    }
    void tapAt(const eng::Vec2& at) {
        touch(eng::Director::TouchPhase::Began, at);
        touch(eng::Director::TouchPhase::Ended, at);
    }
    // Taps the middle of a node as it stands on screen now.
    void tap(const eng::Node* node) {
        ASSERT_NE(node, nullptr);
        const eng::Size size = node->getContentSize();
        tapAt(node->convertToWorldSpace(eng::Vec2(size.width / 2, size.height / 2)));
    }
    // A key down and up, one frame each, as a keyboard or a gamepad sends it.
    void press(eng::KeyCode key) {
        director->queueKey(key, true);
        step();
        director->queueKey(key, false);
        step();
    }
    void setCoins(int coins) {
        hub->coin = coins;
        hubtest::exec(savePath,
                      "update keyAndValue set value = '" + std::to_string(coins) + "' where key = 'coin'");
    }
    std::string storedCoins() { return hubtest::counterValue(savePath, "coin"); }
    std::string storedStatus(int id) {
        return hubtest::queryOne(savePath,
                                 "select status from playerVirtue where id = '" + std::to_string(id) + "'");
    }
    int storedCount(const std::string& status) {
        return std::stoi(
            hubtest::queryOne(savePath, "select count(*) from playerVirtue where status = '" + status + "'"));
    }

    hubtest::FakeClock* clock = nullptr;
    eng::Director* director = nullptr;
    eng::Scene* scene = nullptr;
    Global* hub = nullptr;
    RecordingHost host;
};

}  // namespace paneltest
