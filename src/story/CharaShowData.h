#pragma once

#include <string>

#include "engine/data/Record.h"

// The state of one portrait slot of the story panel, and the portrait positions and display
// states that authored portrait sets name.
struct CharaShowData {
    enum class EPosType { None = -1, Left = 0, Right = 1, Center = 2 };
    STAGE_NESTED_ENUM(EPosType, None, Left, Right, Center)

    // The numbers are the "State" parameter of the slot's animation controller.
    enum class EEffType { Close = 0, Show = 1, Dark = 2 };
    STAGE_NESTED_ENUM(EEffType, Close, Show, Dark)

    bool IsFlipX = false;
    // Empty: the slot is free.
    std::string CharaKey;
    int Expression = 0;
    std::string Name;
    EEffType State = EEffType::Close;

    STAGE_RECORD(CharaShowData) {
        STAGE_ABOUT("the state of one portrait slot of the story panel");
        STAGE_FIELD(IsFlipX, "the portrait is mirrored");
        STAGE_FIELD(CharaKey, "the character shown; empty: the slot is free");
        STAGE_FIELD(Expression, "the number of the expression shown");
        STAGE_FIELD(Name, "the name on the plate");
        STAGE_FIELD(State, "Close (hidden), Show, or Dark (shown dimmed)");
    }
};
