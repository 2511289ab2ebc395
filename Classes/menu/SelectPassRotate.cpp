/*
 * Turns a wheel of level buttons under two crossfading backgrounds. Drags, flings, the scroll
 * wheel and the key highlight all end in mySelectPassRotate, which keeps the rotation within
 * limits and shifts the clouds; the rotation falls from 0 as later levels come up. Each frame,
 * update derives from it the current chapter, the visible chapters, the jumping articles and the
 * background mix. Opening a panel goes through screenShotFunc, which hides and pauses this layer
 * behind a frozen picture, and destroyScreenShot undoes that. pendingPanel_ stays set between the
 * two, so only one panel can be opened at a time.
 */
#include "menu/SelectPassRotate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "Tools/ShaderProgramTest/ClippBlenkCustomShape.h"
#include "Tools/ShaderProgramTest/SpriteBlur.h"
#include "core/Global.h"
#include "core/KeyFocus.h"
#include "core/MyJniClass.h"
#include "core/MySqilteObjec.h"
#include "core/PanelSupport.h"
#include "economy/OnlineGetCoin.h"
#include "economy/TopUI.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/io/SceneReader.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "game/LevelPictures.h"
#include "menu/ChapterButtonNode.h"
#include "menu/ConfirmEnterPass.h"
#include "menu/LotteryLayer.h"
#include "menu/PlayerSelect.h"
#include "menu/PromptNotEnoughStar.h"
#include "menu/QX_NEW_HuoDong.h"

namespace {

// How many nodes named article0, article1 and so on are looked up in each chapter. Names not found
// are skipped, but nodes beyond the count would never be animated.
constexpr int kArticleCount[SelectPassRotate::kChapterCount] = {15, 18, 23, 17};
constexpr const char* kTouchTimer = "touchTimer";
constexpr const char* kFling = "fling";

std::string chapterBackground(int chapter) {
    char path[64];
    std::snprintf(path, sizeof path, "selectPassRes/chapter%d/bg.jpg", chapter);
    return path;
}

}  // namespace

eng::Scene* SelectPassRotate::scene() {
    eng::Scene* scene = eng::Scene::create();
    SelectPassRotate* wheel = create();
    if (!scene || !wheel) {
        eng::log("SelectPassRotate: the chapter wheel cannot be built");
        return nullptr;
    }
    scene->addChild(wheel);
    return scene;
}

// The furthest turn for u open chapters, in degrees. u = 1 gives -(54.8 - 6 + 0) = -48.8, u = 2
// gives -(109.6 - 6 + 27.4) = -131, and each further chapter adds another -82.2.
float SelectPassRotate::minRotationFor(int u) {
    return -(2.f * 27.4f * float(u) - 6.f + 27.4f * float(u - 1));
}

// How many level steps the wheel is turned at the start: levels up to 4 need none, level 10 gives
// 6.
int SelectPassRotate::startOffset(int passIndex) {
    return passIndex > 4 ? passIndex - 4 : 0;
}

float SelectPassRotate::flingSpeedFor(float dx, float duration) {
    // Slow, tiny or zero-length touches give 0, meaning no fling. The first two tests are negated
    // comparisons, so a NaN is turned away as well.
    if (!(duration < kFlickTime) || !(std::fabs(dx) > 2.5f) || duration <= 0.f) return 0.f;
    // The sign follows the finger. A flick of 150 pixels in 0.1 s gives 150 / 0.1 / 75 = 20,
    // before the limit below.
    float speed = dx / duration / 75.f;
    if (std::fabs(speed) > kMaxFlingSpeed) speed = speed > 0.f ? kMaxFlingSpeed : -kMaxFlingSpeed;
    return speed;
}

SelectPassRotate::~SelectPassRotate() = default;

bool SelectPassRotate::init() {
    if (!Layer::init()) return false;
    Global* hub = Global::getInstance();
    // A save that names a chapter count outside 1..4 must not take the wheel outside its rim.
    if (hub->unlockChapter < 1 || hub->unlockChapter > kChapterCount) {
        eng::log("SelectPassRotate: unlocked chapter count %d read as %d", hub->unlockChapter,
                 hub->unlockChapter < 1 ? 1 : kChapterCount);
        hub->unlockChapter = hub->unlockChapter < 1 ? 1 : kChapterCount;
    }

    auto* touch = eng::EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return onTouchBegan(t); };
    touch->onTouchMoved = [this](eng::Touch* t, eng::Event*) { onTouchMoved(t); };
    touch->onTouchEnded = [this](eng::Touch* t, eng::Event*) { onTouchEnded(t); };
    touch->onTouchCancelled = [this](eng::Touch*, eng::Event*) { onTouchCancelled(); };
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(touch, this);
    touch->setEnabled(true);
    auto* mouse = eng::EventListenerMouse::create();
    mouse->onMouseScroll = [this](float x, float y, eng::Event*) { onScroll(x, y); };
    dispatcher->addEventListenerWithSceneGraphPriority(mouse, this);

    busy_ = movingLeft_ = false;
    // Not zero, because flingSpeedFor divides by it.
    touchDuration_ = 0.000001f;
    maxRotation_ = 0.f;
    minRotation_ = minRotationFor(hub->unlockChapter);
    flingSpeed_ = flingDeceleration_ = 0.f;
    pendingPanel_ = -1;
    starShown_ = hub->myStarNum;

    // The order of these calls matters: the focus rows are collected last, from buttons that the
    // three calls before have made.
    if (!initDataOrRes()) return false;
    createOtherRes();
    createTopUI();
    createKeyFocus();

    const int p = startOffset(hub->getPassIndex());
    // Direct mode, so the value is in degrees. Buttons stand at 4.3 * k - 13.5; for pass index 10
    // the turn is -25.8, which brings button k = 9 from 25.2 to -0.6, almost to the top.
    mySelectPassRotate(static_cast<float>(-4.3 * double(p)), true);
    bgPath_[0] = chapterBackground(0);
    bgPath_[1] = p == 0 ? chapterBackground(1) : std::string();

    scheduleUpdate();
    if (hub->getIsSoubdEffectOpen() && hub->sceneChangeMark != 1)
        eng::AudioEngine::getInstance()->playBackgroundMusic("sound/music/menu.ogg", true);
    // Mark 1 means arriving through an iris: it opens here, and the music start above is skipped.
    if (hub->sceneChangeMark == 1) {
        iris_ = ClippBlenkCustomShape::create();
        if (iris_) {
            addChild(iris_);
            iris_->runBlenkAction({640.f, 360.f}, 0.001f, 800.f, 0.5f, [this] {
                iris_->removeFromParentAndCleanup(true);
                // The node is gone after the removal, so the member must not keep pointing at it.
                iris_ = nullptr;
            });
        }
    }
    // A black sheet that waits hidden until openReplaceBlenk shows it.
    cover_ = eng::LayerColor::create(eng::Color4B{0, 0, 0, 255}, 1280.f, 720.f);
    if (cover_) {
        cover_->setVisible(false);
        addChild(cover_);
    }
    return true;
}

