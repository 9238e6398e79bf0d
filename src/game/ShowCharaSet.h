#pragma once

#include <string>

#include "engine/data/Record.h"
#include "foundation/DropItemList.h"
#include "story/CharaShowData.h"
#include "story/INovelsSet.h"

// An authored portrait placement: which character stands where, mirrored or not, in which state.
// The values of GlobalConfig.CharaMap, named by dialogue lines; the story panel applies them. It
// is also a story command whose routine ends at once and does nothing.
class ShowCharaSet : public INovelsSet {
public:
    ShowCharaSet();

    // A key of GlobalConfig.NovelsCharas.
    std::string CharaKey;
    CharaShowData::EPosType PosType = CharaShowData::EPosType::Left;
    bool IsFlipX = false;
    CharaShowData::EEffType State = CharaShowData::EEffType::Show;

    stage::Routine Run() const override { co_return; }

    // Authoring: points the offered keys at the characters of the global configuration.
    void FreshItem();
    const DropItemList& DropItems() const { return _dropItemList; }

    STAGE_RECORD(ShowCharaSet, INovelsSet) {
        STAGE_ABOUT(
            "a portrait placement: which character stands where, mirrored or not, in which state");
        STAGE_FIELD(CharaKey, "the character's Key in GlobalConfig.NovelsCharas");
        STAGE_FIELD(PosType, "the portrait slot: Left, Right or Center");
        STAGE_FIELD(IsFlipX, "mirrors the portrait");
        STAGE_FIELD(State, "Show, Dark (shown dimmed) or Close (hidden)");
    }

private:
    DropItemList _dropItemList;
};
