/*
 * Builds the title screen and sends taps, keys and buttons to one of two ends: asking the host to
 * quit, or leaveFor(), which closes an iris and replaces the scene. leaving_ keeps a second scene
 * change from starting while one is under way. sceneChangeMark in Global decides on entry whether
 * the menu starts its music or opens with an iris, and is set again before the chapter wheel
 * opens.
 */
#include "menu/MainMenu.h"

#include "Tools/ShaderProgramTest/ClippBlenkCustomShape.h"
#include "core/GameApplication.h"
#include "core/Global.h"
#include "core/KeyFocus.h"
#include "core/MyJniClass.h"
#include "core/PanelSupport.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "menu/QX_NEW_HuoDong.h"
#include "menu/SelectPass/SelectPassScene.h"
#include "menu/SelectPassRotate.h"

namespace {
const eng::Vec2 kCentre(640.f, 360.f);

}  // namespace

eng::Scene* MainMenu::scene() {
    eng::Scene* scene = eng::Scene::create();
    MainMenu* layer = MainMenu::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

MainMenu* MainMenu::create() {
    return eng::createObject<MainMenu>();
}

bool MainMenu::init() {
    if (!Layer::init()) return false;
    eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    auto* touches = eng::EventListenerTouchOneByOne::create();
    // The buttons are children drawn above this layer, so they are offered a touch first; the
    // listener here gets the taps that fall elsewhere.
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
    touches->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
    touches->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
    panel::listenKeys(
        this,
        [this](eng::KeyCode key, bool pressed) {
            // Acts on release only; a press and any other key are left for other listeners.
            if (pressed || !panel::isBackKey(key)) return false;
            onKeyReleased(key, nullptr);
            return true;
        },
        false);

    // Comes before the other children so that the background lies beneath them.
    initData();

    Global* hub = Global::getInstance();
    if (hub->getIsMusicOpen() && hub->sceneChangeMark != 2)
        eng::AudioEngine::getInstance()->playBackgroundMusic("sound/music/menu.ogg", true);

    if (hub->sceneChangeMark == 2) {
        iris_ = ClippBlenkCustomShape::create();
        addChild(iris_);
        // The corners are about 734 pixels from the centre (640 and 360 as the sides), so a radius
        // of 800 uncovers the whole screen. iris_ is cleared after removal so that getIris()
        // returns no dead pointer.
        iris_->runBlenkAction(kCentre, 0.001f, 800.f, kIrisSeconds, [this] {
            iris_->removeFromParentAndCleanup(true);
            iris_ = nullptr;
        });
    }

    eng::Label* prompt = eng::Label::createWithTTF("点击屏幕继续", "font/HKYuanMini.ttf", 30.f);
    if (prompt) {
        prompt->setTextColor(eng::Color4B{255, 255, 255, 255});
        prompt->setAnchorPoint(eng::Vec2(0.5f, 1.f));
        prompt->setPosition(640.f, 100.f);
        addChild(prompt);
        prompt->runAction(eng::RepeatForever::create(eng::Blink::create(1.f, 2)));
    }

    // Both buttons share this callback, and buttonCallBack() tells them apart by the sender.
    auto callback = [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); };
    exitButton_ = panel::makeButton("mainMenu/btn_tuichu.png", "", "", callback);
    if (exitButton_) {
        exitButton_->setPosition(50.f, 667.f);
        addChild(exitButton_);
    }
    caveButton_ = panel::makeButton("mainMenu/btn_cave.png", "", "", callback);
    if (caveButton_) {
        caveButton_->setPosition(150.f, 667.f);
        addChild(caveButton_);
    }

    // Keys and a gamepad: the highlight starts on the blinking line, whose Enter (Start, A) is
    // the tap that opens the chapter wheel; ↑ leads to the exit and cave buttons.
    if ((focus_ = KeyFocus::create())) {
        addChild(focus_);
        // The prompt is a label, not a button, so its item is filled in by hand. onTouchEnded()
        // reads neither argument, which makes the nulls acceptable.
        KeyFocus::Item tapToGoOn;
        tapToGoOn.target = prompt;
        tapToGoOn.press = [this] { onTouchEnded(nullptr, nullptr); };
        tapToGoOn.usable = [] { return true; };
        KeyFocus::Rows rows(2);
        // Either button may be missing; the prompt is alone in row 1, so the start position {1, 0}
        // holds regardless.
        for (eng::ui::Button* b : {exitButton_, caveButton_})
            if (b) rows[0].push_back(KeyFocus::forButton(b));
        rows[1].push_back(std::move(tapToGoOn));
        focus_->startAt = [] { return std::pair{1, 0}; };
        focus_->setRows(std::move(rows));
    }

    eng::Size win = eng::Director::getInstance()->getWinSize();
    // Stays hidden until leaveFor() has closed its iris.
    blackCover_ = eng::LayerColor::create(eng::Color4B{0, 0, 0, 255}, win.width, win.height);
    blackCover_->setVisible(false);
    addChild(blackCover_);
    return true;
}

