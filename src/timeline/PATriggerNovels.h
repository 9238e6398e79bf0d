#pragma once

#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Scheduler.h"
#include "engine/timeline/ClipBehaviour.h"
#include "engine/timeline/Timeline.h"
#include "engine/timeline/TimelinePlayer.h"
#include "story/NovelsContent.h"
#include "story/NovelsNodeData.h"

// A dialogue clip: when the playhead enters it, its lines play as a story node on the story
// runner; when the playhead leaves it (or the player pauses) while they still play, it holds the
// timeline there and lets it go on as soon as the lines are done. Lines that end first never
// hold it. It plays once per build of the timeline: looping or seeking back over it does
// nothing.
//
// A later dialogue clip stops the lines of an earlier one (the runner keeps one such routine,
// TimeLineCoroutine). A clip whose lines were stopped, by a later clip or with the runner, is
// over: it holds nothing from then on, and if it was holding the timeline it lets it go.
class PBTriggerNovels : public stage::ClipBehaviour,
                        public std::enable_shared_from_this<PBTriggerNovels> {
public:
    enum class EPlay {
        None = 0,  // not yet triggered
        Play = 1,  // its node is running
        Over = 2,  // its node has finished, or was stopped
    };

    // The node that is run; its contents are set from Contents when the clip starts.
    Novels::NovelsNodeData Node;
    // The player that plays the clip, set by the clip asset when the timeline is built.
    stage::Ref<stage::TimelinePlayer> Director;
    // The clip's lines, authored as a section authors them.
    std::vector<std::shared_ptr<Novels::DialogueContent>> Contents;

    void OnClipPlay(const stage::ClipFrame& frame) override;
    void OnClipPause(const stage::ClipFrame& frame) override;
    void OnGraphStop(const stage::ClipFrame& frame) override;

    // Runs Node, then lets the timeline go if the clip held it. The routine keeps the clip
    // alive: the player may drop it (stop) while the lines still play.
    stage::Routine Play();

    EPlay PlayState() const { return _playState; }
    // The clip paused the player and will resume it when its lines end.
    bool IsHolding() const { return _waitPlay; }

    STAGE_RECORD(PBTriggerNovels, stage::ClipBehaviour) {
        STAGE_ABOUT("a dialogue clip's lines, which hold the timeline until they are done");
        STAGE_FIELD(Contents, "the lines, authored as a section authors them");
    }

private:
    // Ends the clip's part when the routine's frame goes (NodeEnd's destructor calls Finish).
    class NodeEnd;

    static stage::Routine PlayNode(std::shared_ptr<PBTriggerNovels> self);
    // The node's end, however it came: its state leaves Play and a held timeline goes on.
    void Finish();

    bool _waitPlay = false;
    EPlay _playState = EPlay::None;
    stage::RoutineHandle _routine;
};

// The clip asset of a dialogue clip, on a custom track:
//     {"$type": "PATriggerNovels", "Start": 6, "Duration": 2,
//      "Data": {"Contents": [{"$type": "DialogueContent", "ShowStr": "MiraLeft", "Str": "..."}]}}
class PATriggerNovels : public stage::CustomClip {
public:
    std::shared_ptr<PBTriggerNovels> Data = std::make_shared<PBTriggerNovels>();

    // A copy of Data whose Director is `player`.
    std::shared_ptr<stage::ClipBehaviour> CreateBehaviour(
        stage::TimelinePlayer& player) const override;

    STAGE_RECORD(PATriggerNovels, stage::CustomClip) {
        STAGE_ABOUT("a dialogue clip on a custom track");
        STAGE_FIELD(Data, "the lines the clip plays");
    }
};