bool SelectPassRotate::initDataOrRes() {
    if (auto* white = eng::LayerColor::create(eng::Color4B{255, 255, 255, 255}, 1280.f, 720.f))
        addChild(white);
    root_ = eng::SceneReader::createNodeWithFile("studioCSB/selectPass.csb");
    if (!root_) return false;
    addChild(root_);
    cloudNode_ = Global::backNodeForCSB("cloudNode", root_);
    wheel_ = Global::backNodeForCSB("chapter", root_);
    bg_[0] = dynamic_cast<eng::Sprite*>(Global::backNodeForCSB("gameBg0", root_));
    bg_[1] = dynamic_cast<eng::Sprite*>(Global::backNodeForCSB("gameBg1", root_));
    // These four nodes are used later without null tests, so a scene file lacking one fails the
    // whole screen. Articles and signs are optional.
    if (!wheel_ || !cloudNode_ || !bg_[0] || !bg_[1]) {
        eng::log("SelectPassRotate: studioCSB/selectPass.csb lacks the wheel, the clouds or a background");
        return false;
    }
    createCloudEffect();

    auto callback = [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); };
    for (int i = 0; i < kChapterCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "chapter%d", i);
        eng::Node* chapter = Global::backNodeForCSB(name, wheel_);
        if (!chapter) {
            eng::log("SelectPassRotate: studioCSB/selectPass.csb lacks %s", name);
            return false;
        }
        chapters_[size_t(i)] = chapter;
        for (int t = 0; t < kLevelsPerChapter; ++t) {
            // Counts on across chapters, so all the buttons lie on one continuous arc.
            const int k = kLevelsPerChapter * i + t;
            // Neighbouring levels are 4.3 degrees apart: k = 0 stands at -13.5, k = 10 at 29.5.
            const float theta = static_cast<float>(4.3 * double(k) - 13.5);
            const float rad = theta * 0.017453292f;
            // Sine for x and cosine for y put 0 degrees at the top and count clockwise, the same
            // way node rotations do.
            ChapterButtonNode* button =
                ChapterButtonNode::create({kRadius * std::sin(rad), kRadius * std::cos(rad)}, theta, k);
            if (!button) continue;
            button->setScreenShotFunc([this](int id) { screenShotFunc(id); });
            levels_[size_t(i)].push_back(button);
            wheel_->addChild(button);
        }
        for (int j = 0; j < kArticleCount[i]; ++j) {
            std::snprintf(name, sizeof name, "article%d", j);
            eng::Node* article = Global::backNodeForCSB(name, chapter);
            if (!article) continue;
            // The designed scale is kept because the animations overwrite it. Starting as shown
            // means that articles already on screen stay still, while checkJumpArticle squashes
            // the others on its first pass.
            articles_[size_t(i)].push_back({article, true, article->getScaleX(), article->getScaleY()});
        }
        auto* wood = dynamic_cast<eng::ui::Button*>(Global::backNodeForCSB("woodGas", chapter));
        if (wood) {
            wood->addTouchEventListener(callback);
            // The last chapter has no next one to sell, so its sign is hidden and stays out of
            // unlock_.
            if (i == kChapterCount - 1)
                wood->setVisible(false);
            else
                unlock_[size_t(i)] = wood;
        }
    }
    refreshUnlockSigns();
    return true;
}

void SelectPassRotate::refreshUnlockSigns() {
    const int u = Global::getInstance()->unlockChapter;
    for (int i = 0; i < kChapterCount; ++i) {
        eng::Node* done = Global::backNodeForCSB("yijiesuo", chapters_[size_t(i)]);
        eng::Node* cost = Global::backNodeForCSB("star", chapters_[size_t(i)]);
        // The sign in chapter i sells chapter i + 1. With two chapters open, sign 0 is marked as
        // bought and disabled, and sign 1 shows its price. Signs further on are enabled too, but
        // dealUnlockChapter ignores them.
        const bool nextUnlocked = i < u - 1;
        if (done) done->setVisible(nextUnlocked);
        if (cost) cost->setVisible(!nextUnlocked);
        if (i < 3 && unlock_[size_t(i)]) unlock_[size_t(i)]->setEnabled(!nextUnlocked);
    }
}

