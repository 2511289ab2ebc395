/*
 * Lays out the levels of one cave as a grid, reading from Global's cached level rows which of them
 * are open. Open levels get a button and an entry in buttons_, and the key choice is an index into
 * that list, not a level number. Touches and keys meet in startLevel. leaving_ is set once a level
 * start or the way back has succeeded, and blocks both from then on.
 */
#include "menu/SelectPass/SmallSelectPass.h"

#include <algorithm>
#include <string>

#include "core/Global.h"
#include "core/PanelSupport.h"
#include "economy/BodyPowerLayer.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "hud/LevelStart.h"
#include "menu/SelectPass/SelectPass.h"
#include "menu/SelectPass/SelectPassScene.h"

eng::Scene* SmallSelectPass::scene(int caveIndex) {
    eng::Scene* scene = eng::Scene::create();
    SmallSelectPass* layer = SmallSelectPass::create(caveIndex);
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

SmallSelectPass* SmallSelectPass::create(int caveIndex) {
    return eng::createObject<SmallSelectPass>(caveIndex);
}

// Numbers run on from cave to cave: with 19 levels each, cave 0 holds 1 to 19 and cave 1 holds 20
// to 38. An unknown cave gives an empty list, and so an empty grid.
std::vector<int> SmallSelectPass::levelsOfCave(int caveIndex) {
    std::vector<int> levels;
    if (caveIndex < 0 || caveIndex > SelectPass::kLastCaveIndex) return levels;
    for (int i = 1; i <= SelectPass::kLevelsPerCave; ++i)
        levels.push_back(caveIndex * SelectPass::kLevelsPerCave + i);
    return levels;
}

bool SmallSelectPass::init(int caveIndex) {
    if (!Layer::init()) return false;
    caveIndex_ = caveIndex;
    if (eng::Sprite* board = eng::Sprite::create("menu/smallSelectPassBg0.jpg")) {
        board->setPosition(640.f, 360.f);
        addChild(board);
    }

    Global* hub = Global::getInstance();
    std::vector<int> levels = levelsOfCave(caveIndex);
    for (size_t i = 0; i < levels.size(); ++i) {
        const int level = levels[i];
        // The remainder gives the column and the whole quotient the row, counted downwards. Entry
        // 7 is column 2, row 1: x = 240 + 400 = 640, y = 530 - 134 = 396.
        eng::Vec2 at(kFirstX + kSpacingX * float(i % kColumns), kFirstY - kSpacingY * float(i / kColumns));
        // Rows are stored from 0 and levels count from 1. The cache must hold a row for every
        // level of the cave, as the index is not checked.
        const std::vector<std::string>& row = hub->passDataCache[size_t(level - 1)];
        // A level without any stored data counts as locked.
        if (row.empty() || row[0] != "unlock") {
            if (eng::Sprite* lock = eng::Sprite::create("menu/lockPass.png")) {
                lock->setPosition(at);
                addChild(lock);
            }
            continue;
        }
        auto* button = eng::ui::Button::create("menu/smallPassBtn.png");
        if (!button) continue;
        button->setPosition(at);
        button->addTouchEventListener(
            [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); });
        if (eng::LabelAtlas* number =
                eng::LabelAtlas::create(std::to_string(level), "number/number0.png", 14, 16, '0')) {
            number->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
            number->setScale(3.f);
            // The number is a child of the button, so it is placed in the button's own coordinates
            // and pulses along with it.
            number->setPosition(button->getContentSize().width / 2.f,
                                button->getContentSize().height / 2.f + 4.f);
            button->addChild(number);
        }
        addChild(button);
        buttons_.emplace_back(level, button);
    }

    // As on the cave itself, a back button for a player with only a mouse.
    back_ = panel::addBackButton(this, [this] { goBack(); });

    // The choice starts on the level being played, else on the cave's last open level.
    int start = int(buttons_.size()) - 1;
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].first == hub->getPassIndex()) start = int(i);
    select(start);
    panel::listenKeys(
        this, [this](eng::KeyCode key, bool pressed) { return onKey(key, pressed); }, false);
    return true;
}

eng::ui::Button* SmallSelectPass::getLevelButton(int level) const {
    for (const auto& [number, button] : buttons_)
        if (number == level) return button;
    return nullptr;
}

int SmallSelectPass::getSelectedLevel() const {
    return selected_ >= 0 ? buttons_[size_t(selected_)].first : 0;
}

void SmallSelectPass::select(int index) {
    if (buttons_.empty()) return;
    // Steps past either end stop there: Up from index 2 asks for -3 and gets 0. Up and Down move
    // by five open levels, so where locked levels lie between, the column can change.
    index = std::clamp(index, 0, int(buttons_.size()) - 1);
    if (selected_ >= 0) {
        eng::ui::Button* old = buttons_[size_t(selected_)].second;
        // Stopping the pulse midway would leave the old button at any size up to 1.08, hence the
        // reset.
        old->stopAllActions();
        old->setScale(1.f);
    }
    selected_ = index;
    buttons_[size_t(selected_)].second->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::ScaleTo::create(0.4f, 1.08f), eng::ScaleTo::create(0.4f, 1.f))));
}

bool SmallSelectPass::onKey(eng::KeyCode key, bool pressed) {
    if (panel::isBackKey(key)) {
        // Back acts on release, the other keys on press. The press of a back key is still reported
        // as handled.
        if (!pressed) goBack();
        return true;
    }
    if (!pressed) return false;
    switch (key) {
        case eng::KeyCode::LEFT_ARROW:
            select(selected_ - 1);
            return true;
        case eng::KeyCode::RIGHT_ARROW:
            select(selected_ + 1);
            return true;
        case eng::KeyCode::UP_ARROW:
        case eng::KeyCode::PAD_UP:
            select(selected_ - kColumns);
            return true;
        case eng::KeyCode::DOWN_ARROW:
        case eng::KeyCode::PAD_DOWN:
            select(selected_ + kColumns);
            return true;
        case eng::KeyCode::ENTER:
        case eng::KeyCode::SPACE:  // a gamepad's A
            if (selected_ >= 0) {
                panel::playButtonSound();
                startLevel(buttons_[size_t(selected_)].first);
            }
            return true;
        default:
            return false;
    }
}

void SmallSelectPass::buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    // The sound belongs to the press, the start to the release.
    if (type == eng::ui::TouchEventType::BEGAN) panel::playButtonSound();
    if (type != eng::ui::TouchEventType::ENDED) return;
    for (const auto& [level, button] : buttons_)
        if (button == sender) startLevel(level);
}

void SmallSelectPass::startLevel(int level) {
    if (leaving_) return;
    // Like every level start from a menu: fresh lives and 3 stamina, or the stamina panel when
    // there is not enough.
    LevelStart::Result result = LevelStart::start(level, true);
    // Only a real start locks the list; after any other result the player can choose again.
    if (result == LevelStart::Result::Started) leaving_ = true;
    if (result == LevelStart::Result::NeedStamina) BodyPowerLayer::openOn(this);
}

void SmallSelectPass::goBack() {
    // Takes the result of the scene change, so a failed attempt can be repeated.
    if (!leaving_) leaving_ = panel::replaceScene(SelectPassScene::create(caveIndex_));
}
