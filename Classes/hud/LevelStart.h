// Starting a level from a menu or a result screen: the one place that checks and spends the
// stamina of a level start and builds the level scene.
//
// The scene is built before anything is spent: a level that cannot be built (a missing or
// broken level file) leaves the player where they are, with a toast, and costs nothing.
#pragma once

class LevelStart {
public:
    static constexpr int kStaminaCost = 3;
    static constexpr const char* kCannotBuildToast = "关卡载入失败";

    enum class Result {
        Started,      // the new level scene replaces the running one in the next frame
        NeedStamina,  // fewer than 3 stamina and no unlimited stamina: nothing changed
        CannotBuild,  // the level could not be built: a toast, nothing changed
        Busy,         // a scene change is already on its way (a second tap): nothing changed
    };

    // Starts level `number` (1..76): the lives of the attempt are reset to the stored count,
    // the hub's pass index becomes number, 3 stamina are spent unless unlimited stamina is
    // on. clearRestartBlink opens the level without the restart iris (the confirmation panel).
    static Result start(int number, bool clearRestartBlink);
    // True when a start would find enough stamina (or unlimited stamina).
    static bool hasStamina();
};
