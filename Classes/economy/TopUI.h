// The top bar of the menu screens: the equipped character's head (a button) with its name and
// the progress number, stamina against the cap with a "+" that opens the stamina panel, the
// coin count with a "+" that opens the video-coin panel, and a back button. It learns of
// changes only by comparing the hub's counts with its own every frame.
//
// The first top bar of a process credits the stamina regenerated while the game was closed.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Node.h"

namespace eng {
class Label;
class LabelAtlas;
class Ref;
class Scene;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

class TopUI : public eng::Node {
public:
    // Owners, set with setLayerID.
    static constexpr int kChapterWheel = 1;
    static constexpr int kPlayerSelect = 2;
    static constexpr int kLottery = 3;

    static constexpr const char* kCoinPanelName = "coinPanel";

    // The main menu, which the chapter wheel's back button leads to; until the game has one,
    // that back button asks the host to leave the game.
    using SceneFactory = std::function<eng::Scene*()>;
    static void setMainMenuFactory(SceneFactory factory);

    static TopUI* create() { return eng::createObject<TopUI>(); }
    bool init() override;

    void setLayerID(int id) { layerID_ = id; }
    int getLayerID() const { return layerID_; }
    void setCustomFunc(std::function<void(int)> func) { customFunc_ = std::move(func); }
    // The lottery machine's head callback (called with 0).
    std::function<void(int)> headFunc;
    // What the owner does just before the back button's iris replaces the scene.
    void setOpenReplaceBlenkFunc(std::function<void()> func) { openReplaceBlenk_ = std::move(func); }

    void updateHeadImage(const std::string& name, int unused);
    void updateHeadImageFindSqlite();
    void checkNumberUpdate();
    void update(float) override { checkNumberUpdate(); }
    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);
    // The stamina panel or the video-coin panel is open on the bar (a closing one is not).
    bool hasOpenPanel() const;
    // The back button's action; Esc (the gamepad's Back and East too) does it as well.
    void dealBack();

    eng::ui::Button* getHeadButton() const { return head_; }
    eng::ui::Button* getStaminaButton() const { return staminaAdd_; }
    eng::ui::Button* getCoinButton() const { return coinAdd_; }
    eng::ui::Button* getBackButton() const { return back_; }
    eng::LabelAtlas* getStaminaLabel() const { return staminaLabel_; }
    eng::LabelAtlas* getStaminaCapLabel() const { return capLabel_; }
    eng::LabelAtlas* getCoinLabel() const { return coinLabel_; }
    eng::LabelAtlas* getProgressLabel() const { return progressLabel_; }
    eng::Label* getNameLabel() const { return nameLabel_; }
    const std::string& getHeadImagePath() const { return headPath_; }

private:
    void initResData();
    // The head button, seen only through the ring's round window.
    eng::ui::Button* headButton(const std::string& image,
                                const std::function<void(eng::Ref*, eng::ui::TouchEventType)>& callback);
    void showHead(const std::string& name, int id);
    void closeIrisToMainMenu();

    int layerID_ = 8;
    int shownStamina_ = 0;
    int shownCoin_ = 0;
    eng::ui::Button* head_ = nullptr;
    eng::ui::Button* staminaAdd_ = nullptr;
    eng::ui::Button* coinAdd_ = nullptr;
    eng::ui::Button* back_ = nullptr;
    eng::LabelAtlas* staminaLabel_ = nullptr;
    eng::LabelAtlas* capLabel_ = nullptr;
    eng::LabelAtlas* coinLabel_ = nullptr;
    eng::LabelAtlas* progressLabel_ = nullptr;
    eng::Label* nameLabel_ = nullptr;
    std::string headPath_;
    std::string nameText_;
    std::function<void(int)> customFunc_;
    std::function<void()> openReplaceBlenk_;
    bool leaving_ = false;
};
