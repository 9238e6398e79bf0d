#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Scheduler.h"
#include "engine/timeline/TimelinePlayer.h"

class NovelsConfig;

// The story runner. Its main routine walks the chapters from a start position to the end of the
// story, records each section's position in the save record, writes a checkpoint when both
// indexes are non-zero, and runs each section's nodes in order, each to its end. It also carries
// the state that playback, the story panel and the timelines share.
//
// Several runners can live at once (entering the title from inside a story makes a new one);
// Instance() is always the newest, and none once that one is destroyed. A walk that began as
// the instance and finds a newer one at its next section start (the story entered the title)
// plays no further: it leaves that section's checkpoint and ends, so that the story is never
// played behind the title, and Continue begins where it stopped.
class NovelsManager : public stage::Behaviour {
    STAGE_BEHAVIOUR(NovelsManager, stage::Behaviour)

public:
    static NovelsManager* Instance() { return _instance.get(); }

    stage::RoutineHandle MainCoroutine;
    // The player confirmed; raised by the story panel, cleared by whoever consumes it.
    bool IsAcceptConfirm = false;
    // The current timeline is paused at a pause signal.
    bool IsPlayableOver = false;
    // The timeline player of the current story scene, or of the last timeline object a command
    // made.
    stage::Ref<stage::TimelinePlayer> CurrentPlayable;
    // The dialogue routine a timeline clip started on this runner.
    stage::RoutineHandle TimeLineCoroutine;
    // The text cache handed from node to node; none until playback first sets it.
    std::optional<std::string> CacheContent;
    // Called at every section the walk plays, once its position is recorded (and its checkpoint
    // written), before its first node: game flow notes there what the section starts in.
    std::function<void(int32_t chapterIndex, int32_t sectionIndex)> OnSectionStart;

    // Starts Run on this behaviour and keeps its handle in MainCoroutine.
    void Install(int32_t chapterIndex, int32_t sectionIndex);
    // The main routine. -1 for either index stands for the value in the save record.
    stage::Routine Run(int32_t chapterIndex, int32_t sectionIndex);

    // The signal a timeline's signal track sends to the runner's object to pause the story's
    // timeline: {"SceneBindings": {"Story": "NovelsManager"}} and a marker {"Signal": "Pause"}.
    static constexpr std::string_view PauseSignal = "Pause";

    // Marks the current timeline as over and pauses it; nothing without one.
    void PauseTimeLine();
    // Clears the mark and lets the current timeline play on; a stopped player plays from the
    // start. Nothing without one.
    void ContineTimeLine();

    STAGE_RECORD(NovelsManager) {
        STAGE_ABOUT(
            "the story runner: plays the chapters' sections in order from a start position");
    }

protected:
    void Awake() override;

private:
    // Where the position stored in the save record (both indexes -1) is not in the story any more
    // (the story was shortened), the last section the story has; otherwise the position as it is.
    static void KeepInStory(const NovelsConfig& config, int32_t& chapter, int32_t& section);

    // The checkpoint a walk that has handed over to a newer runner leaves at the section it
    // would have played next: written when both indexes are non-zero, as at every section
    // start, while the record in memory keeps the position of the section playing now.
    static void LeaveCheckpoint(int32_t chapterIndex, int32_t sectionIndex);

    static inline stage::Ref<NovelsManager> _instance;
};
