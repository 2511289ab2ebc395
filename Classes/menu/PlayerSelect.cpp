/*
 * Builds the character selection from a sorted copy of the ledger's records and keeps the screen
 * in step with that list. A position in the list fixes both page and slot (position 13 is page 1,
 * slot 4), so paging, the equip mark, the caption and the price all derive from it. Taps on heads,
 * arrows and the action button arrive in one callback, which turns a page, picks a head, or buys
 * or equips the current pick. A readiness flag holds back new picks and the action button until
 * the button has finished appearing. Purchases and equips go to the ledger first and change the
 * list afterwards.
 */
#include "menu/PlayerSelect.h"

#include <utility>

#include "Tools/ShaderProgramTest/SpriteGray.h"
#include "core/Global.h"
#include "core/KeyFocus.h"
#include "core/PanelSupport.h"
#include "economy/CharacterLedger.h"
#include "economy/TopUI.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/input/EventListener.h"
#include "engine/render/Animation.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "menu/PlayerInfo.h"

namespace {

constexpr const char* kFont = "font/HKYuanMini.ttf";
constexpr eng::Color4B kNameColour{150, 70, 20, 255};
constexpr eng::Color4B kDescriptionColour{105, 65, 35, 255};
constexpr const char* kPayImage = "menu/payButtonBottom.png";
constexpr const char* kPayPressedImage = "menu/payButtonBottom0.png";
constexpr const char* kAlreadyEquipImage = "menu/alreadyEquip.png";
constexpr const char* kEquipCaption = "menu/equipWrite.png";
constexpr const char* kPriceCaptions[PlayerSelect::kPageCount] = {"menu/btn_1600.png", "menu/btn_2100.png",
                                                                  "menu/btn_3200.png"};

// Slots count from left to right, then down: slot 0 is at (250, 495), slot 4 in row 1, column 1 at
// (435, 310), and slot 8 at (620, 125).
eng::Vec2 slotPosition(int slot) {
    const int row = slot / 3, column = slot % 3;
    return {250.f + 185.f * column, 495.f - 185.f * row};
}

// `pattern` receives the frame number from 0, so "stay%d.png" with a count of 4 names stay0.png to
// stay3.png. `folder` must end in a slash, because the file name is simply appended. The result is
// null when the animation cannot be made, so the caller has to check it.
eng::Animate* frames(const std::string& folder, const char* pattern, int count, float delay, int loops) {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, pattern, i);
        files.push_back(folder + file);
    }
    eng::Animation* animation = eng::Animation::createWithFiles(files, delay, loops);
    return animation ? eng::Animate::create(animation) : nullptr;
}

// Empty text becomes -1, an id outside 0..26, for which PlayerInfo gives empty text.
int toInt(const std::string& text) {
    return text.empty() ? -1 : std::atoi(text.c_str());
}

}  // namespace

// A page outside 0..2 costs as much as the last one, 3200. The caption in
// dealTouchPlayerBtnForShow is capped at the last page too, so the price shown and the price taken
// agree.
int PlayerSelect::priceOfPage(int page) {
    static constexpr int kPrices[kPageCount] = {1600, 2100, 3200};
    return page >= 0 && page < kPageCount ? kPrices[page] : kPrices[kPageCount - 1];
}

// Not a strict ordering: an "unlock" and an "equip" record each come before the other, so this
// must not be handed to std::sort. A locked record never comes before an owned one, and two
// records of equal status never precede each other.
bool PlayerSelect::sortMyCompare(const Record& a, const Record& b) {
    if (a.status == CharacterLedger::kLock && b.status != CharacterLedger::kLock) return false;
    return a.status != b.status;
}

// A quicksort whose pivot is an index, not a copy, so a swap can put another record at list[m] in
// the middle of a pass. From lock, unlock, equip the first pass swaps 0 and 1, the next swaps 1
// and 2, leaving unlock, equip, lock: owned first, but the equipped one not necessarily in front.
// Records of equal status are swapped too, so sorting a sorted list can still reorder it. An empty
// list arrives with hi = -1 and returns at once.
void PlayerSelect::sortMyVector(std::vector<Record>& list, int lo, int hi) {
    if (lo < 0 || hi >= static_cast<int>(list.size()) || lo >= hi) return;
    int i = lo, j = hi;
    const int m = (lo + hi) / 2;
    for (;;) {
        while (sortMyCompare(list[i], list[m]) && i < hi) ++i;
        while (sortMyCompare(list[m], list[j]) && j > lo) --j;
        if (i <= j) {
            std::swap(list[i], list[j]);
            ++i;
            --j;
        }
        if (i >= j) break;
    }
    // When i and j end on the same index, both ranges contain it, so the order of these two calls
    // can affect the result.
    if (i < hi) sortMyVector(list, i, hi);
    if (lo < j) sortMyVector(list, lo, j);
}

