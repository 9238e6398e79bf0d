#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/ui/Toggle.h"

namespace stage {

// A reaction written in a template, such as a button's click that opens a panel. Each concrete
// class is a record named by "$type"; the game adds its own (a cool-down button's Enter, say).
class IUIReaction {
public:
    virtual ~IUIReaction() = default;
    virtual void Run() = 0;
};

using UIReactionList = std::vector<std::shared_ptr<IUIReaction>>;

// Runs every reaction of the list in order; a reaction whose target is gone does nothing. The
// list may be destroyed by a reaction (one that destroys the button holding it).
void RunReactions(std::span<const std::shared_ptr<IUIReaction>> reactions);

// {"$type": "SetActiveReaction", "Target": {"$ref": "Content"}, "Active": false}
class SetActiveReaction : public IUIReaction {
public:
    Ref<SceneObject> Target;
    bool Active = true;

    void Run() override;

    STAGE_RECORD(SetActiveReaction, IUIReaction) {
        STAGE_ABOUT("a UI reaction that shows or hides an object");
        STAGE_FIELD(Target, "the object");
        STAGE_FIELD(Active, "true shows it, false hides it");
    }
};

// {"$type": "SetToggleReaction", "Target": {"$ref": "Toggle_IsSkip", "type": "Toggle"}, "IsOn":
// true}
class SetToggleReaction : public IUIReaction {
public:
    Ref<Toggle> Target;
    bool IsOn = true;

    void Run() override;

    STAGE_RECORD(SetToggleReaction, IUIReaction) {
        STAGE_ABOUT("a UI reaction that sets a toggle");
        STAGE_FIELD(Target, "the toggle");
        STAGE_FIELD(IsOn, "the value it is set to");
    }
};

}  // namespace stage
