// The chapter wheel, the level-select screen: the 76 levels stand as buttons on the rim of a
// huge wheel (radius 2345) of which only the top arc shows. Dragging sideways turns it, a flick
// lets it coast, and it cannot turn past the unlocked chapters; at the end of each chapter an
// unlock sign spends stars on the next one. Crossing a chapter crossfades the background,
// scenery pops up as it comes into view and clouds drift with the wheel.
//
// Panels (the level confirmation, and the character selection and lottery once those screens
// exist) open over a blurred frozen screenshot of the wheel, which is hidden and paused until
// the panel closes.
//
// Keys: ← / → (the gamepad's d-pad or stick) move a highlight from level to level, and the
// wheel turns to follow it; ↑ / ↓ move it between the levels and the buttons above them (the
// top bar's head and "+", the lottery, the online reward); Enter or Space (Start, A) press
// what it frames, as a tap would. The mouse wheel gives the wheel a push; Esc (the gamepad's
// Back/East) is the top bar's back button.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/input/KeyCode.h"

namespace eng {
class LabelAtlas;
class Ref;
class Sprite;
class Touch;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

class ChapterButtonNode;
class ClippBlenkCustomShape;
class KeyFocus;
class TopUI;

class SelectPassRotate : public eng::Layer {
public:
    // Panel ids of screenShotFunc.
    static constexpr int kPlayerSelectPanel = 2;
    static constexpr int kLotteryPanel = 3;
    static constexpr int kConfirmPanel = 7;

    static constexpr int kChapterCount = 4;
    static constexpr int kLevelsPerChapter = 19;
    static constexpr float kRadius = 2345.f;
    static constexpr float kLevelStep = 4.3f;      // degrees between neighbouring levels
    static constexpr float kChapterAngle = 82.2f;  // degrees per chapter, for the crossfade
    static constexpr float kTouchTick = 0.008f;
    static constexpr float kFlickTime = 0.35f;
    static constexpr float kFlingTick = 0.01f;
    static constexpr float kMaxFlingSpeed = 60.f;
    static constexpr float kStopSpeed = 1.5f;
    // The wheel turns until the highlighted level stands within this many degrees of the top.
    static constexpr float kFollowWindow = 12.f;
    // Rows of the key highlight.
    static constexpr int kButtonRow = 0;
    static constexpr int kLevelRow = 1;
    // One notch of the mouse wheel adds this much fling speed.
    static constexpr float kScrollSpeed = 14.f;

    static eng::Scene* scene();
    static SelectPassRotate* create() { return eng::createObject<SelectPassRotate>(); }
    bool init() override;
    ~SelectPassRotate() override;

    // The minimum rotation for a number of unlocked chapters (the maximum is 0).
    static float minRotationFor(int unlockedChapters);
    // The start rotation's offset: passIndex − 4 above 4, else 0.
    static int startOffset(int passIndex);
    // Fling speed of a released flick (0 when it does not coast) and its deceleration per tick.
    static float flingSpeedFor(float dx, float duration);
    static float flingDecelerationFor(float duration) { return (duration + duration) * 6.f; }

    void mySelectPassRotate(float delta, bool direct);
    void cloudMoveFunc(float delta, bool direct);
    void screenShotFunc(int id);
    void destroyScreenShot();
    void openReplaceBlenk();
    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);
    void dealUnlockChapter(eng::Ref* sender);
    void buttonZaiXianCallBack(eng::Ref* sender, eng::ui::TouchEventType type);

    bool onTouchBegan(eng::Touch* touch);
    void onTouchMoved(eng::Touch* touch);
    void onTouchEnded(eng::Touch* touch);
    void onTouchCancelled();
    // The mouse wheel: each notch pushes the wheel.
    void onScroll(float scrollX, float scrollY);
    // Coasting: every 0.01 s the speed drops by the deceleration and turns the wheel, until it
    // is 1.5 or less.
    void startFling(float speed, float deceleration);
    void stopFling();

    void update(float dt) override;