bool PlayerSelect::init() {
    if (!eng::Layer::init()) return false;
    panel::swallowTouches(this);

    addChild(eng::LayerColor::create(eng::Color4B{0, 0, 0, 100}));
    page_ = 0;
    ready_ = false;
    // The button is created with the already-equipped picture, and a pick reloads its textures
    // only when the mode changes, so mode and picture must start as a pair.
    actionMode_ = kEquipped;
    initData();
    createButtonForPlayer();
    // The pick, purchase and animation code uses the action button without a null check, so the
    // panel does not open without it.
    if (!actionButton_) return false;
    topUI_ = TopUI::create();
    if (topUI_) {
        addChild(topUI_);
        topUI_->setCustomFunc([this](int) { closePlayerSelect(); });
        topUI_->setLayerID(TopUI::kPlayerSelect);
    }
    createKeyFocus();
    return true;
}

// Keys and a gamepad: the heads in their three rows, the page arrows at both ends of the middle
// row and the action button after the last head; Enter (Start, A) presses as a tap does.
void PlayerSelect::createKeyFocus() {
    focus_ = KeyFocus::create();
    if (!focus_) return;
    addChild(focus_);
    auto slot = [this](int s) { return KeyFocus::forButton(slots_[size_t(s)].button); };
    KeyFocus::Rows rows(3);
    for (int s = 0; s < 3; ++s) rows[0].push_back(slot(s));
    if (previousPage_) rows[1].push_back(KeyFocus::forButton(previousPage_));
    for (int s = 3; s < 6; ++s) rows[1].push_back(slot(s));
    if (nextPage_) rows[1].push_back(KeyFocus::forButton(nextPage_));
    for (int s = 6; s < 9; ++s) rows[2].push_back(slot(s));
    rows[2].push_back(KeyFocus::forButton(actionButton_));
    for (auto& row : rows)
        for (auto& item : row)
            if (!item.target) return;  // a slot without its button: no keys, as no taps
    // It starts on the head in the preview.
    focus_->startAt = [this] {
        // Position 13 is slot 4, so row 1, column 1; the previous-page arrow comes first in that
        // row, which makes the index 2.
        const int s = selected_ % kSlotsPerPage;
        const int row = s / 3;
        return std::pair{row, s % 3 + (row == 1 && previousPage_ ? 1 : 0)};
    };
    // The top bar's stamina and coin panels lie above the bar, not above the highlight.
    focus_->suspended = [this] { return topUI_ && topUI_->hasOpenPanel(); };
    focus_->setRows(std::move(rows));
}

void PlayerSelect::initData() {
    records_.clear();
    for (const CharacterLedger::Character& c : CharacterLedger::load(*Global::getInstance()))
        records_.push_back(
            {"player/" + c.name + "/stay0.png", c.name, c.status, c.price, std::to_string(c.id)});
    sortMyVector(records_, 0, static_cast<int>(records_.size()) - 1);
}

