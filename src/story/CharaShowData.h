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
        STAGE_FIELD(IsFlipX);
        STAGE_FIELD(CharaKey);
        STAGE_FIELD(Expression);
        STAGE_FIELD(Name);
        STAGE_FIELD(State);
    }
};
