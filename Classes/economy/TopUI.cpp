/*
 * Draws the menu's top bar, keeps its numbers current and routes its buttons and the back key.
 * init copies the hub's counts and builds the children; from then on each frame compares the
 * copies with the hub and rewrites a label only when its number has changed. Where a tap on the
 * head or the back button leads depends on layerID_ and on the callbacks the owner sets after
 * creation: the chapter wheel's back button replaces the scene behind an iris, while the selection
 * and lottery screens are called back and do the rest themselves.
 */
#include "economy/TopUI.h"

#include <algorithm>

#include "Tools/ShaderProgramTest/ClippBlenkCustomShape.h"
#include "core/Global.h"
#include "core/MyJniClass.h"
#include "core/MySqilteObjec.h"
#include "core/PanelSupport.h"
#include "economy/BodyPowerLayer.h"
#include "economy/BodyPowerTimeCheck.h"
#include "economy/CharacterLedger.h"
#include "economy/MyBuyCoin_ShiPin.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "menu/PlayerInfo.h"

namespace {

// The factory is a function-local static, built on first use, so setting it does not depend on the
// order in which global objects are initialised. It is empty until setMainMenuFactory is called,
// and dealBack tests for that.
TopUI::SceneFactory& mainMenuFactory() {
    static TopUI::SceneFactory factory;
    return factory;
}

constexpr const char* kNumberAtlas = "number/topUINumber.png";
// Moving one of these anchors carries along the pictures and \"+\" buttons that are offset from
// it, but the name, stamina, cap and coin labels have absolute positions in initResData and must
// be moved separately.
const eng::Vec2 kHeadTitle(140.f, 640.f);
const eng::Vec2 kStaminaBottom(540.f, 660.f);
const eng::Vec2 kCoinBottom(860.f, 660.f);
// The round window of the head title's ring (the ring's centre, and a radius halfway through
// its band): the whole character sprite is the head, and its hands and feet would hang out of
// the ring without it.
const eng::Vec2 kHeadWindowCentre = kHeadTitle + eng::Vec2(-80.f, 0.f);
constexpr float kHeadWindowRadius = 40.f;

// Counts are shown as they are kept, but a damaged save never shows a negative number.
std::string shownNumber(int value) {
    return std::to_string(std::max(0, value));
}

std::string headImage(const std::string& name) {
    return "player/" + name + "/stay0.png";
}

// The equipped character's folder name and id.
std::pair<std::string, int> equippedCharacter() {
    // The ledger takes the hub's dataLock and may repair the table here, so no caller may hold
    // that lock.
    const CharacterLedger::Character c = CharacterLedger::equipped(*Global::getInstance());
    return {c.name, c.id};
}

}  // namespace

void TopUI::setMainMenuFactory(SceneFactory factory) {
    mainMenuFactory() = std::move(factory);
}

bool TopUI::init() {
    if (!Node::init()) return false;
    Global* hub = Global::getInstance();
    // 8 is none of the three owner ids, so the back button does nothing until setLayerID has been
    // called.
    layerID_ = 8;
    // This comes before the counts are copied below, so stamina credited during the call is
    // already in the first labels. The hub's flag keeps later bars from starting the clock again.
    if (!hub->bodyPowerTimeStarted) {
        hub->getBodyPowerTime()->readyProcessForTime();
        hub->bodyPowerTimeStarted = true;
    }
    shownStamina_ = hub->bodyPowerNum;
    shownCoin_ = hub->coin;
    initResData();
    // Esc (and the gamepad's Back and East) is the back button: the same path as a tap on it.
    panel::listenKeys(
        this,
        [this](eng::KeyCode key, bool pressed) {
            // The release of a back key also returns true, but only the press acts.
            if (!panel::isBackKey(key)) return false;
            if (pressed) dealBack();
            return true;
        },
        false);
    scheduleUpdate();
    return true;
}

