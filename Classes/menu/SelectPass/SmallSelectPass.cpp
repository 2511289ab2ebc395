#include "menu/SelectPass/SmallSelectPass.h"

#include <string>

#include "core/Global.h"
#include "core/PanelSupport.h"
#include "economy/BodyPowerLayer.h"
#include "engine/base/Log.h"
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
        eng::Vec2 at(kFirstX + kSpacingX * float(i % kColumns), kFirstY - kSpacingY * float(i / kColumns));
        const std::vector<std::string>& row = hub->passDataCache[size_t(level - 1)];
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
            number->setPosition(button->getContentSize().width / 2.f,
                                button->getContentSize().height / 2.f + 4.f);
            button->addChild(number);
        }
        addChild(button);
        buttons_.emplace_back(level, button);
    }

    panel::listenKeys(
        this,
        [this](eng::KeyCode key, bool pressed) {
            if (pressed || !panel::isBackKey(key)) return false;
            if (!leaving_) leaving_ = panel::replaceScene(SelectPassScene::create(caveIndex_));
            return true;
        },
        false);
    return true;
}

eng::ui::Button* SmallSelectPass::getLevelButton(int level) const {
    for (const auto& [number, button] : buttons_)
        if (number == level) return button;
    return nullptr;
}

void SmallSelectPass::buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) panel::playButtonSound();
    if (type != eng::ui::TouchEventType::ENDED || leaving_) return;
    for (const auto& [level, button] : buttons_) {
        if (button != sender) continue;
        // Like every level start from a menu: fresh lives and 3 stamina, or the stamina panel
        // when there is not enough.
        LevelStart::Result result = LevelStart::start(level, true);
        if (result == LevelStart::Result::Started) leaving_ = true;
        if (result == LevelStart::Result::NeedStamina) BodyPowerLayer::openOn(this);
        return;
    }
}
