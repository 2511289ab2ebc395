/*
 * Books what a won level earned and then shows it. The level is paused first; initData then
 * compares this run's stars with the stored count, writes the changes in one transaction, copies
 * them into the Global hub only if that succeeded, and draws the panel from the amounts really
 * paid. Keys and buttons meet in dealButtonTouchEnd, where 0 is the wheel, 1 a restart and 2 the
 * next level. Whether there is a next level to go to is decided by nextLevelOpen, both for the
 * early picture loading and for the button.
 */
#include "hud/GameOverLayer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/Global.h"
#include "core/MyJniClass.h"
#include "core/MySqilteObjec.h"
#include "core/PanelSupport.h"
#include "economy/BodyPowerLayer.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "engine/render/particle/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "game/GameLayer.h"
#include "game/LevelPictures.h"
#include "game/PlayerManager.h"
#include "hud/LevelStart.h"
#include "hud/ResultScreenSupport.h"

namespace {

// The row is the star count held before (0 to 2), the column the new count minus one. Going from 1
// star to 3 reads row 1, column 2 and pays 250. Improving step by step pays the same as one jump:
// 50 + 100 + 150 = 300. The zeros are pairs that bring no improvement.
constexpr int kRewardTable[3][3] = {{50, 150, 300}, {0, 100, 250}, {0, 0, 150}};

// The sum is formed in long long, where two ints cannot overflow, and then cut to the int range:
// INT_MAX plus 50 stays INT_MAX.
int saturatedAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

}  // namespace

// The checks keep both indices inside the table. Since newStars must exceed an oldStars of at
// least 0, it is at least 1, and newStars - 1 cannot be negative.
int GameOverLayer::coinReward(int oldStars, int newStars) {
    if (oldStars < 0 || oldStars > 2 || newStars <= oldStars || newStars > 3) return 0;
    return kRewardTable[oldStars][newStars - 1];
}

// Unlike the coins, the amount depends only on the new count once it beats the old one: reaching 2
// stars gives 1 and reaching 3 gives 3, from whatever count the player had before. A first star
// gives nothing.
int GameOverLayer::staminaReward(int oldStars, int newStars) {
    if (newStars <= oldStars || newStars <= 1) return 0;
    return newStars == 2 ? 1 : 3;
}

bool GameOverLayer::init() {
    if (!Node::init()) return false;
    Global* hub = Global::getInstance();
    if (hub->gameLayer) hub->gameLayer->pauseGameLayer();
    panel::swallowTouches(this);
    panel::listenKeys(
        this,
        [this](eng::KeyCode key, bool pressed) {
            if (!pressed) return false;
            if (panel::isBackKey(key)) {
                dealButtonTouchEnd(0);
                return true;
            }
            // Enter goes on to the next level here, while on the fail screen it restarts.
            if (key == eng::KeyCode::ENTER) {
                dealButtonTouchEnd(2);
                return true;
            }
            return false;
        },
        true);
    initData();
    if (hub->getIsMusicOpen())
        eng::AudioEngine::getInstance()->playBackgroundMusic("sound/music/gameWin.ogg", false);
    // Decoded while the screen is up, for its next button. The next level's players wear the
    // character this level's players were made with (nothing in between can change it).
    if (nextLevelOpen()) {
        const PlayerManager* players = hub->gameLayer ? hub->gameLayer->getPlayerManager() : nullptr;
        LevelPictures::prefetch(hub->getPassIndex() + 1, players ? players->getCharacterName() : nullptr);
    }
    return true;
}

// Levels count from 1 and the limit grows by 19 with each unlocked chapter. With unlockChapter at
// 1, level 18 leads on to 19, but level 19 does not lead on to 20. The second test rules out going
// past the last level.
bool GameOverLayer::nextLevelOpen() {
    Global* hub = Global::getInstance();
    const int pass = hub->getPassIndex();
    return pass < 19 * hub->unlockChapter && pass < Global::kLevelCount;
}