    // --- state, for tests and the bench ---
    eng::Node* getWheel() const { return wheel_; }
    float getRotation() const;
    float getMinRotation() const { return minRotation_; }
    float getMaxRotation() const { return maxRotation_; }
    int getChapterIndex() const { return chapterIndex_; }
    float getFlingSpeed() const { return flingSpeed_; }
    float getFlingDeceleration() const { return flingDeceleration_; }
    bool isFlinging() const;
    bool isBusy() const { return busy_; }
    float getTouchDuration() const { return touchDuration_; }
    int getPendingPanel() const { return pendingPanel_; }
    eng::Sprite* getBackground(int i) const { return bg_[size_t(i)]; }
    const std::string& getBackgroundPath(int i) const { return bgPath_[size_t(i)]; }
    eng::Node* getChapterNode(int i) const { return chapters_[size_t(i)]; }
    const std::vector<ChapterButtonNode*>& getLevelButtons(int chapter) const {
        return levels_[size_t(chapter)];
    }
    const std::vector<eng::Sprite*>& getClouds() const { return clouds_; }
    eng::ui::Button* getUnlockButton(int i) const { return unlock_[size_t(i)]; }
    eng::LabelAtlas* getStarLabel() const { return starLabel_; }
    eng::ui::Button* getLotteryButton() const { return lottery_; }
    eng::ui::Button* getOnlineRewardButton() const { return online_; }
    static constexpr const char* kOnlineRewardName = "onlineReward";
    TopUI* getTopUI() const { return topUI_; }
    eng::Node* getScreenshot() const { return screenshot_; }
    eng::Node* getPanel() const { return panel_; }
    eng::LayerColor* getCover() const { return cover_; }
    int countShownArticles(int chapter) const;
    KeyFocus* getKeyFocus() const { return focus_; }
    // True while the wheel turns towards the highlighted level.
    bool isFollowingFocus() const { return followFocus_; }

private:
    struct JUMPARTICLE {
        eng::Node* node = nullptr;  // belongs to the scene file's tree
        bool shown = true;
        float baseScaleX = 1.f;
        float baseScaleY = 1.f;
    };

    bool initDataOrRes();
    void createCloudEffect();
    void createOtherRes();
    void createTopUI();
    void checkShowChapterStatus();
    void checkJumpArticle();
    void checkChapterIndex();
    void changeBgAndArticle(float x, bool towardsNext);
    void checkStarNumber();
    void checkOnlineCountdown();
    void articleRunActionFunc(eng::Node* node, bool show, float baseX, float baseY);
    void scrollMoveSchedule();
    void refreshUnlockSigns();
    void createKeyFocus();
    void followFocus();

    eng::Node* root_ = nullptr;
    eng::Node* wheel_ = nullptr;
    eng::Node* cloudNode_ = nullptr;
    std::array<eng::Sprite*, 2> bg_{};
    std::array<std::string, 2> bgPath_;
    std::array<eng::Node*, kChapterCount> chapters_{};
    std::array<std::vector<ChapterButtonNode*>, kChapterCount> levels_;
    std::array<std::vector<JUMPARTICLE>, kChapterCount> articles_;
    std::array<eng::ui::Button*, 3> unlock_{};
    static constexpr std::array<int, 4> kUnlockCost{30, 40, 50, 50};
    std::vector<eng::Sprite*> clouds_;
    int chapterIndex_ = 0;
    float maxRotation_ = 0.f;
    float minRotation_ = 0.f;

    bool busy_ = false;
    bool movingLeft_ = false;
    float touchDuration_ = 0.000001f;
    eng::Vec2 lastPoint_;
    eng::Vec2 startPoint_;
    float flingSpeed_ = 0.f;
    float flingDeceleration_ = 0.f;
    float flingOwed_ = 0.f;  // time the fling has not yet ticked for
    KeyFocus* focus_ = nullptr;
    bool followFocus_ = false;

    std::array<float, 2> savedOpacity_{};
    int pendingPanel_ = -1;
    int pendingLevel_ = 0;
    int starShown_ = 0;
    eng::LabelAtlas* starLabel_ = nullptr;
    eng::ui::Button* lottery_ = nullptr;
    eng::ui::Button* online_ = nullptr;
    eng::LabelAtlas* minutes_ = nullptr;
    eng::LabelAtlas* seconds_ = nullptr;
    bool countdownFinished_ = false;
    eng::Node* countdown_ = nullptr;  // the online reward's, a child
    TopUI* topUI_ = nullptr;
    ClippBlenkCustomShape* iris_ = nullptr;
    eng::LayerColor* cover_ = nullptr;
    eng::Node* blur_ = nullptr;        // while a panel opens
    eng::Node* screenshot_ = nullptr;  // while a panel is open
    eng::Node* panel_ = nullptr;
};
