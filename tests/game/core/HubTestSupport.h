// Helpers for tests of the hub and its services: a fake clock that the test steps second by
// second, direct SQL on the save file, and a fixture that gives every test a fresh data
// directory and a fresh hub.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Global.h"
#include "core/MySqilteObjec.h"
#include "economy/BodyPowerTimeCheck.h"
#include "engine/base/Clock.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "tests/support/TestEnv.h"

namespace hubtest {

// Simulated time. sleepSeconds blocks until the test has moved the time past the wake-up
// point, so a worker's whole timeline runs in as many steps as the test makes.
class FakeClock final : public eng::Clock {
public:
    explicit FakeClock(int64_t start) : now_(start) {}

    int64_t nowSeconds() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }

    void sleepSeconds(int64_t seconds) override {
        std::unique_lock<std::mutex> lock(mutex_);
        const int64_t wake = now_ + seconds;
        auto it = sleepers_.insert(wake);
        changed_.wait(lock, [&] { return now_ >= wake || released_; });
        sleepers_.erase(it);
    }

    // Threads asleep whose wake-up time has not come yet.
    int blockedSleepers() {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (int64_t wake : sleepers_)
            if (wake > now_ && !released_) ++n;
        return n;
    }

    void tick() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++now_;
        }
        changed_.notify_all();
    }

    // Jumps (the game was closed meanwhile); nobody may be asleep.
    void set(int64_t t) {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ = t;
    }

    // From now on every sleep returns at once (shutting down).
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t now_;
    std::multiset<int64_t> sleepers_;
    bool released_ = false;
};

// Rows of a query on a save file, every value as text ("" for NULL).
// Opens read-write so a journal left by a killed process is rolled back first.
inline std::vector<std::vector<std::string>> query(const std::string& path, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path;
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char* t = sqlite3_column_text(stmt, c);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

inline std::string queryOne(const std::string& path, const std::string& sql) {
    auto rows = query(path, sql);
    return rows.empty() || rows[0].empty() ? std::string("<none>") : rows[0][0];
}

// Runs statements on a save file (creating it), for building damaged or odd files.
inline void exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

inline std::string counterValue(const std::string& path, const std::string& key) {
    return queryOne(path, "select value from keyAndValue where key = '" + key + "'");
}

// A fresh data directory and no hub before each test; the hub and its workers are gone after.
class HubFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Global::destroyInstanceForTests();
        // As a new process has them (a texture cache that outlived a director may wait for
        // lost decodes).
        eng::TextureCache::destroyInstance();
        eng::fixRandomSeed(testenv::kRandomSeed);
        dir = testenv::freshWritableDir();
        savePath = eng::FileUtils::getInstance()->getWritablePath() + "jump.mqa";
    }
    void TearDown() override {
        // Sleeping workers wake at once, see the hub going and end.
        if (fakeClock) fakeClock->release();
        Global::destroyInstanceForTests();
        eng::setClock(nullptr);
        fakeClock.reset();
        MySqilteObjec::setFirstRunRowHookForTests(nullptr);
        eng::Director::destroyInstance();
    }
    // Installs a fake clock for the rest of the test (it outlives the hub's workers).
    FakeClock& useFakeClock(int64_t start) {
        fakeClock = std::make_unique<FakeClock>(start);
        eng::setClock(fakeClock.get());
        return *fakeClock;
    }
    // Starts the game again on the same data directory.
    Global* restartHub() {
        Global::destroyInstanceForTests();
        eng::SettingsStore::destroyInstance();
        return Global::getInstance();
    }

    std::string dir;
    std::string savePath;
    std::unique_ptr<FakeClock> fakeClock;
};

}  // namespace hubtest