void GameOverLayer::initData() {
    Global* hub = Global::getInstance();
    particleStarted_ = false;
    hub->getMyJniClass()->SDKchaping(2);
    const int pass = hub->getPassIndex();

    // The level's row, clamped: a damaged save never indexes outside the reward table.
    const int row = std::clamp(pass - 1, 0, Global::kLevelCount - 1);
    // This is a reference, so the star count assigned after the save goes straight into the cache.
    std::vector<std::string>& entry = hub->passDataCache[size_t(row)];
    // A short row is padded so that index 1, the star count, exists for the read below and for the
    // later write.
    if (entry.size() < 2) entry.resize(2);
    const int oldStars = std::clamp(std::atoi(entry[1].c_str()), 0, 3);
    const int newStars = std::clamp(hub->passStarNum, 0, 3);
    // The cache counts from 0, so index pass is the row of the next level: after level 5, index 5
    // belongs to level 6. The last level has no such row, hence the upper bound.
    const bool unlockNext = pass >= 1 && pass < Global::kLevelCount &&
                            hub->passDataCache[size_t(pass)].size() > 0 &&
                            hub->passDataCache[size_t(pass)][0] == "lock";
    const bool record = newStars > oldStars;
    const int coins = record ? coinReward(oldStars, newStars) : 0;
    const int stamina = record ? staminaReward(oldStars, newStars) : 0;

    // Everything this win changes lands in the save file together, and the hub follows it.
    if (unlockNext || record) {
        // The old stars are already part of the total, so only the gain is added: going from 1
        // star to 3 adds 2. Without a record the difference can be zero or negative, but then the
        // value is not used.
        const int totalStars = saturatedAdd(hub->myStarNum, newStars - oldStars);
        const int coinBalance = saturatedAdd(hub->coin, coins);
        const int staminaCount = std::min(hub->bodyPowerNum + stamina, hub->maxBodyPower);
        bool stored = false;
        {
            Global::SaveBracket save(*hub);
            stored = save->runInTransaction([&] {
                // Each write runs only if the ones before it succeeded. After the first failure
                // the remaining ones are skipped and the lambda returns false.
                bool ok = true;
                if (unlockNext)
                    ok = ok && save->setStringDataValue("passData", "status", "unlock", "passNum",
                                                        std::to_string(pass));
                if (record) {
                    ok = ok && save->setIntDataValue("passData", "starNum", newStars, "passNum",
                                                     std::to_string(pass - 1));
                    ok = ok && save->setIntDataValue("keyAndValue", "myStarNum", totalStars, "", "");
                    ok = ok && save->setIntDataValue("keyAndValue", "coin", coinBalance, "", "");
                    if (stamina > 0)
                        ok = ok && save->setIntDataValue("keyAndValue", "bodyPowerNum", staminaCount, "", "");
                }
                return ok;
            });
            // Memory changes only after the store succeeded, so the hub does not run ahead of the
            // save file.
            if (stored) {
                if (unlockNext) hub->passDataCache[size_t(pass)][0] = "unlock";
                if (record) {
                    entry[1] = std::to_string(newStars);
                    hub->myStarNum = totalStars;
                    hub->coin = coinBalance;
                    if (stamina > 0) hub->bodyPowerNum = staminaCount;
                }
            }
        }
        if (!stored) eng::log("GameOverLayer: the win of level %d could not be stored", pass);
        // The reward rows further down show these two members, so they take the amounts only for a
        // record that was really stored.
        if (stored && record) {
            coinsPaid_ = coins;
            staminaPaid_ = stamina;
        }
    }
    // The top bar's number is the highest open level: a replay of an early level must not lower
    // it, the last level has no level after it, and a refused unlock opened nothing.
    const int reached = std::min(pass + 1, Global::kLevelCount);
    // This has to follow the unlock above, because it reads the status that block may just have
    // changed. Winning level 5 with level 6 open raises the number to at least 6, while a value of
    // 12 stays 12.
    if (reached >= 1 && hub->passDataCache[size_t(reached - 1)].size() > 0 &&
        hub->passDataCache[size_t(reached - 1)][0] == "unlock")
        hub->maxPassNum = std::clamp(std::max(hub->maxPassNum, reached), 1, Global::kLevelCount);

    panel::addDimLayer(this);
    if (eng::Sprite* light = eng::Sprite::create("menu/lotteryAwardLight.png")) {
        light->setPosition(640.f, 400.f);
        light->setScale(1.3f);
        light->runAction(eng::RepeatForever::create(eng::RotateBy::create(0.1f, 15.f)));
        addChild(light);
    }
    const char* decorations[] = {"menu/jumpStar1.png", "menu/jumpStar0.png", "menu/jumpStar0.png",
                                 "menu/jumpStar2.png"};
    const eng::Vec2 positions[] = {{455.f, 421.f}, {540.f, 510.f}, {770.f, 455.f}, {770.f, 385.f}};
    const eng::Vec2 anchors[] = {{1.f, 0.5f}, {1.f, 0.5f}, {0.f, 0.f}, {0.f, 0.f}};
    for (int i = 0; i < 4; ++i) {
        eng::Sprite* s = eng::Sprite::create(decorations[i]);
        if (!s) continue;
        s->setFlippedX(i == 1);
        s->setPosition(positions[i]);
        s->setAnchorPoint(anchors[i]);
        s->setScale(0.01f);
        addChild(s);
        // Each decoration calls startParticle when it has grown, and the flag there lets only the
        // first call through. One picture that loads is therefore enough to start the effect.
        s->runAction(eng::Sequence::create(eng::EaseBackInOut::create(eng::ScaleTo::create(0.35f, 1.f)),
                                           eng::CallFunc::create([this] { startParticle(); })));
    }
    const eng::Vec2 panelAt(635.f, 360.f);
    if (eng::Sprite* bottom = eng::Sprite::create("menu/gameOverBottom.png")) {
        bottom->setPosition(panelAt);
        addChild(bottom);
    }
    const eng::Vec2 starBottom = panelAt + eng::Vec2(5.f, 60.f);
    if (eng::Sprite* s = eng::Sprite::create("menu/overAllStarBottom.png")) {
        s->setPosition(starBottom);
        addChild(s);
    }
    // The stars drawn are those of this run, not the stored best, so a weaker replay shows its own
    // result.
    for (int i = 0; i < newStars; ++i) {
        eng::Sprite* star = eng::Sprite::create("menu/overStar.png");
        if (!star) break;
        const bool middle = i == 1;
        const float scale = middle ? 1.f : 0.8f;
        star->setPosition(starBottom + eng::Vec2(110.f * float(i) - 110.f, 60.f + (middle ? 0.f : -20.f)));
        star->setScale(0.01f);
        addChild(star);
        // The waits are 0.5, 1 and 1.5 seconds, so the stars appear one after another. Each grows
        // 0.2 past its final scale and then settles back.
        star->runAction(eng::Sequence::create(
            eng::DelayTime::create(0.5f * float(i + 1)),
            eng::CallFunc::create([] { panel::playEffect("sound/effect/eatStar.ogg"); }),
            eng::ScaleTo::create(0.2f, scale + 0.2f), eng::ScaleTo::create(0.08f, scale)));
    }
    // The label is returned for the caller to keep, and it is null when it could not be created.
    auto rewardRow = [this](const char* icon, eng::Vec2 at, int amount) {
        if (eng::Sprite* s = eng::Sprite::create(icon)) {
            s->setPosition(at);
            addChild(s);
        }
        const eng::Vec2 plus = at + eng::Vec2(35.f, 0.f);
        if (eng::Sprite* s = eng::Sprite::create("menu/overPlus.png")) {
            s->setPosition(plus);
            addChild(s);
        }
        eng::LabelAtlas* label =
            eng::LabelAtlas::create(std::to_string(amount), "number/overNumber.png", 23, 29, '0');
        if (label) {
            label->setAnchorPoint({0.f, 0.5f});
            label->setPosition(plus + eng::Vec2(15.f, 0.f));
            addChild(label);
        }
        return label;
    };
    const eng::Vec2 coinAt = panelAt + eng::Vec2(-130.f, -60.f);
    coinLabel_ = rewardRow("menu/overCoin.png", coinAt, coinsPaid_);
    staminaLabel_ = rewardRow("menu/overBody.png", coinAt + eng::Vec2(180.f, 0.f), staminaPaid_);

    const char* images[] = {"menu/gameOverMenu.png", "menu/gameOverRestart.png", "menu/gameOverNext.png"};
    for (int i = 0; i < 3; ++i) {
        buttons_[size_t(i)] = panel::makeButton(
            images[i], "", "",
            [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); });
        // A button that could not be made leaves its slot null, and the others are still placed,
        // at -150, 0 and 150 from the panel's centre. The slot number is also the index given to
        // dealButtonTouchEnd.
        if (!buttons_[size_t(i)]) continue;
        buttons_[size_t(i)]->setPosition(panelAt + eng::Vec2(150.f * float(i) - 150.f, -160.f));
        addChild(buttons_[size_t(i)]);
    }
}