void PlayerSelect::createButtonForPlayer() {
    if (auto* backing = eng::Sprite::create("menu/playerInfoBottom.png")) {
        backing->setPosition(1035.f, 270.f);
        addChild(backing);
    }
    nameLabel_ = eng::Label::createWithTTF("", kFont, 30.f, eng::Size::ZERO, eng::TextHAlignment::CENTER);
    if (nameLabel_) {
        nameLabel_->setPosition(1045.f, 340.f);
        // Dark on the light information backing; white there can hardly be read.
        nameLabel_->setTextColor(kNameColour);
        addChild(nameLabel_);
    }
    descriptionLabel_ = eng::Label::createWithTTF("", kFont, 30.f, eng::Size(220.f, 0.f),
                                                  eng::TextHAlignment::LEFT, eng::TextVAlignment::TOP);
    if (descriptionLabel_) {
        // Anchored at its top edge, so a longer description grows downwards from y = 300 and stays
        // clear of the name above.
        descriptionLabel_->setAnchorPoint(eng::Vec2(0.5f, 1.f));
        descriptionLabel_->setPosition(1045.f, 300.f);
        descriptionLabel_->setTextColor(kDescriptionColour);
        addChild(descriptionLabel_);
    }

    auto callback = [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); };
    for (int s = 0; s < kSlotsPerPage; ++s) {
        PlayerSelectVirtue& slot = slots_[s];
        slot.button = eng::ui::Button::create("menu/playerSelectBottom.png");
        if (!slot.button) continue;
        slot.button->setPosition(slotPosition(s));
        slot.button->addTouchEventListener(callback);
        addChild(slot.button);
        // The heads are made from the first nine records whichever page will open; breakPageShow
        // below gives them the right pictures. A slot past the end of the list keeps its button
        // but gets no head, and breakPageShow then skips it.
        const Record* record = s < static_cast<int>(records_.size()) ? &records_[s] : nullptr;
        slot.head = record ? SpriteGray::create(record->imagePath) : nullptr;
        if (!slot.head) continue;
        slot.head->setScale(0.8f);
        slot.head->setPosition(slotPosition(s));
        addChild(slot.head);
        if (record->status == CharacterLedger::kLock) slot.head->setGray();
    }

    previousPage_ = eng::ui::Button::create("menu/playerChange.png");
    nextPage_ = eng::ui::Button::create("menu/playerChange.png");
    if (previousPage_ && nextPage_) {
        previousPage_->setPosition(100.f, 300.f);
        previousPage_->addTouchEventListener(callback);
        addChild(previousPage_);
        nextPage_->setPosition(760.f, 300.f);
        nextPage_->setScaleX(-1.f);  // the same arrow, pointing the other way
        nextPage_->addTouchEventListener(callback);
        addChild(nextPage_);
    }

    equipMark_ = eng::Sprite::create("menu/equipMark.png");
    if (equipMark_) addChild(equipMark_);

    actionButton_ = eng::ui::Button::create(kAlreadyEquipImage);
    if (!actionButton_) return;
    actionButton_->setPosition(1035.f, 120.f);
    actionButton_->addTouchEventListener(callback);
    addChild(actionButton_);
    runAppear();
    // In the opening mode, kEquipped, there is nothing to press; picking a locked or an unlocked
    // character enables the button.
    actionButton_->setEnabled(false);
    // A child of the button, so it shrinks and grows with it; its position is in the button's own
    // coordinates.
    caption_ = eng::Sprite::create();
    const eng::Size size = actionButton_->getContentSize();
    caption_->setPosition(size.width / 2 + 10.f, size.height / 2 + 10.f);
    caption_->setVisible(false);
    actionButton_->addChild(caption_);

    // The panel opens on the page of the equipped character. This has to precede the three calls
    // below, which read page_ and shownImagePath_.
    const int e = equippedPosition();
    if (e >= 0) {
        page_ = e / kSlotsPerPage;
        selected_ = e;
        shownImagePath_ = records_[e].imagePath;
        showInfo(records_[e]);
    }
    breakPageShow();
    resetEquipMarkPosition();
    createShowPlayer();
}

// The callback runs while the panel is still attached. Removal comes last because losing its
// parent may free the panel, so no member may be used after it.
void PlayerSelect::closePlayerSelect() {
    if (closeCallback_) closeCallback_();
    removeFromParentAndCleanup(true);
}

// Turns the page by giving the existing heads new pictures; page 2, slot 8 shows record 26. Locked
// characters keep an enabled button, since picking one is the way to buy it.
void PlayerSelect::breakPageShow() {
    for (int s = 0; s < kSlotsPerPage; ++s) {
        PlayerSelectVirtue& slot = slots_[s];
        const int n = page_ * kSlotsPerPage + s;
        if (!slot.button || !slot.head || n >= static_cast<int>(records_.size())) continue;
        slot.button->setEnabled(true);
        slot.head->setVisible(true);
        slot.head->setTexture(records_[n].imagePath);
        // The same head may have shown a character of the other kind on the last page, so the gray
        // is set or released each time.
        if (records_[n].status == CharacterLedger::kLock)
            slot.head->setGray();
        else
            slot.head->releaseGray();
    }
}

void PlayerSelect::resetEquipMarkPosition() {
    const int e = equippedPosition();
    if (!equipMark_ || e < 0) return;
    // The mark belongs to one character and is hidden while another page is shown. For position 13
    // it sits on page 1 at (435, 310) + (60, 60) = (495, 370).
    equipMark_->setVisible(e / kSlotsPerPage == page_);
    equipMark_->setPosition(slotPosition(e % kSlotsPerPage) + eng::Vec2(60.f, 60.f));
}

