#pragma once

#include <vector>

#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "foundation/AudioClipData.h"
#include "story/INovelsSet.h"

// The story commands of the title, the story panel, sound and plain waits. Each is a plain
// authored record; Run() reads its fields and never writes them, and the caller (a command node,
// or an event content through GlobalConfig.EventMap) runs the routine to its end.

// Waits for the title's Start (GameManager.IsGameStart) and consumes it, so a second
// WaitStartGame waits for the next start. Tested before the first wait: a start already
// requested ends it at once.
class WaitStartGame : public INovelsSet {
public:
    stage::Routine Run() const override;

    STAGE_RECORD(WaitStartGame, INovelsSet) { STAGE_ABOUT("waits for the title's Start"); }
};

// Fades the title panel's group alpha out by the frame's delta times Speed each frame; once it
// is 0 the story panel's object is activated and the command ends. The title panel stays active
// at alpha 0. With Speed 0.5 an opaque title takes two seconds.
class LeaveTitle : public INovelsSet {
public:
    // Alpha units per second.
    float Speed = 0.5f;

    stage::Routine Run() const override;

    STAGE_RECORD(LeaveTitle, INovelsSet) {
        STAGE_ABOUT("fades the title out, then shows the story panel");
        STAGE_FIELD(Speed, "alpha per second of the fade; 0.5: two seconds");
    }
};

// Deletes the save and returns to the title (GameManager.BackTitle). Ends at once; the routine
// that runs it goes on, so nothing should follow it.
class BackToTitle : public INovelsSet {
public:
    stage::Routine Run() const override;

    STAGE_RECORD(BackToTitle, INovelsSet) {
        STAGE_ABOUT("deletes the save and returns to the title; nothing should follow it");
    }
};

// Lets the black screen in over one second, destroys the current story scene and enters the
// title (GameManager.EnterTitle). The black screen stays; the routine that runs it goes on.
class EnterTitlePanel : public INovelsSet {
public:
    stage::Routine Run() const override;

    STAGE_RECORD(EnterTitlePanel, INovelsSet) {
        STAGE_ABOUT("blacks the screen out, removes the story scene and enters the title");
    }
};

// Fades the story panel's black screen in (IsShow) or out over FadeTime seconds; -1 is the
// panel's own fade time, 0 switches at once.
class BlackScreen : public INovelsSet {
public:
    bool IsShow = false;
    float FadeTime = 0;

    stage::Routine Run() const override;

    STAGE_RECORD(BlackScreen, INovelsSet) {
        STAGE_ABOUT("fades the story's black screen in or out");
        STAGE_FIELD(IsShow, "true fades it in, false out");
        STAGE_FIELD(FadeTime, "seconds; -1: the panel's own fade time, 0: at once");
    }
};

// Lets the dialog box leave (the panel's DialogLeave), which also clears its texts and portraits.
class CloseNovelsPanel : public INovelsSet {
public:
    stage::Routine Run() const override;

    STAGE_RECORD(CloseNovelsPanel, INovelsSet) {
        STAGE_ABOUT("lets the dialog box leave, clearing its texts and portraits");
    }
};

// Closes every open popup window.
class PopupClose : public INovelsSet {
public:
    stage::Routine Run() const override;

    STAGE_RECORD(PopupClose, INovelsSet) { STAGE_ABOUT("closes every open popup window"); }
};

// Waits DelayTime seconds of scaled time (0 still waits for the next frame).
class Delay : public INovelsSet {
public:
    float DelayTime = 0;

    stage::Routine Run() const override;

    STAGE_RECORD(Delay, INovelsSet) {
        STAGE_ABOUT("waits a while");
        STAGE_FIELD(DelayTime, "seconds of scaled time; 0 still waits for the next frame");
    }
};

// Changes the music and plays sounds, waiting for neither. With IsSetBgm: a Bgm without a clip
// fades the music out over one second; another clip than the one on the music source
// cross-fades to it (three seconds out, three in); the same clip is left playing as it is. Then
// every entry of AudioDatas plays once, in list order, on the effect group.
class AudioSet : public INovelsSet {
public:
    bool IsSetBgm = false;
    AudioClipData Bgm;
    std::vector<AudioClipData> AudioDatas;

    stage::Routine Run() const override;
    // The same, as a plain call: the routine does all of it in its first step.
    void Apply() const;

    STAGE_RECORD(AudioSet, INovelsSet) {
        STAGE_ABOUT("changes the music and plays sounds, waiting for neither");
        STAGE_FIELD(IsSetBgm, "changes the music to Bgm");
        STAGE_FIELD(Bgm, "the new music; no clip: the music fades out");
        STAGE_FIELD(AudioDatas, "sounds played at once");
    }
};
