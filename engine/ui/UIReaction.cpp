/*
 * Runs lists of reactions, each of which looks its target up at the moment it runs.
 */
#include "engine/ui/UIReaction.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Toggle.h"

STAGE_REGISTER(stage::SetActiveReaction);
STAGE_REGISTER(stage::SetToggleReaction);

namespace stage {

void RunReactions(std::span<const std::shared_ptr<IUIReaction>> reactions) {
    // The copied shared pointers keep each reaction alive even if one of them destroys the list's
    // owner.
    UIReactionList running(reactions.begin(), reactions.end());
    for (const auto& reaction : running)
        if (reaction) reaction->Run();
}

void SetActiveReaction::Run() {
    if (SceneObject* target = Target.get()) target->SetActive(Active);
}

void SetToggleReaction::Run() {
    if (Toggle* target = Target.get()) target->SetIsOn(IsOn);
}

}  // namespace stage