void MainMenu::initData() {
    if (eng::Sprite* bg = eng::Sprite::create("mainMenu/bg.jpg")) {
        bg->setPosition(kCentre);
        addChild(bg);
    }
    if (QX_NEW_HuoDong* countdown = QX_NEW_HuoDong::create()) addChild(countdown);
}

void MainMenu::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    // The start-up figure: from launch to the first main menu a player can tap.
    static bool first = true;
    // The flag is static, so the time is logged once per run of the program, not once per menu.
    if (first) eng::log("main menu: up %.0f ms after launch", GameApplication::millisecondsSinceStart());
    first = false;
}

bool MainMenu::onTouchBegan(eng::Touch* touch, eng::Event* event) {
    // A touch must be claimed here, or the listener would get no onTouchEnded() for it.
    return true;
}

void MainMenu::onTouchEnded(eng::Touch* touch, eng::Event* event) {
    if (leaving_) return;
    // The chapter wheel keeps the music playing and opens with its own iris.
    Global::getInstance()->sceneChangeMark = 1;
    leaveFor(SelectPassRotate::scene);
}

void MainMenu::onKeyReleased(eng::KeyCode key, eng::Event* event) {
    if (panel::isBackKey(key)) Global::getInstance()->getMyJniClass()->senderExitGame();
}

void MainMenu::buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) panel::playButtonSound();
    if (type != eng::ui::TouchEventType::ENDED) return;
    if (sender == exitButton_) {
        Global::getInstance()->getMyJniClass()->senderExitGame();
    } else if (sender == caveButton_ && !leaving_) {
        // This way out leaves sceneChangeMark as it was; only the tap on the screen sets it to 1.
        leaveFor(SelectPassScene::createScene);
    }
}

// Runs in three steps: the iris shrinks for 0.5 seconds, the black cover appears, and 0.01 seconds
// later next() builds the new scene behind that cover. next is a function, so nothing is built
// before then.
void MainMenu::leaveFor(std::function<eng::Scene*()> next) {
    // Set before the animation starts, so a second tap during it cannot begin another iris.
    leaving_ = true;
    auto* closing = ClippBlenkCustomShape::create();
    // At z 1000 it covers the buttons and the highlight. It is not kept in iris_, which holds only
    // the opening iris, so the callbacks capture it.
    addChild(closing, 1000);
    closing->runBlenkAction(kCentre, 800.f, 0.001f, kIrisSeconds, [this, closing, next = std::move(next)] {
        blackCover_->setVisible(true);
        scheduleOnce(
            [this, closing, next](float) {
                if (panel::replaceScene(next())) return;
                // The player stays on the menu and may try again.
                eng::log("MainMenu: the next screen cannot be built");
                // A failed change has to undo all three: the closed iris, the black cover and
                // leaving_. If one stayed, the menu would be hidden or would ignore taps.
                closing->removeFromParentAndCleanup(true);
                blackCover_->setVisible(false);
                leaving_ = false;
            },
            kCoverSeconds, "leave");
    });
}
