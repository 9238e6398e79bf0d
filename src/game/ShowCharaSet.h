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
        STAGE_FIELD(CharaKey);
        STAGE_FIELD(PosType);
        STAGE_FIELD(IsFlipX);
        STAGE_FIELD(State);
    }

private:
    DropItemList _dropItemList;
};
