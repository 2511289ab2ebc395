// Preloads one sound effect on the engine's job queue and reports on the main thread when it
// is done. An instance serves one file; the job owns it and frees it when the work is over.
#pragma once

#include <functional>
#include <string>

class MySoundClass {
public:
    static MySoundClass* createNewInstance();

    // Starts the preload; the callback runs once, on the main thread (in a later frame),
    // whether or not the file could be loaded. The instance is not to be used afterwards.
    void useAsyLoadSoundEffect(const std::string& path, std::function<void()> callback);

    ~MySoundClass() = default;

private:
    MySoundClass() = default;
    void preloadSoundEffectProcessFunc();

    std::function<void()> callback_;
    std::string path_;
};
