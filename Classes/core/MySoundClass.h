// Preloads one sound effect on a worker thread and reports on the main thread when it is done.
// An instance serves one file and deletes itself when its work is over.
#pragma once

#include <functional>
#include <string>

class MySoundClass {
public:
    static MySoundClass* createNewInstance();

    // Starts the preload; the callback runs once, on the main thread (in a later frame),
    // whether or not the file could be loaded.
    void useAsyLoadSoundEffect(const std::string& path, std::function<void()> callback);

private:
    MySoundClass() = default;
    ~MySoundClass() = default;
    void preloadSoundEffectProcessFunc();

    std::function<void()> callback_;
    std::string path_;
};
