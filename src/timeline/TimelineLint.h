#pragma once

// What `novels lint` checks of the templates that play timelines, and of the story's animation
// commands against the story scene they play in. A timeline file is checked by the engine on
// its own (its tracks, clips and markers); what only the template that plays it can tell is
// checked here, on the template built as the game builds it:
// - a TimelinePlayer's Asset loads as a timeline;
// - every track of that timeline is bound (Bindings, or SceneBindings to "NovelsManager", the
//   story runner's object that the game creates; another SceneBindings name is a warning, since
//   lint cannot find it), audio tracks (they fall back to the player's own object) and custom
//   tracks (their clips name what they use) aside;
// - every exposed name the timeline's clips use is a key of the player's ExposedReferences and
//   stands for what the clip wants (an object, or a behaviour of a class);
// - every signal of a signal track has a reaction: on the story runner only "Pause" has one (its
//   receiver pauses the timeline for the story); on an object of the template, a SignalReceiver
//   there reacts to it;
// - every method a SignalReceiver's reaction calls is one its target's class registers;
// - a StoryScenePrefab's CharaMap entries are set, and its Director is set when the scene
//   carries a timeline player (the scene-loading command hands that player to the runner);
// - every CurrentControlPlayAnim names a CharaMap key and an animation of that character, in the
//   story scene that the section's latest LoadScene before it loads (when there is one).

#include <string>

#include "engine/data/Lint.h"

namespace TimelineLint {

// Adds the template checks to `novels lint` (once, however often it is called).
void RegisterTemplateChecks();

// What the story's commands tell the check of the scene's characters, in the order lint meets
// them (a section's commands in its order). The commands are defined above this library, so the
// registration below takes their classes as parameters.
void NoteSceneLoad(const stage::LintReport& report, std::string templatePath);
void NoteCharaAnim(const stage::LintReport& report, std::string charaKey, std::string animName);

// Every check above, with the scene-loading command (`TemplatePath()`: the template it
// instantiates) and the character-animation command (`CharaKey`, `AnimName`) of the story:
//     TimelineLint::RegisterTimelineLintChecks<LoadScene, CurrentControlPlayAnim>();
template <typename LoadCommand, typename CharaAnimCommand>
void RegisterTimelineLintChecks() {
    RegisterTemplateChecks();
    static const bool registered = [] {
        stage::Lint::AddRecordCheck<LoadCommand>(
            [](const LoadCommand& load, stage::LintReport& report) {
                NoteSceneLoad(report, load.TemplatePath());
            });
        stage::Lint::AddRecordCheck<CharaAnimCommand>(
            [](const CharaAnimCommand& play, stage::LintReport& report) {
                NoteCharaAnim(report, play.CharaKey, play.AnimName);
            });
        return true;
    }();
    (void)registered;
}

}  // namespace TimelineLint
