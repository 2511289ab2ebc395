// The settings file: whatever it holds is read, a setting is changed, and what was changed
// reads back the same after a restart.
#include <cstdlib>
#include <fstream>

#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    eng::SettingsStore::destroyInstance();
    eng::SettingsStore* store = eng::SettingsStore::getInstance();
    {
        std::ofstream out(store->filePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const char* key : {"initSqlite", "oneGame", "LingQu_Type", "QX_NEW_HuoDong_TimeFen"}) {
        (void)store->getIntegerForKey(key);
        (void)store->getBoolForKey(key);
        (void)store->hasKey(key);
    }
    const int before = store->getIntegerForKey("gameTime_ri");
    store->setIntegerForKey("gameTime_nian", 2025);
    eng::SettingsStore::destroyInstance();
    store = eng::SettingsStore::getInstance();
    // The change survives, and so does every sound line that was there.
    if (store->getIntegerForKey("gameTime_nian") != 2025) std::abort();
    if (store->getIntegerForKey("gameTime_ri") != before) std::abort();
    eng::SettingsStore::destroyInstance();
    return 0;
}
