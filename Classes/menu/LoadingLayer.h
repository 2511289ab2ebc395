// The loading screen: builds the global service hub (and with it the save database), writes
// the first-start settings, preloads the images and sound effects the menus and levels use,
// and shows the progress with a loading bar, a running character and five characters that pop
// up one after another. When every resource step has reported it fades to the main menu, once,
// whatever order the steps finish in.
//
// A step is one finished piece of work: an image decoded into the texture cache, a sound
// effect preloaded, or the hub step. Every piece reports exactly once, on the main thread,
// whether or not its file could be loaded, so the bar shows how much work is really done.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace eng {
namespace ui {
class LoadingBar;
}
}  // namespace eng

class LoadingLayer : public eng::Layer {
public:
    static constexpr int kImageCount = 352;
    static constexpr int kSoundCount = 10;
    static constexpr int kTotalSteps = kImageCount + kSoundCount + 1;  // 363, with the hub step
    static constexpr int kRunnerTravel = 490;                          // pixels
    static constexpr int kCharacterSpacing = 72;                       // steps between pop-ups
    static constexpr int kCharacterCount = 5;
    static constexpr int kDotCount = 3;
    static constexpr float kDotInterval = 0.35f;
    static constexpr float kFadeSeconds = 0.5f;

    // How the screen starts its work. Each function starts one piece and must call `done`
    // exactly once, on the main thread and never from inside the call itself. The game's
    // work goes to the texture cache, the sound preloader and a worker for the hub step;
    // tests hand in their own to finish the pieces in any order.
    struct Work {
        std::function<void(const std::string& path, std::function<void()> done)> loadImage;
        std::function<void(const std::string& path, std::function<void()> done)> loadSound;
        std::function<void(std::function<void()> done)> initHub;
        // Optional: starts loading a picture that counts as no step: this screen's own (decoded
        // by the workers while the hub is built) and the main menu's (which then opens without
        // decoding its background).
        std::function<void(const std::string& path)> prefetchImage;
    };
    // The pictures of this screen's own scene file, asked for before anything else.
    static const std::vector<std::string>& screenFiles();
    // The main menu's pictures, prefetched while the screen loads.
    static const std::vector<std::string>& mainMenuFiles();
    // The full-screen pictures among imageFiles(), prefetched right after this screen's own:
    // they take longest to decode and to upload, so they are done while the small ones still
    // come in rather than at the end.
    static const std::vector<std::string>& backgroundFiles();
    static Work gameWork();

    // The files, in the order they are requested.
    static const std::vector<std::string>& imageFiles();
    static const std::vector<std::string>& soundFiles();

    static eng::Scene* scene();
    static LoadingLayer* create();
    static LoadingLayer* create(Work work);
    bool init(Work work);
    ~LoadingLayer() override;

    // One resource step finished (main thread).
    void addResCount();
    // The three dots after the caption: one, two, three, none, one, ...
    void pointSchedule(float dt);

    int getLoadedCount() const { return loadedCount_; }
    bool isDone() const { return done_; }
    eng::ui::LoadingBar* getLoadingBar() const { return loadingBar_; }
    eng::Node* getRunner() const { return runner_; }
    float getRunnerStartX() const { return runnerStartX_; }
    eng::Node* getCharacter(int i) const { return characters_[size_t(i)]; }
    bool hasPopped(int i) const { return popped_[size_t(i)]; }
    eng::Node* getDot(int i) const { return dots_[size_t(i)]; }

    LoadingLayer();

private:
    void initData();
    void createRunner();
    void startPreloads();
    void imageCallFunc() { addResCount(); }
    void musicCallFunc() { addResCount(); }
    void threadGlobalInit() { addResCount(); }
    // Wraps a callback so it does nothing once this layer is gone (a report may come after
    // the game has left the screen, or at shutdown).
    std::function<void()> guarded(void (LoadingLayer::*step)());

    Work work_;
    eng::Node* root_ = nullptr;
    eng::ui::LoadingBar* loadingBar_ = nullptr;
    eng::Node* runner_ = nullptr;
    float runnerStartX_ = 0.f;
    std::array<eng::Node*, kCharacterCount> characters_{};
    std::array<eng::Node*, kDotCount> dots_{};
    int loadedCount_ = 0;
    int dotStep_ = 0;
    int nextCharacter_ = 0;
    std::array<bool, kCharacterCount> popped_{};
    bool done_ = false;
    std::shared_ptr<bool> alive_;
    std::chrono::steady_clock::time_point started_;
};