void SelectPassRotate::createCloudEffect() {
    const int u = Global::getInstance()->unlockChapter;
    // Three clouds per chapter that is open now. This runs once, so a chapter bought later adds
    // none.
    for (int i = 0; i < u; ++i) {
        for (int n = 0; n < 3; ++n) {
            eng::Sprite* cloud = eng::Sprite::create("menu/cloud.png");
            if (!cloud) return;
            cloudNode_->addChild(cloud);
            clouds_.push_back(cloud);
            // The spread widens with the chapter: i = 0 draws from a span of 2675 pixels, i = 1
            // from 5350 pixels shifted right by 1280.
            const int bound = static_cast<int>(std::floor(double(i + 1) * 2.09 * 1280.0));
            cloud->setPosition(float(eng::randomInt() % bound + 1280 * i),
                               float(eng::randomInt() % 150 + 500));
            const float r = eng::random01();
            // Each cloud keeps its own drift of r + 0.5 pixels every 0.1 s, about 5 to 15 pixels a
            // second for r between 0 and 1.
            cloud->runAction(eng::RepeatForever::create(eng::MoveBy::create(0.1f, eng::Vec2(r + 0.5f, 0.f))));
            // Any draw of 0.3 or more is cut to full size, so most clouds are full size and the
            // rest go down to 0.7.
            cloud->setScale(std::min(1.f, eng::random01() + 0.7f));
            cloud->setFlippedX(eng::randomInt() % 2 == 0);
        }
    }
}

void SelectPassRotate::createOtherRes() {
    lottery_ = panel::makeButton(
        "menu/lotteryBtn.png", "", "",
        [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); });
    if (lottery_) {
        lottery_->setPosition(1070.f, 660.f);
        addChild(lottery_);
    }
    online_ = panel::makeButton(
        "menu/btn_zaixianjiangli.png", "", "",
        [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonZaiXianCallBack(sender, type); });
    if (online_) {
        online_->setPosition(1203.f, 540.f);
        addChild(online_);
        // Makes one two-digit field inside the online button, in the button's coordinates. The
        // text is a placeholder that checkOnlineCountdown overwrites.
        auto digits = [this](float x) {
            eng::LabelAtlas* label = eng::LabelAtlas::create("00", "number/selectPassNum.png", 32, 40, '0');
            if (label) {
                label->setPosition(x, 23.f);
                label->setAnchorPoint({0.5f, 0.5f});
                label->setScale(0.66f);
                online_->addChild(label);
            }
            return label;
        };
        minutes_ = digits(51.f);
        if (eng::Sprite* colon = eng::Sprite::create("menu/shuzimaohao.png")) {
            colon->setPosition(79.75f, 23.f);
            online_->addChild(colon);
        }
        seconds_ = digits(109.f);
    }
    if (QX_NEW_HuoDong* countdown = QX_NEW_HuoDong::create()) {
        addChild(countdown);
        // Kept so that screenShotFunc can wake it again after pausing everything else.
        countdown_ = countdown;
    }
    Global::getInstance()->getMyJniClass()->SDKchaping(1);
    const eng::Vec2 bottom(100.f, 555.f);
    if (eng::Sprite* back = eng::Sprite::create("menu/starNumBottom.png")) {
        back->setPosition(bottom);
        addChild(back);
    }
    if (eng::Sprite* icon = eng::Sprite::create("menu/levelStar.png")) {
        icon->setPosition(bottom + eng::Vec2(-60.f, 0.f));
        addChild(icon);
    }
    // The label's characters start at '0', so a minus sign could not be drawn; negative counts
    // show as 0.
    starLabel_ = eng::LabelAtlas::create(std::to_string(std::max(0, starShown_)), "number/topUINumber.png",
                                         14, 21, '0');
    if (starLabel_) {
        starLabel_->setPosition(bottom + eng::Vec2(60.f, 0.f));
        // Anchored at its right end, so a longer number grows to the left.
        starLabel_->setAnchorPoint({1.f, 0.5f});
        addChild(starLabel_);
    }
}

void SelectPassRotate::createTopUI() {
    topUI_ = TopUI::create();
    if (!topUI_) return;
    addChild(topUI_);
    // The top bar opens its panels by the same route as the level buttons, so the pendingPanel_
    // lock covers both.
    topUI_->setCustomFunc([this](int id) { screenShotFunc(id); });
    topUI_->setLayerID(TopUI::kChapterWheel);
    topUI_->setOpenReplaceBlenkFunc([this] { openReplaceBlenk(); });
}