void TopUI::initResData() {
    Global* hub = Global::getInstance();
    auto callback = [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); };
    auto sprite = [this](const char* image, eng::Vec2 at) {
        eng::Sprite* s = eng::Sprite::create(image);
        if (s) {
            s->setPosition(at);
            addChild(s);
        }
        return s;
    };
    auto button = [&](const char* normal, const char* pressed, eng::Vec2 at) {
        // An empty pressed picture makes the third picture empty too, as for the back button;
        // otherwise the third repeats the normal one.
        eng::ui::Button* b = panel::makeButton(normal, pressed, pressed[0] ? normal : "", callback);
        if (b) {
            b->setPosition(at);
            addChild(b);
        }
        return b;
    };
    auto number = [this](const std::string& text, eng::Vec2 at, const char* atlas) {
        // The atlas begins at '0' with cells of 14 by 21. A minus sign lies before '0' in the
        // character set and has no cell, which is why the counts go through shownNumber.
        eng::LabelAtlas* label = eng::LabelAtlas::create(text, atlas, 14, 21, '0');
        if (label) {
            label->setPosition(at);
            addChild(label);
        }
        return label;
    };

    // The order of adding is the order of drawing: the plate, the clipped head, then the ring on
    // top of it.
    sprite("menu/headBottom.png", kHeadTitle + eng::Vec2(-80.f, 0.f));
    const auto [name, id] = equippedCharacter();
    headPath_ = headImage(name);
    head_ = headButton(headPath_, callback);
    sprite("menu/headTitle.png", kHeadTitle);
    nameText_ = PlayerInfo::name(id);
    nameLabel_ = eng::Label::createWithTTF(nameText_, "font/HKYuanMini.ttf", 28.f);
    if (nameLabel_) {
        nameLabel_->setAnchorPoint({0.5f, 0.5f});
        nameLabel_->setPosition(200.f, 662.f);
        nameLabel_->setTextColor(eng::Color4B{253, 234, 0, 255});
        addChild(nameLabel_);
    }
    progressLabel_ = number(shownNumber(hub->maxPassNum), kHeadTitle + eng::Vec2(80.f, -25.f),
                            "number/headImageNumber.png");
    if (progressLabel_) {
        progressLabel_->setScale(0.9f);
        progressLabel_->setAnchorPoint({1.f, 0.5f});
    }

    sprite("menu/topBottom.png", kStaminaBottom);
    sprite("menu/bodyPower.png", kStaminaBottom + eng::Vec2(-115.f, 0.f));
    staminaAdd_ = button("menu/addBtn.png", "menu/addBtn0.png", kStaminaBottom + eng::Vec2(75.f, 0.f));
    sprite("menu/topBottom.png", kCoinBottom);
    sprite("menu/coin.png", kCoinBottom + eng::Vec2(-115.f, 0.f));
    coinAdd_ = button("menu/addBtn.png", "menu/addBtn0.png", kCoinBottom + eng::Vec2(75.f, 0.f));
    back_ = button("menu/backBtn.png", "", {1200.f, 660.f});

    staminaLabel_ = number(shownNumber(shownStamina_), {480.f, 658.f}, kNumberAtlas);
    sprite("menu/bodyLine.png", eng::Vec2(480.f, 658.f) + eng::Vec2(25.f, 0.f));
    capLabel_ = number(shownNumber(hub->maxBodyPower), {530.f, 658.f}, kNumberAtlas);
    coinLabel_ = number(shownNumber(shownCoin_), {880.f, 658.f}, kNumberAtlas);
    // The right edge stays at x 880, so a longer balance grows left towards the coin at 745 and
    // away from the \"+\" at 935.
    if (coinLabel_) coinLabel_->setAnchorPoint({1.f, 0.5f});
}

eng::ui::Button* TopUI::headButton(const std::string& image,
                                   const std::function<void(eng::Ref*, eng::ui::TouchEventType)>& callback) {
    eng::ui::Button* b = panel::makeButton(image, "", "", callback);
    if (!b) return nullptr;
    b->setPosition(kHeadTitle + eng::Vec2(-87.f, -10.f));
    b->setScale(0.65f);
    eng::DrawNode* window = eng::DrawNode::create();
    // The clipping node stays at the bar's origin, so the circle and the button's position are
    // both in the bar's space: the window is centred on (60, 640). The button's scale of 0.65 does
    // not change the window.
    window->drawSolidCircle(kHeadWindowCentre, kHeadWindowRadius, 0.f, 64, eng::Color4F{1.f, 1.f, 1.f, 1.f});
    eng::ClippingNode* clip = eng::ClippingNode::create(window);
    clip->addChild(b);
    addChild(clip);
    return b;
}

// Only stamina and coins are followed. The cap and the progress number are drawn once by
// initResData and keep that value for the life of the bar.
void TopUI::checkNumberUpdate() {
    Global* hub = Global::getInstance();
    const int stamina = hub->bodyPowerNum;
    if (stamina != shownStamina_) {
        shownStamina_ = stamina;
        if (staminaLabel_) staminaLabel_->setString(shownNumber(stamina));
    }
    if (hub->coin != shownCoin_) {
        shownCoin_ = hub->coin;
        if (coinLabel_) coinLabel_->setString(shownNumber(shownCoin_));
    }
}

