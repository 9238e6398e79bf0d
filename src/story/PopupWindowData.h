#pragma once

#include "engine/core/Math.h"
#include "engine/data/Assets.h"
#include "engine/data/Enum.h"
#include "engine/data/Record.h"

// Act windows are moved to their offset; Item windows stay where they are.
enum class EPopupType { Item = 0, Act = 1 };
STAGE_ENUM(EPopupType, Item, Act)

// The picture a popup content opens in the popup window.
struct PopupWindowData {
    EPopupType Type = EPopupType::Item;
    stage::AssetRef<stage::Sprite> ShowSprite;
    // For Act: the window's anchored position is (x, y); z is not used.
    stage::Vec3 OffsetPos;
    // Width and height.
    stage::Vec2 Size;

    STAGE_RECORD(PopupWindowData) {
        STAGE_ABOUT("the picture a popup content opens in a popup window");
        STAGE_FIELD(Type, "Item windows stay where they open; Act windows move to OffsetPos");
        STAGE_FIELD(ShowSprite, "the picture");
        STAGE_FIELD(
            OffsetPos,
            "for Act: the window's anchored position (x, y) in reference units; z is not used");
        STAGE_FIELD(Size, "the window's width and height, in reference units");
    }
};