// The highlight for keys and gamepads: the top bar's buttons, the lottery and the online reward
// above; the open levels of the open chapters below, each chapter followed by its unlock sign
// while that sign can be bought.
void SelectPassRotate::createKeyFocus() {
    focus_ = KeyFocus::create();
    if (!focus_) return;
    addChild(focus_);
    KeyFocus::Rows rows(2);
    if (topUI_)
        for (eng::ui::Button* b :
             {topUI_->getHeadButton(), topUI_->getStaminaButton(), topUI_->getCoinButton()})
            if (b) rows[kButtonRow].push_back(KeyFocus::forButton(b));
    for (eng::ui::Button* b : {lottery_, online_})
        if (b) rows[kButtonRow].push_back(KeyFocus::forButton(b));
    Global* hub = Global::getInstance();
    for (int c = 0; c < kChapterCount; ++c) {
        for (ChapterButtonNode* level : levels_[size_t(c)]) {
            eng::ui::Button* b = level->getButton();
            if (!b) continue;
            KeyFocus::Item item = KeyFocus::forButton(b);
            // A level in a far chapter is hidden until the wheel turns to it.
            item.usable = [hub, c] { return c < hub->unlockChapter; };
            rows[kLevelRow].push_back(std::move(item));
        }
        if (c < 3 && unlock_[size_t(c)]) {
            KeyFocus::Item sign = KeyFocus::forButton(unlock_[size_t(c)]);
            sign.usable = [hub, c, b = unlock_[size_t(c)]] {
                // Only the sign of the last open chapter can be chosen. Buying raises the count,
                // which drops this sign and makes the next one usable.
                return c == hub->unlockChapter - 1 && b->isEnabled() && KeyFocus::isShown(b);
            };
            rows[kLevelRow].push_back(std::move(sign));
        }
    }
    // It starts on the open level nearest the middle of the screen.
    focus_->startAt = [this] {
        const auto& levels = focus_->getRows()[size_t(kLevelRow)];
        int best = -1;
        float bestDistance = 0.f;
        for (int i = 0; i < int(levels.size()); ++i) {
            const KeyFocus::Item& item = levels[size_t(i)];
            // Hidden levels are passed over. If none is left, the highlight starts on the first
            // item of the button row.
            if (!item.usable() || !KeyFocus::isShown(item.target)) continue;
            const float distance = std::fabs(item.target->convertToWorldSpaceAR(eng::Vec2::ZERO).x - 640.f);
            if (best < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        return best >= 0 ? std::pair{kLevelRow, best} : std::pair{kButtonRow, 0};
    };
    focus_->onMoved = [this](int row, int) {
        followFocus_ = row == kLevelRow;
        // A coasting wheel would work against the turn towards the highlighted level.
        if (followFocus_) stopFling();
    };
    // The top bar's stamina and coin panels lie above the bar, not above the highlight.
    focus_->suspended = [this] { return topUI_ && topUI_->hasOpenPanel(); };
    focus_->setRows(std::move(rows));
}

// A few frames' turn towards the highlighted level, until it stands within kFollowWindow of the
// top or the wheel is at a limit. It turns as under a finger, clouds and crossfade included.
void SelectPassRotate::followFocus() {
    if (!followFocus_ || busy_ || !focus_ || !wheel_) return;
    const KeyFocus::Item* item = focus_->focused();
    if (!item || !item->target || focus_->getRow() != kLevelRow) {
        // The highlight has left the levels or has no target, so the following ends instead of
        // being tried each frame.
        followFocus_ = false;
        return;
    }
    // The vector from the wheel's centre to the level, both taken in world coordinates, so it
    // already includes the present rotation.
    const eng::Vec2 at =
        item->target->convertToWorldSpaceAR(eng::Vec2::ZERO) - wheel_->convertToWorldSpace(eng::Vec2::ZERO);
    const float angle = std::atan2(at.x, at.y) * 57.29578f;  // clockwise from the top, as rotations are
    float turn = 0.f;
    // Turns only as far as the window's edge, not to the top. A level to the right has a positive
    // angle and needs a negative turn.
    if (angle > kFollowWindow) turn = kFollowWindow - angle;
    if (angle < -kFollowWindow) turn = -kFollowWindow - angle;
    if (std::fabs(turn) < 0.01f) {
        followFocus_ = false;
        return;
    }
    // A quarter of the way each frame, at most 6° and at least 0.2° (or what is left).
    float step = std::clamp(turn * 0.25f, -6.f, 6.f);
    // A turn of -40 gives -10, held to -6; one of -8 gives -2; one of -0.5 gives -0.125, which is
    // raised to -0.2 so that the approach does not crawl.
    if (std::fabs(step) < 0.2f) step = std::clamp(turn, -0.2f, 0.2f);
    const float before = getRotation();
    movingLeft_ = step < 0.f;
    // Multiplied by 64 because the indirect mode divides by 64.
    mySelectPassRotate(step * 64.f, false);
    if (getRotation() == before) followFocus_ = false;  // held at a limit
}

float SelectPassRotate::getRotation() const {
    return wheel_ ? wheel_->getRotation() : 0.f;
}

bool SelectPassRotate::isFlinging() const {
    return isScheduled(kFling);
}

// With direct set, delta is in degrees; otherwise it is in finger pixels, 64 of them to a degree.
// The rotation is held between minRotation_ and maxRotation_.
void SelectPassRotate::mySelectPassRotate(float delta, bool direct) {
    if (!wheel_) return;
    wheel_->setRotation(wheel_->getRotation() + (direct ? delta : delta / 64.f));
    if (wheel_->getRotation() > maxRotation_) {
        wheel_->setRotation(maxRotation_);
        // At a limit the clouds get no shift. For a drag, the flipped flag also skips the wrap
        // test in cloudMoveFunc.
        cloudMoveFunc(0.f, !direct);
    } else if (wheel_->getRotation() < minRotation_) {
        wheel_->setRotation(minRotation_);
        cloudMoveFunc(0.f, !direct);
    } else {
        cloudMoveFunc(delta, direct);
    }
}

void SelectPassRotate::cloudMoveFunc(float delta, bool direct) {
    Global* hub = Global::getInstance();
    for (eng::Sprite* cloud : clouds_) {
        float x = cloud->getPositionX();
        if (direct) {
            // 3481.6 is 2.72 screen widths of 1280, so 82.2 degrees of turn carry the clouds that
            // far, about 42 pixels a degree.
            x += delta * 3481.6f / 82.2f;
        } else {
            x += delta / 6.f;
            // A cloud too far out on either side is brought back, but only while the wheel is
            // being turned; drifting alone does not test this. With one open chapter the bound is
            // 3481.6 + 213 = 3694.6.
            if (std::fabs(x) > float(hub->unlockChapter) * 2.72f * 1280.f + 213.f) {
                const int p = startOffset(hub->getPassIndex());
                const int spread = std::max(1, 3 * hub->unlockChapter);
                // The new place depends on the starting level, not on the present rotation. With p
                // = 0 it is one cloud width left of zero, plus a few random pixels so that clouds
                // do not line up.
                x = static_cast<float>(-4.3 * double(p)) * 3481.6f / 82.2f / 6.f -
                    (cloud->getContentSize().width + float(eng::randomInt() % spread));
            }
        }
        cloud->setPositionX(x);
    }
}

bool SelectPassRotate::onTouchBegan(eng::Touch* touch) {
    // busy_ marks a finger on the wheel. Returning false declines the touch, so a second finger
    // gets no move or end calls.
    if (busy_) return false;
    busy_ = true;
    followFocus_ = false;
    lastPoint_ = startPoint_ = touch->getLocation();
    unschedule(kTouchTimer);
    // Touching a coasting wheel stops it.
    stopFling();
    touchDuration_ = 0.000001f;
    // Its steps (kTouchTick) are shorter than a frame: it runs every frame and adds the frame's
    // time, so the duration is the time the finger was down at any frame rate.
    schedule([this](float dt) { touchDuration_ += dt; }, kTouchTimer);
    return true;
}

void SelectPassRotate::onTouchMoved(eng::Touch* touch) {
    const eng::Vec2 at = touch->getLocation();
    // A move without any change in x counts as leftwards too. The flag decides to which neighbour
    // checkChapterIndex may fade.
    movingLeft_ = !(at.x > lastPoint_.x);
    mySelectPassRotate(at.x - lastPoint_.x, false);
    lastPoint_ = at;
}

void SelectPassRotate::onTouchEnded(eng::Touch* touch) {
    busy_ = false;
    unschedule(kTouchTimer);
    stopFling();
    // The flick is judged by the whole way from the first point over the whole time down, not by
    // the last move.
    const float dx = touch->getLocation().x - startPoint_.x;
    const float speed = flingSpeedFor(dx, touchDuration_);
    // Zero is flingSpeedFor's answer for a touch that was no flick; the wheel then stays where it
    // was let go.
    if (speed != 0.f) startFling(speed, flingDecelerationFor(touchDuration_));
}

// The engine took the touch away: the wheel is free again, without a fling.
void SelectPassRotate::onTouchCancelled() {
    busy_ = false;
    unschedule(kTouchTimer);
}

void SelectPassRotate::startFling(float speed, float deceleration) {
    flingSpeed_ = speed;
    flingDeceleration_ = deceleration;
    flingOwed_ = 0.f;
    // Its ticks (kFlingTick) are shorter than a frame: it runs every frame and makes as many
    // ticks as the frame's time holds, so the wheel coasts at its pace at any frame rate.
    schedule(
        [this](float dt) {
            flingOwed_ += dt;
            // The small allowance keeps rounding from losing a tick, and time short of a tick is
            // carried to the next frame. isFlinging is tested each round because
            // scrollMoveSchedule can end the fling in the middle of a frame.
            while (flingOwed_ + 1e-5f >= kFlingTick && isFlinging()) {
                flingOwed_ -= kFlingTick;
                scrollMoveSchedule();
            }
        },
        kFling);
}

void SelectPassRotate::stopFling() {
    unschedule(kFling);
}

void SelectPassRotate::scrollMoveSchedule() {
    // Ends at a small speed rather than at exactly zero, which repeated subtraction might step
    // over.
    if (std::fabs(flingSpeed_) <= kStopSpeed) {
        flingSpeed_ = 0.f;
        stopFling();
        return;
    }
    // Takes the deceleration off the size and keeps the sign: -20 with a deceleration of 0.5
    // becomes -19.5, which the indirect mode turns into about -0.3 degrees for this tick.
    flingSpeed_ = (flingSpeed_ / std::fabs(flingSpeed_)) * (std::fabs(flingSpeed_) - flingDeceleration_);
    mySelectPassRotate(flingSpeed_, false);
}

// Turning the wheel down (or to the right) shows the later levels, as dragging leftwards does.
void SelectPassRotate::onScroll(float scrollX, float scrollY) {
    // A finger on the wheel has precedence over scrolling.
    if (busy_) return;
    const float notches = scrollY + scrollX;
    if (notches == 0.f) return;
    const float push = notches * kScrollSpeed;
    // Scrolling the way the wheel already coasts adds to its speed; scrolling the other way drops
    // the old speed and starts from this push alone.
    float speed = (isFlinging() && (flingSpeed_ > 0.f) == (push > 0.f)) ? flingSpeed_ + push : push;
    speed = std::clamp(speed, -kMaxFlingSpeed, kMaxFlingSpeed);
    movingLeft_ = !(speed > 0.f);
    stopFling();
    // Slows down like a flick that took 0.05 s.
    startFling(speed, flingDecelerationFor(0.05f));
}

void SelectPassRotate::update(float dt) {
    // The turn comes first, so the checks after it see this frame's rotation.
    // checkShowChapterStatus still works with the chapter index of the previous frame, since
    // checkChapterIndex follows it.
    followFocus();
    checkShowChapterStatus();
    checkJumpArticle();
    checkChapterIndex();
    checkStarNumber();
    checkOnlineCountdown();
}

void SelectPassRotate::checkOnlineCountdown() {
    auto twoDigits = [](int v) {
        char text[16];
        // Pads to two digits: 7 becomes "07", and a negative value becomes "00".
        std::snprintf(text, sizeof text, v < 10 ? "0%d" : "%d", std::max(0, v));
        return std::string(text);
    };
    if (minutes_) minutes_->setString(twoDigits(QX_NEW_HuoDong_TimeFen));
    if (seconds_) seconds_->setString(twoDigits(QX_NEW_HuoDong_TimeMiao));
    countdownFinished_ = QX_NEW_HuoDong_TimeFen == 0 && QX_NEW_HuoDong_TimeMiao == 0;
    // Read from the settings every frame, so a claim shows at once; the clamp keeps a stored value
    // within what the comparison below expects.
    LingQu_Type = std::clamp(eng::SettingsStore::getInstance()->getIntegerForKey(QX_NEW_HuoDong::kClaimsKey),
                             0, QX_NEW_HuoDong::kMaxClaims);
    if (online_) {
        online_->setEnabled(countdownFinished_);
        // After the last claim the button is shrunk to nothing, together with its digits.
        online_->setScale(LingQu_Type == QX_NEW_HuoDong::kMaxClaims ? 0.f : 1.f);
    }
}

void SelectPassRotate::buttonZaiXianCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) panel::playButtonSound();
    if (type != eng::ui::TouchEventType::ENDED || sender != online_) return;
    auto* open = dynamic_cast<CoinRewardPanel*>(getChildByName(kOnlineRewardName));
    // A second tap must not stack a second reward panel, but one that is already closing does not
    // block a new one.
    if (open && !open->isClosing()) return;
    if (OnlineGetCoin* reward = OnlineGetCoin::create()) addChild(reward, 999, kOnlineRewardName);
}

