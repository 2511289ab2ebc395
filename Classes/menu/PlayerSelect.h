// The character selection: 27 characters on three pages of 3 × 3 heads, an animated preview of
// the picked one with its name and description, and one action button that buys it (at the
// price of its page), equips it, or shows that it is equipped. A modal panel: the chapter wheel
// opens it over a frozen screenshot and hands it a close callback. Keys and a gamepad move a
// highlight over the heads, the page arrows and the action button; Enter presses it.
//
// Ownership lives in the save database (economy/CharacterLedger): every purchase and every
// change of the equipped character is stored before the panel shows it, and the stored status
// is checked before coins are taken.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"

namespace eng {
class Label;
class Sprite;
}  // namespace eng
class KeyFocus;
class SpriteGray;
class TopUI;

class PlayerSelect : public eng::Layer {
public:
    static constexpr int kSlotsPerPage = 9;
    static constexpr int kPageCount = 3;
    // Action modes.
    static constexpr int kBuy = 0, kEquip = 1, kEquipped = 2;

    // One character as the panel lists it.
    struct Record {
        std::string imagePath;  // "player/<name>/stay0.png"
        std::string name;       // "player<id>"
        std::string status;     // "lock", "unlock" or "equip"
        std::string price;      // stored, not used
        std::string id;         // decimal
    };

    // One grid slot: its button and the head on it.
    struct PlayerSelectVirtue {
        eng::ui::Button* button = nullptr;
        SpriteGray* head = nullptr;
    };

    // Coins a character on that page costs: 1600, 2100, 3200.
    static int priceOfPage(int page);
    // The display order: owned characters first, in the order this exact procedure leaves them
    // (it decides who stands on which page, and so the prices).
    static void sortMyVector(std::vector<Record>& list, int lo, int hi);
    static bool sortMyCompare(const Record& a, const Record& b);

    static PlayerSelect* create() { return eng::createObject<PlayerSelect>(); }
    bool init() override;

    // The owner's callback, run when the panel closes.
    void setCloseCallback(std::function<void()> callback) { closeCallback_ = std::move(callback); }
    // Runs the close callback and removes the panel.
    void closePlayerSelect();
    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);

    // --- what the panel shows, for its owner and tests ---
    const std::vector<Record>& records() const { return records_; }
    int getPage() const { return page_; }
    int getActionMode() const { return actionMode_; }
    int getSelected() const { return selected_; }
    bool isReady() const { return ready_; }
    const std::string& getShownImagePath() const { return shownImagePath_; }
    const std::array<PlayerSelectVirtue, kSlotsPerPage>& getSlots() const { return slots_; }
    eng::ui::Button* getPreviousPageButton() const { return previousPage_; }
    eng::ui::Button* getNextPageButton() const { return nextPage_; }
    eng::ui::Button* getActionButton() const { return actionButton_; }
    eng::Sprite* getCaption() const { return caption_; }
    eng::Sprite* getEquipMark() const { return equipMark_; }
    eng::Sprite* getPreview() const { return preview_; }
    eng::Label* getNameLabel() const { return nameLabel_; }
    eng::Label* getDescriptionLabel() const { return descriptionLabel_; }
    TopUI* getTopUI() const { return topUI_; }
    KeyFocus* getKeyFocus() const { return focus_; }

private:
    void initData();
    void createButtonForPlayer();
    void createKeyFocus();
    void breakPageShow();
    void resetEquipMarkPosition();
    void createShowPlayer();
    void dealTouchPlayerBtnForShow(int n, bool forced);
    void dealBuyEvent();
    void dealEquipEvent();
    void runVanish(std::function<void()> done);
    void runAppear();
    int equippedPosition() const;
    int positionOfName(const std::string& name) const;
    void showInfo(const Record& record);
    void playEffect(const char* file) const;

    std::vector<Record> records_;
    int page_ = 0;
    int actionMode_ = kEquipped;
    int selected_ = 0;
    bool ready_ = false;
    std::string shownImagePath_;
    std::array<PlayerSelectVirtue, kSlotsPerPage> slots_{};
    eng::ui::Button* previousPage_ = nullptr;
    eng::ui::Button* nextPage_ = nullptr;
    eng::ui::Button* actionButton_ = nullptr;
    eng::Sprite* caption_ = nullptr;
    eng::Sprite* equipMark_ = nullptr;
    eng::Sprite* preview_ = nullptr;
    eng::Label* nameLabel_ = nullptr;
    eng::Label* descriptionLabel_ = nullptr;
    std::function<void()> closeCallback_;
    TopUI* topUI_ = nullptr;
    KeyFocus* focus_ = nullptr;
};
