// What must hold after every frame of the monkey, whatever it pressed: the save file and the
// hub agree and stay in range, and the screen is one screen with at most one modal panel in
// front (a panel may open another over itself: the stamina panel over the confirmation).
//
// The save file is read on a connection of its own, only after a frame in which it changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MonkeyView;
struct sqlite3;
class Global;

class MonkeyInvariants {
public:
    // The stars a chapter's unlock button takes from the balance: chapter 2, 3 and 4.
    static constexpr std::array<int, 3> kChapterCosts = {30, 40, 50};

    explicit MonkeyInvariants(std::string savePath);
    ~MonkeyInvariants();
    MonkeyInvariants(const MonkeyInvariants&) = delete;
    MonkeyInvariants& operator=(const MonkeyInvariants&) = delete;

    // The first invariant broken, in words, or empty. `hub` is null before the loading screen
    // has built it (nothing is saved before).
    std::string check(Global* hub, const MonkeyView& view);

    // The parts, for tests.
    struct SaveState {
        std::vector<std::string> characterStatus;                   // playerVirtue by id
        std::vector<std::pair<std::string, int>> levels;            // passData by index: status, stars
        std::vector<std::pair<std::string, std::string>> counters;  // keyAndValue in file order
    };
    // Reads the file; false (with why) when it cannot be read.
    bool readSave(SaveState& out, std::string& why);
    // What the file must hold on its own.
    static std::string checkSave(const SaveState& save);
    // What the hub's cache must agree with.
    static std::string checkHub(const SaveState& save, const Global& hub);
    static std::string checkView(const MonkeyView& view, const Global* hub);

    // Stars cannot come from nowhere: the balance plus what the chapters cost less the stars
    // earned in the levels stays what it was when the run began.
    static int starLedger(const SaveState& save);

private:
    bool open(std::string& why);
    bool changedSinceLastRead();

    std::string savePath_;
    sqlite3* db_ = nullptr;
    std::optional<int64_t> dataVersion_;
    SaveState save_;
    std::optional<int> ledger_;
};