void SelectPassRotate::checkShowChapterStatus() {
    for (int i = 0; i < kChapterCount; ++i) {
        // The current chapter and its direct neighbours. At chapter 0 that is 0 and 1.
        const bool near = i >= chapterIndex_ - 1 && i <= chapterIndex_ + 1;
        chapters_[size_t(i)]->setVisible(near);
        for (ChapterButtonNode* button : levels_[size_t(i)]) button->setVisible(near);
    }
}

void SelectPassRotate::checkJumpArticle() {
    const int u = std::min(Global::getInstance()->unlockChapter, kChapterCount);
    for (int i = 0; i < u; ++i) {
        eng::Node* chapter = chapters_[size_t(i)];
        for (JUMPARTICLE& record : articles_[size_t(i)]) {
            const eng::Vec2 at = chapter->convertToWorldSpace(record.node->getPosition());
            // The test uses the article's origin; the margin of 500 pixels on the left keeps an
            // article up while its origin is already off screen.
            const bool inside = at.x >= -500.f && at.x <= 1280.f && at.y >= 0.f && at.y <= 720.f;
            if (inside && !record.shown) {
                articleRunActionFunc(record.node, true, record.baseScaleX, record.baseScaleY);
                // Remembering the state starts the animation once per crossing and not every
                // frame.
                record.shown = true;
            } else if (!inside && record.shown) {
                articleRunActionFunc(record.node, false, record.baseScaleX, record.baseScaleY);
                record.shown = false;
            }
        }
    }
}

