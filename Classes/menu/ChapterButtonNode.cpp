/*
 * Shows one level of a chapter as a button or a lock, with three stars below, from the hub's
 * cached save entry. A tap stores the level in the hub and asks the owner, through openPanel_, for
 * the confirmation.
 */
#include "menu/ChapterButtonNode.h"

#include <cstdlib>

#include "core/Global.h"
#include "core/PanelSupport.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"

bool ChapterButtonNode::init(const eng::Vec2& position, float angle, int levelIndex) {
    if (!Node::init()) return false;
    setPosition(position);
    setRotation(angle);
    levelIndex_ = levelIndex;

    Global* hub = Global::getInstance();
    // An index out of range gives no entry and is drawn as locked.
    const bool valid = levelIndex >= 0 && levelIndex < Global::kLevelCount;
    const std::vector<std::string>* entry = valid ? &hub->passDataCache[size_t(levelIndex)] : nullptr;
    const bool unlocked = entry && !entry->empty() && (*entry)[0] == "unlock";
    int stars = 0;
    // The second field holds the stars; text that is no number counts as 0.
    if (unlocked && entry->size() > 1) stars = std::atoi((*entry)[1].c_str());

    if (unlocked) {
        button_ = panel::makeButton(
            "menu/levelBtn.png", "", "",
            [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); });
        if (button_) addChild(button_);
    } else if (eng::Sprite* lock = eng::Sprite::create("menu/lockPass.png")) {
        addChild(lock);
    }
    for (int i = 0; i < 3; ++i) {
        // Gold stops at three whatever the save says: 2 gives gold, gold, gray, and 5 gives three
        // gold.
        const bool gold = unlocked && i < stars;
        eng::Sprite* star = eng::Sprite::create(gold ? "menu/levelStar.png" : "menu/grayLevelStar.png");
        if (!star) continue;
        star->setPosition(40.f * float(i) - 38.f, -45.f);
        addChild(star);
        stars_[size_t(i)] = star;
        shownStars_ += gold;
    }
    if (unlocked) createLabelNum();
    return true;
}

void ChapterButtonNode::createLabelNum() {
    number_ =
        eng::LabelAtlas::create(std::to_string(levelIndex_ + 1), "number/selectPassNum.png", 32, 40, '0');
    if (number_) addChild(number_);
}

void ChapterButtonNode::buttonCallBack(eng::Ref*, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) panel::playButtonSound();
    if (type != eng::ui::TouchEventType::ENDED) return;
    // Stored before the panel opens, so the hub already names the tapped level; index 0 is level
    // 1.
    Global::getInstance()->setPassIndex(levelIndex_ + 1);
    if (openPanel_) openPanel_(kConfirmPanel);
}
