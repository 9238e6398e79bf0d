#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Assets.h"
#include "engine/data/Record.h"
#include "explore/ISceneObject.h"
#include "story/NovelsSectionData.h"

// Something in a room that tells part of the story: when the walking character touches it (Auto)
// or confirms while touching it (Confire), the character runs its section; then the item is
// retired for good and NextPlot, if any, comes in. Its object carries a 2D trigger collider.
class SceneItem : public stage::Behaviour, public ISceneObject {
    STAGE_BEHAVIOUR(SceneItem, stage::Behaviour)

public:
    ESceneTriggerType TiggerType = ESceneTriggerType::Confire;
    // The story section the item runs ("Story/Ch1/Item_Letter").
    stage::AssetRef<Novels::NovelsSectionData> TriggerPlot;
    // Activated once the item has been used.
    stage::Ref<stage::SceneObject> NextPlot;
    // Hides the character's visible model while the section runs.
    bool IsHideModel = false;

    ESceneObjectType GetType() const override { return ESceneObjectType::Item; }
    // Retires the item (deactivates its own object), then brings in NextPlot.
    void Get();

    STAGE_RECORD(SceneItem) {
        STAGE_ABOUT(
            "something in a room that runs a story section when the character touches it or "
            "confirms at it");
        STAGE_FIELD(TiggerType,
                    "Auto runs on touch; Confire when the player confirms while touching it");
        STAGE_FIELD(TriggerPlot, "the section the item runs");
        STAGE_FIELD(NextPlot, "activated once the item has been used; empty: none");
        STAGE_FIELD(IsHideModel, "hides the character's visible model while the section runs");
    }
};