void PlayerSelect::createShowPlayer() {
    if (preview_) preview_->removeFromParentAndCleanup(true);
    preview_ = eng::Sprite::create(shownImagePath_);
    if (!preview_) return;
    preview_->setPosition(1035.f, 470.f);
    addChild(preview_);
    // "player/player3/stay0.png" gives "player/player3/", the folder that holds the stay and walk
    // frames.
    const std::string folder = shownImagePath_.substr(0, shownImagePath_.rfind('/') + 1);
    eng::Animate* stand = frames(folder, "stay%d.png", 4, 0.125f, 8);
    eng::Animate* walk = frames(folder, "walk%d.png", 7, 1.f / 13.f, 16);
    // Four frames of 0.125 s make 0.5 s, so eight loops stand for 4 s before the walk. If either
    // animation is missing, the preview remains a still picture.
    if (stand && walk) preview_->runAction(eng::RepeatForever::create(eng::Sequence::create(stand, walk)));
}

void PlayerSelect::showInfo(const Record& record) {
    const int id = toInt(record.id);
    if (nameLabel_) nameLabel_->setString(PlayerInfo::name(id));
    if (descriptionLabel_) descriptionLabel_->setString(PlayerInfo::description(id));
}

// Makes record n the current pick and brings text, preview, mode and button in line with its
// status. A player's pick of the character already shown does nothing; a forced call goes on,
// because the status behind the same picture has changed.
void PlayerSelect::dealTouchPlayerBtnForShow(int n, bool forced) {
    if (n < 0 || n >= static_cast<int>(records_.size())) return;
    if (!forced && records_[n].imagePath == shownImagePath_) return;
    // A forced pick follows a purchase or an equip and must show its result, even while the
    // button still animates; only the player's own picks wait for it.
    if (!forced && !ready_) return;
    // Cleared until runAppear ends, 0.2 s of vanishing plus 0.5 s of appearing later.
    ready_ = false;
    selected_ = n;
    shownImagePath_ = records_[n].imagePath;
    // A forced call concerns the character already in the preview, so its animation runs on
    // undisturbed.
    if (!forced) createShowPlayer();
    showInfo(records_[n]);

    actionButton_->setEnabled(true);
    // `normal` stays empty when the mode does not change; the callback below then leaves the
    // textures alone and only lets the button appear again.
    std::string normal, pressed, caption;
    const std::string& status = records_[n].status;
    if (status == CharacterLedger::kLock) {
        if (actionMode_ != kBuy) {
            normal = kPayImage;
            pressed = kPayPressedImage;
            caption = kPriceCaptions[0];
        }
        // Set on each locked pick, even when the mode is already kBuy, because pages differ in
        // price: position 13 is on page 1 and shows 2100.
        caption = kPriceCaptions[std::min(n / kSlotsPerPage, kPageCount - 1)];
        caption_->setTexture(caption);
        actionMode_ = kBuy;
        caption_->setVisible(true);
    } else if (status == CharacterLedger::kUnlock) {
        if (actionMode_ != kEquip) {
            normal = kPayImage;
            pressed = kPayPressedImage;
            caption = kEquipCaption;
        }
        actionMode_ = kEquip;
        caption_->setVisible(true);
    } else {
        if (actionMode_ != kEquipped) normal = kAlreadyEquipImage;
        actionMode_ = kEquipped;
        actionButton_->setEnabled(false);
        caption_->setVisible(false);
    }
    // The strings are captured by value, since the callback runs after this method has returned.
    // Textures change while the button is at a tenth of its size, which hides the switch.
    runVanish([this, normal, pressed, caption] {
        if (!normal.empty()) {
            actionButton_->loadTextures(normal, pressed, normal);
            if (!caption.empty()) caption_->setTexture(caption);
        }
        runAppear();
    });
}

void PlayerSelect::runVanish(std::function<void()> done) {
    // This also cancels a running runAppear together with its step that sets ready_; `done` must
    // therefore lead to a new runAppear, or the panel would accept no more picks.
    actionButton_->stopAllActions();
    actionButton_->setScale(1.f);
    actionButton_->runAction(eng::Sequence::create(eng::ScaleTo::create(0.1f, 1.1f),
                                                   eng::ScaleTo::create(0.1f, 0.1f),
                                                   eng::CallFunc::create(std::move(done))));
}

void PlayerSelect::runAppear() {
    actionButton_->stopAllActions();
    actionButton_->setScale(0.1f);
    actionButton_->runAction(
        eng::Sequence::create(eng::EaseBackInOut::create(eng::ScaleTo::create(0.5f, 1.f)),
                              eng::CallFunc::create([this] { ready_ = true; })));
}