int SelectPassRotate::countShownArticles(int chapter) const {
    int n = 0;
    for (const JUMPARTICLE& record : articles_[size_t(chapter)]) n += record.shown;
    return n;
}

void SelectPassRotate::articleRunActionFunc(eng::Node* node, bool show, float baseX, float baseY) {
    // An article that crosses the edge again during the half-second delay would otherwise run both
    // animations against each other.
    node->stopAllActions();
    if (show) {
        // Starts flat and springs up to the designed scale. Hiding ends at the same 0.01 height
        // but has no sound.
        node->setScaleY(0.01f);
        node->runAction(eng::Sequence::create(
            eng::DelayTime::create(0.5f),
            eng::CallFunc::create([] { panel::playEffect("sound/effect/articleJump.ogg"); }),
            eng::EaseBackOut::create(eng::ScaleTo::create(0.2f, baseX, baseY))));
    } else {
        node->runAction(
            eng::Sequence::create(eng::DelayTime::create(0.5f),
                                  eng::EaseBackOut::create(eng::ScaleTo::create(0.2f, baseX, 0.01f))));
    }
}

void SelectPassRotate::checkChapterIndex() {
    // The rotation is zero or negative, so the whole part of its size in chapter angles is the
    // chapter: -1.95 turns give chapter 1 and f = 0.95.
    const double r = getRotation();
    const double turns = r / double(kChapterAngle);
    chapterIndex_ = std::abs(static_cast<int>(turns));
    const double f = std::fabs(turns) - double(chapterIndex_);
    // The last tenth of a chapter fades to the next one while turning left, and the first tenth
    // fades to the previous one while turning right. At the border the fade is complete and the
    // index changes, so the plain case below carries on with the same picture.
    if (f > 0.9 && movingLeft_) {
        changeBgAndArticle(static_cast<float>(1.0 - f), true);
    } else if (f < 0.1 && chapterIndex_ > 0 && !movingLeft_) {
        changeBgAndArticle(static_cast<float>(f), false);
    } else {
        // Even chapters are drawn by bg_[0] and odd ones by bg_[1], so neighbours never share a
        // sprite.
        const bool even = chapterIndex_ % 2 == 0;
        bg_[0]->setOpacity(even ? 255 : 0);
        bg_[1]->setOpacity(even ? 0 : 255);
    }
}