bool TopUI::hasOpenPanel() const {
    if (getChildByName(BodyPowerLayer::kName)) return true;
    // The coin panel remains a child until its remove action has run, so being found by name is
    // not enough to count as open.
    auto* coins = dynamic_cast<CoinRewardPanel*>(getChildByName(kCoinPanelName));
    return coins && !coins->isClosing();
}

void TopUI::buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    // The sound belongs to the start of the press; the action waits for its end.
    if (type == eng::ui::TouchEventType::BEGAN) panel::playButtonSound();
    if (type != eng::ui::TouchEventType::ENDED) return;
    if (sender == head_) {
        // On the selection screen the head leads nowhere. The lottery has its own headFunc, called
        // with 0, and any other owner gets customFunc_(2), the same number that the selection
        // screen's back button passes.
        if (layerID_ == kPlayerSelect) return;
        if (layerID_ == kLottery) {
            if (headFunc) headFunc(0);
        } else if (customFunc_) {
            customFunc_(2);
        }
    } else if (sender == staminaAdd_) {
        BodyPowerLayer::openOn(this);
    } else if (sender == coinAdd_) {
        auto* open = dynamic_cast<CoinRewardPanel*>(getChildByName(kCoinPanelName));
        // An open panel blocks a second one, but a closing one does not, so a quick tap on \"+\"
        // opens a fresh panel.
        if (!open || open->isClosing()) {
            if (MyBuyCoin_ShiPin* panel = MyBuyCoin_ShiPin::create()) addChild(panel, 999, kCoinPanelName);
        }
    } else if (sender == back_) {
        dealBack();
    }
}

void TopUI::dealBack() {
    // Once the change of scene has begun, further taps and key presses are dropped, so a second
    // iris cannot start.
    if (leaving_) return;
    switch (layerID_) {
        case kChapterWheel:
            if (!mainMenuFactory()) {
                // Until the game has a main menu, leaving the wheel means leaving the game.
                Global::getInstance()->getMyJniClass()->senderExitGame();
                return;
            }
            closeIrisToMainMenu();
            break;
        case kPlayerSelect:
        case kLottery:
            if (customFunc_) customFunc_(layerID_);
            break;
        default:
            break;
    }
}

void TopUI::closeIrisToMainMenu() {
    leaving_ = true;
    Global::getInstance()->sceneChangeMark = 2;
    ClippBlenkCustomShape* iris = ClippBlenkCustomShape::create();
    if (!iris) return;
    // The iris goes above the coin panel, which is added at 999.
    addChild(iris, 1000);
    // The owner's hook runs first, then a delay of 0.01 s, and only then does the factory build
    // the main menu. Anything the hook changes is therefore in place before the new scene exists.
    iris->runBlenkAction({640.f, 360.f}, 800.f, 0.001f, 0.5f, [this] {
        if (openReplaceBlenk_) openReplaceBlenk_();
        runAction(eng::Sequence::create(eng::DelayTime::create(0.01f), eng::CallFunc::create([] {
                                            if (mainMenuFactory()) panel::replaceScene(mainMenuFactory()());
                                        })));
    });
}

void TopUI::showHead(const std::string& name, int id) {
    if (head_) head_->loadTextures(headImage(name), "", "");
    // headPath_ has to change together with the button's picture, because
    // updateHeadImageFindSqlite compares against it to decide whether a reload is needed.
    headPath_ = headImage(name);
    nameText_ = PlayerInfo::name(id);
    if (nameLabel_) nameLabel_->setString(nameText_);
}

void TopUI::updateHeadImage(const std::string& name, int) {
    // The inner scope ends the save bracket before showHead loads the picture, so the bracket
    // covers only the lookup of the id.
    int id = 0;
    {
        Global::SaveBracket save;
        id = save->searchIntDataFromTable("playerVirtue", "id", "name", name);
    }
    showHead(name, id);
}

void TopUI::updateHeadImageFindSqlite() {
    const auto [name, id] = equippedCharacter();
    // The path contains the character's name, so an equal path means the same character, and
    // neither the picture nor the name is set again.
    if (headImage(name) == headPath_) return;
    showHead(name, id);
}