// The sound comes with the press, the action with the release. Page turns do not wait for ready_
// and leave the pick alone, so the action button still acts on a character whose page is no longer
// shown.
void PlayerSelect::buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) {
        playEffect("sound/effect/buttonTouch.ogg");
        return;
    }
    if (type != eng::ui::TouchEventType::ENDED) return;
    if (sender == previousPage_) {
        if (page_ >= 1) {
            --page_;
            breakPageShow();
            resetEquipMarkPosition();
        }
    } else if (sender == nextPage_) {
        // Allows a step from page 0 or 1 only, which keeps page_ within 0..2.
        if (page_ <= 1) {
            ++page_;
            breakPageShow();
            resetEquipMarkPosition();
        }
    } else if (sender == actionButton_) {
        // The button shows the last pick's result only once it has appeared again.
        if (!ready_) return;
        if (actionMode_ == kBuy)
            dealBuyEvent();
        else if (actionMode_ == kEquip)
            dealEquipEvent();
    } else {
        for (int s = 0; s < kSlotsPerPage; ++s)
            if (sender == slots_[s].button) dealTouchPlayerBtnForShow(page_ * kSlotsPerPage + s, false);
    }
}

void PlayerSelect::dealBuyEvent() {
    Global& hub = *Global::getInstance();
    // A copy, because the sort below moves records and a reference would then name another
    // character.
    const Record bought = records_[selected_];
    // The price of the page the character stands on, as its caption shows.
    const int price = priceOfPage(selected_ / kSlotsPerPage);
    if (hub.coin < price) {
        panel::showNotEnoughCoins(this);
        return;
    }
    // Done and AlreadyOwned both go on to refresh the list; the other outcomes leave it unchanged.
    switch (CharacterLedger::buy(hub, bought.name, price)) {
        case CharacterLedger::Outcome::Done:
            playEffect("sound/effect/buySuccess.ogg");
            break;
        case CharacterLedger::Outcome::TooFewCoins:
            panel::showNotEnoughCoins(this);
            return;
        case CharacterLedger::Outcome::AlreadyOwned:
            // Nothing charged; the list follows the save file.
            break;
        default:
            eng::log("PlayerSelect: the purchase of %s could not be stored", bought.name.c_str());
            return;
    }
    // The save file owns it now; the list is sorted again from the order it has.
    records_[selected_].status = CharacterLedger::storedStatus(hub, bought.name);
    sortMyVector(records_, 0, static_cast<int>(records_.size()) - 1);
    // The sort may have moved the character, so it is found again by name. The forced pick then
    // turns the button from buying to the mode of its stored status.
    const int n = positionOfName(bought.name);
    if (n >= 0) {
        dealTouchPlayerBtnForShow(n, true);
        selected_ = n;
    }
    // Other heads may have moved as well, so the visible page is redrawn; page_ itself stays as it
    // was.
    breakPageShow();
    resetEquipMarkPosition();
}

// The list changes only after the ledger reports Done; otherwise it is reloaded from the ledger. A
// successful equip does not sort, so selected_ stays valid and the heads keep their places.
void PlayerSelect::dealEquipEvent() {
    Global& hub = *Global::getInstance();
    const Record chosen = records_[selected_];
    if (CharacterLedger::equip(hub, chosen.name) != CharacterLedger::Outcome::Done) {
        eng::log("PlayerSelect: %s could not be equipped", chosen.name.c_str());
        initData();
        breakPageShow();
        resetEquipMarkPosition();
        return;
    }
    // Must run before the new status is set, or it would unequip the chosen character too.
    for (Record& record : records_) {
        if (record.status == CharacterLedger::kEquip) record.status = CharacterLedger::kUnlock;
    }
    records_[selected_].status = CharacterLedger::kEquip;
    dealTouchPlayerBtnForShow(selected_, true);
    resetEquipMarkPosition();
    if (topUI_) topUI_->updateHeadImage(chosen.name, selected_);
}

// Returns -1 when no record is equipped; callers test for that before dividing it into page and
// slot.
int PlayerSelect::equippedPosition() const {
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i].status == CharacterLedger::kEquip) return static_cast<int>(i);
    return -1;
}

int PlayerSelect::positionOfName(const std::string& name) const {
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i].name == name) return static_cast<int>(i);
    return -1;
}

// The sound setting is read at each call, so a change applies from the next effect on.
void PlayerSelect::playEffect(const char* file) const {
    if (Global::getInstance()->getIsSoubdEffectOpen()) eng::AudioEngine::getInstance()->playEffect(file);
}