void SelectPassRotate::changeBgAndArticle(float x, bool towardsNext) {
    const int c = chapterIndex_;
    const int n = towardsNext ? c + 1 : c - 1;
    // Past the last chapter there is no picture to fade to.
    if (n < 0 || n >= kChapterCount) return;
    const bool even = c % 2 == 0;
    eng::Sprite* current = bg_[even ? 0 : 1];
    const size_t other = even ? 1 : 0;
    const std::string path = chapterBackground(n);
    // Runs on every frame of a fade; comparing paths means the picture is set only when it
    // differs.
    if (path != bgPath_[other]) {
        bg_[other]->setTexture(path);
        bgPath_[other] = path;
    }
    // x runs from 0 to 0.1 and is stretched to 0..255. At x = 0.05, a is 127.5 and both pictures
    // stand at 127.
    const float a = x * 255.f * 10.f;
    current->setOpacity(static_cast<uint8_t>(std::clamp(int(a), 0, 255)));
    bg_[other]->setOpacity(static_cast<uint8_t>(std::clamp(int(255.f - a), 0, 255)));
}

void SelectPassRotate::checkStarNumber() {
    const int stars = Global::getInstance()->myStarNum;
    if (stars == starShown_) return;
    starShown_ = stars;
    if (starLabel_) starLabel_->setString(std::to_string(std::max(0, stars)));
}

void SelectPassRotate::buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) panel::playButtonSound();
    if (type != eng::ui::TouchEventType::ENDED) return;
    if (lottery_ && sender == lottery_) screenShotFunc(kLotteryPanel);
    // Called for any sender; it returns at once for one that is not an unlock sign.
    dealUnlockChapter(sender);
}

void SelectPassRotate::dealUnlockChapter(eng::Ref* sender) {
    int i = -1;
    for (int k = 0; k < 3; ++k)
        if (unlock_[size_t(k)] && sender == unlock_[size_t(k)]) i = k;
    if (i < 0) return;
    Global* hub = Global::getInstance();
    // Only the next chapter can be bought: an older sign must never lower the count.
    if (hub->unlockChapter != i + 1) return;
    // With sign 1 the count must be 2, and it becomes 3 once the cost is paid and stored.
    if (hub->myStarNum >= kUnlockCost[size_t(i)]) {
        // The stars and the chapter they buy land in the save file together, and the wheel
        // opens the chapter only once the file has both: half of it would take the stars and
        // keep the chapter shut at the next start.
        const int balance = hub->myStarNum - kUnlockCost[size_t(i)];
        bool stored = false;
        {
            Global::SaveBracket save(*hub);
            stored = save->runInTransaction([&] {
                return save->setIntDataValue("keyAndValue", "myStarNum", balance, "", "") &&
                       save->setIntDataValue("keyAndValue", "unlockChapter", i + 2, "", "");
            });
            // The values in memory follow only after the store has succeeded, so the screen never
            // runs ahead of the save.
            if (stored) {
                hub->myStarNum = balance;
                hub->unlockChapter = i + 2;
            }
        }
        if (!stored) {
            eng::log("SelectPassRotate: chapter %d could not be stored as unlocked; no star spent", i + 2);
            return;
        }
        panel::playEffect("sound/effect/unlockChapter.ogg");
        // Without the new limit the wheel would still stop at the old chapter's end: from one
        // chapter to two it goes from -48.8 to -131.
        minRotation_ = minRotationFor(hub->unlockChapter);
        refreshUnlockSigns();
    } else if (PromptNotEnoughStar* prompt = PromptNotEnoughStar::create([] {})) {
        addChild(prompt, 500);
    }
}