void GameOverLayer::startParticle() {
    if (particleStarted_) return;
    // The flag is set before the effect is loaded, so a failed load is not tried again by the
    // remaining decorations.
    particleStarted_ = true;
    eng::ParticleSystem* particle = eng::ParticleSystem::create("effects/particle/overParticle.plist");
    if (!particle) return;
    particle->setPosition(640.f, 800.f);
    particle->setScale(2.2f);
    particle->setTotalParticles(150);
    particle->setGravity({0.f, -450.f});
    particle->setSpeed(450.f);
    addChild(particle);
}

void GameOverLayer::buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) panel::playButtonSound();
    if (type != eng::ui::TouchEventType::ENDED) return;
    for (int i = 0; i < 3; ++i)
        if (sender == buttons_[size_t(i)]) dealButtonTouchEnd(i);
}

void GameOverLayer::dealButtonTouchEnd(int index) {
    // Once a scene change is under way, further keys and touches are dropped, so a quick second
    // press cannot ask for another one.
    if (panel::sceneChangePending()) return;
    Global* hub = Global::getInstance();
    const int pass = hub->getPassIndex();
    if (index == 0) {
        result::backToWheel();
    } else if (index == 1) {
        result::restartLevel(this);
    } else if (index == 2) {
        // The next level lies in a locked chapter (or there is none): back to the wheel, free.
        if (!nextLevelOpen()) {
            result::backToWheel();
            return;
        }
        // A start refused for lack of stamina opens the stamina panel on this layer; any other
        // result needs nothing more here.
        if (LevelStart::start(pass + 1, false) == LevelStart::Result::NeedStamina)
            BodyPowerLayer::openOn(this);
    }
}
