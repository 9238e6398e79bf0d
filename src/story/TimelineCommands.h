#pragma once

#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/Record.h"
#include "engine/data/Template.h"
#include "engine/routine/Routine.h"
#include "engine/timeline/Timeline.h"
#include "engine/timeline/TimelinePlayer.h"
#include "story/INovelsSet.h"
#include "story/NovelsCheck.h"

// The story commands of timelines: play a timeline object made from a template, give the
// current story scene's player a timeline, let the current timeline play on to its next pause
// signal, and clear the timeline object.

// A timeline player inside an authored template: the object at Path, from the template's root
// ("" for the root itself), carries it.
//     "Playable": {"Template": "EventScene/Scene_Lamp", "Path": "Timeline"}
// The template is read through the template store when the command runs, so a template that
// changes between runs is seen as it is now.
class TemplatePlayableRef {
public:
    stage::AssetRef<stage::Template> Template;
    std::string Path;

    // A template is named (the field is not left empty).
    bool IsSet() const { return !Template.Empty(); }

    // A copy of the object at Path, made at the root of `scene` (its creation hooks have run),
    // and its player. Only that object and what lies below it are copied: what the player
    // references elsewhere in the template reads as none in the copy. Null when the template
    // does not load, has no object at Path, or that object carries no TimelinePlayer; `error`
    // says which, and nothing is left in the scene.
    stage::TimelinePlayer* Instantiate(stage::Scene& scene, std::string& error) const;

    STAGE_RECORD(TemplatePlayableRef) {
        STAGE_ABOUT("a timeline player on an object of an authored template");
        STAGE_FIELD(Template, "the template; empty: none");
        STAGE_FIELD(
            Path,
            "the object carrying the player, as a path from the template's root; empty: the root");
    }
};

// The completion the timeline commands wait for unless authored otherwise: the timeline has
// reached a pause signal.
std::shared_ptr<OverConditionSet> PlayableOverSet();

// With Playable: destroys the object of the current timeline player, makes a copy of the object
// that carries Playable and makes its player the current one. Without Playable, or with
// IsAwakePlay, lets the current timeline play on (ContineTimeLine). Then waits for OverCheck.
// With IsAwakePlay false the copy plays only if its player plays on awake, and the default
// OverCheck then ends at once if the timeline before it was left paused. A Playable that does
// not resolve is an error naming what is missing; the command ends at once.
class PlayTimeline : public INovelsSet {
public:
    TemplatePlayableRef Playable;
    bool IsAwakePlay = false;
    std::shared_ptr<OverConditionSet> OverCheck = PlayableOverSet();

    stage::Routine Run() const override;

    STAGE_RECORD(PlayTimeline, INovelsSet) {
        STAGE_ABOUT(
            "plays a timeline copied from a template, or lets the current one play on, then waits");
        STAGE_FIELD(Playable, "the player to copy; no template: the current timeline plays on");
        STAGE_FIELD(IsAwakePlay,
                    "lets the timeline play on even when the copy does not play by itself");
        STAGE_FIELD(OverCheck,
                    "what ends the command; by default the timeline reaching a pause signal");
    }
};

// With Asset: it becomes the timeline of the current story scene's player (which stops its
// timeline and starts this one at 0 in the state it was in). Without Asset, or with
// IsAwakePlay, lets the current timeline play on (ContineTimeLine). Then waits for OverCheck.
// Without an asset it continues a paused timeline up to its next pause signal. An asset with no
// story scene to play it on, or a scene without a player, is an error; the command ends at once.
class PlayEvent : public INovelsSet {
public:
    stage::AssetRef<stage::Timeline> Asset;
    bool IsAwakePlay = false;
    std::shared_ptr<OverConditionSet> OverCheck = PlayableOverSet();

    stage::Routine Run() const override;

    STAGE_RECORD(PlayEvent, INovelsSet) {
        STAGE_ABOUT(
            "gives the story scene's player a timeline, or lets the current one play on, then "
            "waits");
        STAGE_FIELD(
            Asset, "the timeline played from 0; empty: the current one plays on to its next pause");
        STAGE_FIELD(IsAwakePlay, "also lets the timeline play on when an asset is given");
        STAGE_FIELD(OverCheck,
                    "what ends the command; by default the timeline reaching a pause signal");
    }
};

// Destroys the object that carries the current timeline player (after a LoadScene, the story
// scene's own: the whole scene when the player sits on its root). Ends at once.
class ClearTimeLine : public INovelsSet {
public:
    stage::Routine Run() const override;

    STAGE_RECORD(ClearTimeLine, INovelsSet) {
        STAGE_ABOUT("destroys the object that carries the current timeline player");
    }
};

// Adds to `novels lint`: every PlayTimeline's Playable names a template with an object at its
// Path that carries a TimelinePlayer, and every PlayEvent's Asset is a timeline file.
void RegisterTimelineCommandLintChecks();