void SelectPassRotate::screenShotFunc(int id) {
    Global* hub = Global::getInstance();
    // A panel is opening or open (a second finger, a second tap in the same frame): the level
    // chosen first stays chosen.
    if (pendingPanel_ != -1 || panel::sceneChangePending()) {
        // A later tap may have changed the pass index by now; this puts back the level the panel
        // is being opened for.
        if (id == kConfirmPanel && pendingPanel_ == kConfirmPanel) hub->setPassIndex(pendingLevel_);
        return;
    }
    if (id != kConfirmPanel && id != kPlayerSelectPanel && id != kLotteryPanel) return;
    eng::Node* parent = getParent();
    // The blur, the frozen picture and the panel all go on the parent, because this layer is
    // hidden and paused under them.
    if (!parent) return;
    pendingPanel_ = id;
    pendingLevel_ = hub->getPassIndex();
    // The panel comes a frame later with a preview of the level's map: its tileset, and the
    // rest of the level's pictures, start decoding now.
    if (id == kConfirmPanel) LevelPictures::prefetch(pendingLevel_);
    // A finger may still be down as the panel opens. A busy_ left true would make onTouchBegan
    // refuse every touch after the return.
    busy_ = false;
    followFocus_ = false;
    unschedule(kTouchTimer);
    stopFling();
    if (topUI_) topUI_->setVisible(id == kConfirmPanel);

    // Mid-fade both backgrounds are half transparent. The stronger one is shown fully for the
    // picture, and destroyScreenShot puts these values back.
    savedOpacity_ = {float(bg_[0]->getOpacity()), float(bg_[1]->getOpacity())};
    if (bg_[0]->getOpacity() >= bg_[1]->getOpacity()) {
        bg_[0]->setOpacity(255);
        bg_[1]->setOpacity(0);
    } else {
        bg_[0]->setOpacity(0);
        bg_[1]->setOpacity(255);
    }

    SpriteBlur* blur = SpriteBlur::create("", 1);
    if (blur) {
        blur->setBlurRadius(8.f);
        blur->setBlurSampleNum(5.f);
        blur->splitIntoPasses();
        blur->setPosition(640.f, 360.f);
        // A half turn plus a mirrored x leaves only a vertical flip, which sets a rendered
        // texture, stored bottom row first, upright again.
        blur->setRotation(180.f);
        blur->setFlippedX(true);
        parent->addChild(blur);
        blur_ = blur;
    }
    // Only after the blur has been made, since a hidden wheel would be missing from its picture.
    setVisible(false);
    Global::pauseOrResumeNode(this, true);
    pause();
    // The panel is a layer over this screen, not a screen of its own: the online reward goes
    // on counting down under it.
    if (countdown_) countdown_->resume();

    const eng::Size size = blur ? blur->getContentSize() : eng::Director::getInstance()->getWinSize();
    // Into the screenshot the blur was made from (it reads its own x pass now): two
    // window-sized textures at once, not three.
    eng::RefPtr<eng::RenderTexture> capture = blur ? blur->takeSpentScreenshot() : nullptr;
    if (!capture) capture = eng::RenderTexture::create(int(size.width), int(size.height));
    if (capture) {
        // The wheel is hidden by now, so this captures the blurred picture on the parent.
        capture->captureRunningScene();
        capture->releaseFramebuffer();
        if (eng::Sprite* frozen = eng::Sprite::createWithTexture(capture->getTexture())) {
            frozen->setPosition(640.f, 360.f);
            frozen->setRotation(180.f);
            frozen->setFlippedX(true);
            parent->addChild(frozen);
            screenshot_ = frozen;
            // The frozen screen covers the blur: it and its x pass go before the panel comes.
            if (blur_) blur_->removeFromParentAndCleanup(true);
            blur_ = nullptr;
        }
    }

    // On the parent: the pause of this layer must not hold the panel back.
    parent->runAction(eng::Sequence::create(
        eng::DelayTime::create(0.01f), eng::CallFunc::create([this, parent] {
            // Still there only if the frozen picture could not be made; the blur has covered the
            // screen until now.
            if (blur_) blur_->removeFromParentAndCleanup(true);
            blur_ = nullptr;
            eng::Node* opened = nullptr;
            // Each panel gets this as its close callback; it is the way back to a visible, running
            // wheel.
            auto close = [this] { destroyScreenShot(); };
            if (pendingPanel_ == kConfirmPanel) {
                ConfirmEnterPass* confirm = ConfirmEnterPass::create(Global::getInstance()->getPassIndex());
                if (confirm) confirm->setCloseScreenShot(close);
                opened = confirm;
            } else if (pendingPanel_ == kPlayerSelectPanel) {
                PlayerSelect* select = PlayerSelect::create();
                if (select) select->setCloseCallback(close);
                opened = select;
            } else if (pendingPanel_ == kLotteryPanel) {
                LotteryLayer* lottery = LotteryLayer::create();
                if (lottery) lottery->setCloseCallback(close);
                opened = lottery;
            }
            if (!opened) {
                // Without a panel nothing would ever call close, and the wheel would stay hidden
                // and paused.
                destroyScreenShot();
                return;
            }
            parent->addChild(opened);
            panel_ = opened;
        })));
}

void SelectPassRotate::destroyScreenShot() {
    // Makes a second call harmless, such as one from a panel that reports its closing twice.
    if (pendingPanel_ == -1) return;
    bg_[0]->setOpacity(static_cast<uint8_t>(savedOpacity_[0]));
    bg_[1]->setOpacity(static_cast<uint8_t>(savedOpacity_[1]));
    if (topUI_) topUI_->setVisible(true);
    if (screenshot_) screenshot_->removeFromParentAndCleanup(true);
    screenshot_ = nullptr;
    if (blur_) blur_->removeFromParentAndCleanup(true);
    blur_ = nullptr;
    // Only the pointer is dropped here; the panel node itself is not removed.
    panel_ = nullptr;
    setVisible(true);
    Global::pauseOrResumeNode(this, false);
    resume();
    if (topUI_) topUI_->updateHeadImageFindSqlite();
    // Cleared last: until then screenShotFunc refuses to open another panel.
    pendingPanel_ = -1;
}

void SelectPassRotate::openReplaceBlenk() {
    // Nothing in this class hides the sheet again, so the screen stays black from here on.
    if (cover_) cover_->setVisible(true);
}
